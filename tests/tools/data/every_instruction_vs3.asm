vs_3_0
// Exercises the vertex instruction set, operand kinds and flow control of shader model 3.
.creator "round trip"
.constant float4x4 g_world c0
.constant row_major float3x4 g_rows c4
.constant float4 g_tint c7
.constant float g_scale c8
.constant int4 g_loops i0
.constant bool g_enabled b1
.constant sampler2D g_heights s0
dcl_position v0
dcl_normal v1
dcl_texcoord3 v2
dcl_color1 v3
dcl_position o0
dcl_color o1.xyz
dcl_texcoord0 o2.xy
dcl_fog o3.x
dcl_2d s0
def c20, 1, -0.5, 0.25, 3.4028235e+38
def c21, 0x7fc00000, -0, 1e-30, 2
defi i1, 4, 0, 1, -7
defb b0, true
defb b2, false
mov r0, v0
add r1, r0, -c7
sub r2.xyz, r1, c7.wzyx
mad_sat r3, r0.x, c8.x, r1_abs
mul r4.xy, -r0_abs.xy, c[a0.x + 12]
mov r5, c[aL + 2]
mova a0.xy, c7.yz
rcp r6.x, r0.w
rsq r6.y, r0.z
dp3 r7.x, r0, r1
dp4 r7.y, r0, c0
min r8, r0, r1
max r8, r0, r1
slt r9, r0, r1
sge r9, r0, r1
exp r10.x, r0.x
log r10.y, r0.y
expp r10.z, r0.z
logp r10.w, r0.w
lit r11, r0
dst r11, r0, r1
lrp r12, r0, r1, r2
frc r12, r0
m4x4 r13, v0, c0
m4x3 r13.xyz, v0, c0
m3x4 r14, v0, c4
m3x3 r14.xyz, v0, c4
m3x2 r14.xy, v0, c4
pow r15.x, r0.x, r1.y
crs r15.xyz, r0, r1
nrm r16, r0
abs r16, -r0
sgn r17, r0
sincos r17.xy, r0.w
setp_gt p0, r0, r1
(p0) add r18, r0, r1
(!p0.x) mov r18, r0
if b1
    mov r19, r0
else
    mov r19, r1
endif
if_le r0.x, r1.y
    nop
endif
rep i0
    add r20, r20, r0
    break_ge r20.x, c8.x
    breakp p0.y
endrep
loop aL, i1
    add r20, r20, c[aL]
    break
endloop
call l3
callnz l3, b0
callnz l3, !p0.x
texldl r21, v2, s0
mov o0, r13
mov o[a0.x + 1].xyz, r0
mov o2.xy, v2
mov o3.x, r0.w
ret
label l3
mov r22, r0
ret
