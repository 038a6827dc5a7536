vs_3_0
// The plain transform with every vertex moved to the nearest pixel centre, at depth 0.5 and w = 1: every
// edge of the grid's cells then runs through pixel centres. Texture coordinate 0 is the vertex's pixel,
// which a rasterizer interpolates to each pixel centre's own coordinates.
.constant float4x4 g_transform_localToWorld c0
.constant float4x4 g_transformation_worldToView c4
.constant float4x4 g_transform_viewToScreen c8
def c12, 1, 0, 0, 0
def c13, 400, -300, 0.5, 0
def c14, 0.0025, -0.00333333333, 1, -1
dcl_position v0
dcl_color v1
dcl_position o0
dcl_color o1
dcl_texcoord0 o2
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
rcp r2.w, r2.w
mul r2.xy, r2, r2.w
// pixels from the top-left corner: x = (ndc.x + 1) * 400, y = (1 - ndc.y) * 300
add r3.x, r2.x, c14.z
add r3.y, -r2.y, c14.z
mul r3.xy, r3, c13.xyxy
mul r3.y, r3.y, c14.w
add r3.xy, r3, c13.z
frc r4.xy, r3
add r3.xy, r3, -r4
mov o2.xy, r3
// back to clip space
mul r3.xy, r3, c14
add r3.x, r3.x, c14.w
add r3.y, r3.y, c14.z
mov r3.z, c13.z
mov r3.w, c12.x
mov o0, r3
mov o1, v1
