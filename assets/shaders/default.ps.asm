ps_2_0
// The opaque objects' fragment shader: the interpolated vertex colour.
dcl v0
mov oC0, v0
