// Constants of every kind the engine's shaders use, for the constant table's
// tests: vectors and arrays of them, matrices of both packings, an integer
// and a flag, and samplers: 2D, cube and an array.
float4x4 WorldViewProjection;
column_major float4x4 Columns;
float3x3 NormalMatrix;
float4 Bones[192];
float3 Lights[3];
float Ranges[2];
float2 Offset;
int Count;
bool Enabled;
sampler2D Image;
samplerCUBE Sky;
sampler2D Layers[2];

struct Out {
    float4 position : POSITION;
    float4 color : COLOR0;
};

Out vsMain(float4 p : POSITION, float3 n : NORMAL, float4 index : TEXCOORD1)
{
    Out o;
    // The first bone's rows and the last one's: the whole array keeps its registers.
    const float4 moved = float4(dot(Bones[0], p), dot(Bones[1], p), dot(Bones[191], p), index.x);
    o.position = mul(WorldViewProjection, moved) + mul(Columns, p);
    float3 lit = mul(NormalMatrix, n);
    lit += Lights[0] * Ranges[0] + Lights[1] * Ranges[1] + Lights[2] * Count;
    o.color = float4(lit, 1);
    if (Enabled) {
        o.color.xy += Offset;
    }
    return o;
}

float4 psMain(float4 color : COLOR0, float3 direction : TEXCOORD0) : COLOR
{
    return color * tex2D(Image, direction.xy) + texCUBE(Sky, direction) + tex2D(Layers[0], direction.xy) +
           tex2D(Layers[1], direction.yx);
}
