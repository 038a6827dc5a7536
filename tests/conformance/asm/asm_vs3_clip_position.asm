vs_3_0
// The plain transform, with the clip-space position passed on as a texture coordinate too.
.constant float4x4 g_transform_localToWorld c0
.constant float4x4 g_transformation_worldToView c4
.constant float4x4 g_transform_viewToScreen c8
def c12, 1, 0, 0, 0
dcl_position v0
dcl_color v1
dcl_position o0
dcl_texcoord0 o1
mad r0, v0.xyzx, c12.xxxy, c12.yyyx
dp4 r1.x, r0, c0
dp4 r1.y, r0, c1
dp4 r1.z, r0, c2
dp4 r1.w, r0, c3
dp4 r0.x, r1, c4
dp4 r0.y, r1, c5
dp4 r0.z, r1, c6
dp4 r0.w, r1, c7
dp4 r2.x, r0, c8
dp4 r2.y, r0, c9
dp4 r2.z, r0, c10
dp4 r2.w, r0, c11
mov o0, r2
mov o1, r2
