ps_3_0
// The three texture coordinates of asm_vs3_output_index, each shown in a channel of its own.
def c0, 0, 0, 0, 1
dcl_texcoord0 v0
dcl_texcoord1 v1
dcl_texcoord2 v2
mov r0, c0
add r0.x, v0.x, v0.w
add r0.y, v1.y, v1.w
add r0.z, v2.z, v2.w
mul r0.xyz, r0, c0.w
mov oC0, r0
