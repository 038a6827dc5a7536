// The vertex shader of both effects: the position, a row vector, through the three transforms in turn,
// and the colour passed on. The matrices are column-major, one column a register, as the program sets
// them through the constant table.
float4x4 g_transform_localToWorld : register(c0);
float4x4 g_transformation_worldToView : register(c4);
float4x4 g_transform_viewToScreen : register(c8);

void main(float4 position : POSITION, float4 color : COLOR0,
          out float4 screenPosition : POSITION, out float4 vertexColor : COLOR0)
{
    const float4 world = mul(position, g_transform_localToWorld);
    const float4 view = mul(world, g_transformation_worldToView);
    screenPosition = mul(view, g_transform_viewToScreen);
    vertexColor = color;
}
