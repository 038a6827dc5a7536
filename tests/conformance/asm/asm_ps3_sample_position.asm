ps_3_0
// Where the rasterizer reads the interpolants: the clip-space position the vertex shader passed on, in
// pixels, less vPos, 64 times, around one half. Read at the pixel centre it shows 128 in red and green; a
// read 1/128 of a pixel off shows 255 or 0.
def c0, 400, -300, 64, 0.5
def c1, 400, 300, 0, 1
dcl_texcoord0 v0
dcl vPos.xy
rcp r0.w, v0.w
mul r0.xy, v0, r0.w
mul r0.xy, r0, c0
add r0.xy, r0, c1
add r0.xy, r0, -vPos
mad r0.xy, r0, c0.z, c0.w
mov r0.zw, c1.zzzw
mov oC0, r0
