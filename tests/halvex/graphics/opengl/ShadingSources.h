// A small program for the shading contexts' tests: a uniform both stages
// declare, an array and a float only the pixel stage has, a sampler.
#pragma once

namespace Testing {

const char* const shadingVertexSource = R"(
uniform float4x4 WorldViewProjection;
uniform float4 Tint;
void vsMain(float4 position : POSITION, float2 uv : TEXCOORD0,
            out float4 oPosition : POSITION, out float2 oUv : TEXCOORD0, out float4 oColor : COLOR0)
{
    oPosition = mul(WorldViewProjection, position);
    oUv = uv;
    oColor = Tint;
}
)";

const char* const shadingPixelSource = R"(
uniform sampler2D Image;
uniform float4 Tint;
uniform float4 Extra[3];
uniform float Count;
float4 psMain(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    return tex2D(Image, uv) * Tint * color + Extra[2] * Count;
}
)";

} // namespace Testing
