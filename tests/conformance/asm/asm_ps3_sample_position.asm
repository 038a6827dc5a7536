ps_3_0
// Where the rasterizer reads the interpolants: each vertex's pixel (asm_vs3_snapped), read at a pixel
// centre less vPos, 64 times, around one half. Read at the centre itself it shows 128 in red and green; a
// read 1/128 of a pixel off shows 255 or 0.
def c0, 64, 64, 0.5, 0
def c1, 0, 0, 0, 1
dcl_texcoord0 v0.xy
dcl vPos.xy
add r0.xy, v0, -vPos
mul r0.xy, r0, c0
add r0.xy, r0, c0.z
mov r0.zw, c1
mov oC0, r0
