// The transparent effect's own fragment shader. The colour is also the blend factor (source times source
// plus destination times one minus source), so it is passed on as it is, within [0, 1].
float4 main(float4 color : COLOR0) : COLOR0
{
    return saturate(color);
}
