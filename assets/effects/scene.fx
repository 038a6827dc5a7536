// The scene's effects: one vertex shader for every object, the opaque objects' fragment shader and the
// transparent sphere's. The vertex shader takes the position, a row vector, through the three transforms
// in turn and passes the colour on; the matrices are column-major, one column a register, as the program
// sets them through the constant table.
float4x4 g_transform_localToWorld : register(c0);
float4x4 g_transformation_worldToView : register(c4);
float4x4 g_transform_viewToScreen : register(c8);

void SceneVS(float4 position : POSITION, float4 color : COLOR0,
             out float4 screenPosition : POSITION, out float4 vertexColor : COLOR0)
{
    const float4 world = mul(position, g_transform_localToWorld);
    const float4 view = mul(world, g_transformation_worldToView);
    screenPosition = mul(view, g_transform_viewToScreen);
    vertexColor = color;
}

// The opaque objects: the interpolated vertex colour.
float4 OpaquePS(float4 color : COLOR0) : COLOR0
{
    return color;
}

// The transparent sphere. The colour is also the blend factor (source times source plus destination times
// one minus source), so it is passed on as it is, within [0, 1].
float4 TransparentPS(float4 color : COLOR0) : COLOR0
{
    return saturate(color);
}

// Opaque objects: depth-tested, writing depth, back faces culled (Direct3D's defaults).
technique Opaque
{
    pass
    {
        VertexShader = compile vs_2_0 SceneVS();
        PixelShader = compile ps_2_0 OpaquePS();
    }
}

// The transparent sphere: blended over what is drawn, depth-tested but not writing depth, back faces culled.
technique Transparent
{
    pass
    {
        VertexShader = compile vs_2_0 SceneVS();
        PixelShader = compile ps_2_0 TransparentPS();
        AlphaBlendEnable = true;
        SrcBlend = SrcColor;
        DestBlend = InvSrcColor;
        ZWriteEnable = false;
    }
}
