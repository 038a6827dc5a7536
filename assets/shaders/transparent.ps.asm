ps_2_0
// The transparent effect's own fragment shader. The colour is also the blend factor (source times source
// plus destination times one minus source), so it is passed on unchanged.
dcl v0
mov_sat oC0, v0
