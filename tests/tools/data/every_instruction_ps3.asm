ps_3_0
// Pixel shader model 3: semantics on inputs, vPos and vFace, centroid, derivatives, indexed inputs.
dcl_texcoord0_centroid v0
dcl_color0 v1
dcl_texcoord5 v2.xy
dcl vPos.xy
dcl vFace
dcl_2d s0
texld r0, v0, s0
texldd r1, v0, s0, v2, v2
dsx r2, v0
dsy r3, v0
mov r4, v[aL + 1]
if_lt vFace, c0.x
    mov r0, -r0
endif
mul r5.xy, vPos, c1
mov oC0, r0
