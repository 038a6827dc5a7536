vs_2_0
// The vertex shader of both effects: a row-vector position times the three transforms in turn (each
// constant holds the transpose of its matrix, one matrix row per register), and the colour passed on.
.constant float4x4 g_transform_localToWorld c0
.constant float4x4 g_transformation_worldToView c4
.constant float4x4 g_transform_viewToScreen c8

dcl_position v0
dcl_color v1

m4x4 r0, v0, c0     // object to world
m4x4 r1, r0, c4     // world to view
m4x4 oPos, r1, c8   // view to clip space
mov oD0, v1
