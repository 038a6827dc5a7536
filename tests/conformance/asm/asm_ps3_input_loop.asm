ps_3_0
// Inputs read as an array: a loop over v[aL], as a compiler writes a loop over an array of inputs, each
// texture coordinate weighted and the sum biased.
def c4, 0.7, 0.5, 0.3, 0
def c7, 0.1, 0.15, 0.2, 1
def c8, 0, 0, 0, 0
defi i0, 4, 0, 1, 0
dcl_texcoord0 v0
dcl_texcoord1 v1
dcl_texcoord2 v2
dcl_texcoord3 v3
mov r0, c8
loop aL, i0
    mad r0, v[aL], c4, r0
endloop
add oC0, r0, c7
