ps_3_0
// Which triangle a pixel belongs to: the gradient of the colour's alpha, which differs from triangle to
// triangle, in red (across) and green (down); the alpha itself in blue.
def c0, 300, 300, 0, 1
dcl_color0 v0
dsx r0.x, v0.w
dsy r0.y, v0.w
mul r0.xy, r0_abs, c0
mov r0.z, v0.w
mov r0.w, c0.w
mov oC0, r0
