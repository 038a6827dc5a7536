ps_2_0
// Pixel shader model 2: texture registers, declarations without usage, texld variants, modifiers.
.constant float4 g_color c0
.constant samplerCUBE g_environment s3
dcl v0
dcl v1.xyz
dcl t0.xy
dcl t1
dcl_2d s0
dcl_cube s3
dcl_volume s5
def c5, 0.5, 0.5, 0.5, 1
texld r0, t0, s0
texldp r1, t1, s3
texldb r2, t1, s5
texkill t1
add_pp r3, r0, v0_bias
mul_sat r3, r3, v1_bx2
mad r4, -r0_bx2, c0, 1-r1
mad r4, r0_x2, -r1_x2, -v0_bias
cmp r5, r0, c5, r1
dp2add r6, r0, r1, c5.x
mov_sat_pp oC0, r3
mov oC1, r4
mov oDepth, r5.x
