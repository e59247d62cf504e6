/*
 * Turns a record of drawing settings into a GPU program and its parameter values. Apply packs the
 * record into a key with ComputeKey and looks that up in the cache; on a miss, Generate puts the
 * GetDefines block before the shader source, builds both stages and looks up the parameters. Apply
 * then binds the program and uploads the current values. Key and define block must stay in step,
 * since records with the same key share one program. Reset has to come before the settings are
 * written, as it puts defaults over the modes, maps and lights.
 */
#include "SuperShader.h"

#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "halvex/render/Transform.h"

#include <cstdio>
#include <cstring>

namespace Halvex {
namespace AddOns {

using Graphics::Parameter;

namespace {

void Set3(float* out, float x, float y, float z)
{
    out[0] = x, out[1] = y, out[2] = z;
}

// The bits the feature flags leave free carry the values that change the
// define block without a flag of their own: transform mode in bits 1-2, the
// directional light count in bits 6-9, the omni light count in bits 18-20 and
// 25, the parallax step count in bits 10-11, 26 and 30-31.
unsigned Spread(unsigned value, const int (&bits)[5], int count)
{
    // Bit i of value moves to position bits[i]. With omniCountBits, 5 (binary 101) sets bits 18
    // and 20, giving 0x140000. Value bits from count upwards are dropped, so the range has to be
    // checked beforehand.
    unsigned out = 0;
    for (int i = 0; i < count; ++i) {
        out |= ((value >> i) & 1u) << bits[i];
    }
    return out;
}

// Lowest value bit first. Unlisted places are filled with 0, which is the output mode's bit, so
// the count given to Spread must not exceed the positions listed.
const int transformBits[5] = {1, 2};
const int dirCountBits[5] = {6, 7, 8, 9};
const int omniCountBits[5] = {18, 19, 20, 25};
const int parallaxBits[5] = {10, 11, 26, 30, 31};

// No valid record has the directional count field at 15, so this key is
// never cached: a record Generate refuses cannot reach a cached program.
const unsigned invalidKey = 0xFFFFFFFFu;

} // namespace

// Reset gives the record its first values, as most fields have no initialiser. It also creates the
// default sampler state, so the proxy's device has to exist by now.
SuperShader::SuperShader(Utils::Assets::Proxy* proxy) : proxy(proxy)
{
    Reset();
}

// The cache lives as long as the run; the programs, their shaders and the
// sampler state go with the generator (after the last frame).
SuperShader::~SuperShader()
{
    for (int i = 0; i < cache.Count(); ++i) {
        // A later program at the same address must not find this one's parameters.
        Utils::Transform::ReleaseProgram(cache.GetValue(i)->program);
        // The wrapper holds plain pointers, so deleting it does not release the program; that has
        // to happen first, while the pointer can still be read.
        cache.GetValue(i)->program->Release();
        delete cache.GetValue(i);
    }
    for (int i = 0; i < shaders.Count(); ++i) {
        shaders[i]->Release();
    }
    // Only the state made by Reset is released. A sampler state, map or skin that drawing code put
    // in the record is left alone.
    if (defaultSamplerState) {
        defaultSamplerState->Release();
    }
}

void SuperShader::Reset()
{
    transformMode = 0;
    outputMode = 0;
    dirLightCount = 1;
    omniLightCount = 0;
    ambientLight = true;
    diffuseLight = true;
    specularLight = false;
    attenuation = false;
    fog = false;
    alphaTest = false;
    displacementMapInAlpha = false;
    environmentMapping = false;
    parallaxSteps = 0;
    if (!defaultSamplerState) {
        const Graphics::SamplerStateDesc desc = {Graphics::FilterModeLinear, Graphics::FilterModeLinear,
                                                 Graphics::FilterModeLinear, Graphics::AddressModeWrap,
                                                 Graphics::AddressModeWrap,  Graphics::AddressModeWrap};
        defaultSamplerState = proxy->GetDevice()->CreateSamplerState(&desc);
    }
    // Drops a sampler state the caller chose earlier. Apply uses this one state for all maps, the
    // shadow map included.
    samplerState = defaultSamplerState;
    diffuseMap = normalMap = displacementMap = occlusionMap = specularityMap = shadowMap = transparencyMap = nullptr;
    shadowMatrix = Utils::Matrix4();
    diffuseColor[0] = diffuseColor[1] = diffuseColor[2] = diffuseColor[3] = 1;
    shininess = 1.0f;
    parallaxDepth = 0.01f;
    skin = nullptr;
    fogStart = 0;
    fogLength = 100;
    Set3(fogColor, 1, 1, 1);
    Set3(ambientLightColor, 0.2f, 0.2f, 0.2f);
    // Every slot gets a value, not just those within the light counts, so raising a count without
    // filling its slots still uploads defined numbers.
    for (int i = 0; i < maxLights; ++i) {
        Set3(dirLightDirections[i], 0, 0, -1);
        Set3(dirLightColors[i], 0.8f, 0.8f, 0.8f);
        Set3(omniLightPositions[i], 0, 0, 0);
        Set3(omniLightColors[i], 0.8f, 0.8f, 0.8f);
        omniLightRanges[i] = 100;
    }
    Set3(cameraPosition, 100, 100, 100);
}

// Packs the settings GetDefines reads into one number. A new setting that changes the define block
// needs bits of its own here, or Apply could bind a program built for other settings.
unsigned int SuperShader::ComputeKey() const
{
    // Parallax needs a displacement source and a nonzero step count. GetDefines and Generate
    // repeat this condition, so a change has to be made in all three places.
    const bool parallax = (displacementMap || (diffuseMap && displacementMapInAlpha)) && parallaxSteps != 0;
    // Without these checks Spread would cut large values down to valid ones: a directional count
    // of 17 would land on the same bit as 1. Generate throws for each record refused here.
    if (transformMode < 0 || transformMode > 2 || (outputMode != 0 && outputMode != 1) || dirLightCount < 0 ||
        dirLightCount > maxLights || omniLightCount < 0 || omniLightCount > maxLights ||
        (parallax && parallaxSteps > maxParallaxSteps)) {
        return invalidKey;
    }
    // With the values Reset leaves, the key is 0x40 for one directional light plus 0x4000 and
    // 0x8000 for ambient and diffuse light, so 0xC040.
    unsigned key = 0;
    key |= outputMode == 1 ? 0x1 : 0;
    key |= diffuseMap ? 0x10 : 0;
    key |= normalMap ? 0x20 : 0;
    key |= fog ? 0x1000 : 0;
    key |= attenuation ? 0x2000 : 0;
    key |= ambientLight ? 0x4000 : 0;
    key |= diffuseLight ? 0x8000 : 0;
    key |= specularLight ? 0x10000 : 0;
    key |= alphaTest ? 0x20000 : 0;
    key |= occlusionMap ? 0x200000 : 0;
    key |= specularityMap ? 0x400000 : 0;
    key |= displacementMapInAlpha ? 0x800000 : 0;
    key |= displacementMap ? 0x1000000 : 0;
    key |= shadowMap ? 0x8000000 : 0;
    key |= environmentMapping ? 0x10000000 : 0;
    key |= transparencyMap ? 0x20000000 : 0;
    key |= Spread(unsigned(transformMode), transformBits, 2);
    key |= Spread(unsigned(dirLightCount), dirCountBits, 4);
    key |= Spread(unsigned(omniLightCount), omniCountBits, 4);
    // A step count left over while parallax is off goes in as 0 and does not split the cache. With
    // parallax on, 20 steps (binary 10100) set bits 26 and 31, giving 0x84000000.
    key |= Spread(parallax ? parallaxSteps : 0, parallaxBits, 5);
    return key;
}

Utils::String SuperShader::GetDefines() const
{
    Utils::String block;
    switch (transformMode) {
    case 0: block += "#define DOVU_POSITION_STANDARD\n"; break;
    case 1: block += "#define DOVU_POSITION_BILLBOARD\n"; break;
    case 2: block += "#define DOVU_POSITION_SKELETAL\n"; break;
    default: throw Exception("Dovu: Invalid transform mode");
    }
    if (outputMode == 1) {
        block += "#define DOVU_OUTPUT_WORLD_Z_IN_R\n";
    } else if (outputMode != 0) {
        throw Exception("Dovu: Invalid output mode");
    }
    // This depends on the device and not on the record, so the key leaves it out. The cache relies
    // on the device giving the same answer for the whole run.
    if (!proxy->GetDevice()->HasSymmetricDepthRange()) {
        block += "#define DOVU_CLIPSPACE_UNSIGNED_Z\n";
    }
    if (diffuseMap) block += "#define DOVU_DIFFUSE_MAP\n";
    if (normalMap) block += "#define DOVU_NORMAL_MAP\n";
    if (occlusionMap) block += "#define DOVU_OCCLUSION_MAP\n";
    if (specularityMap) block += "#define DOVU_SPECULARITY_MAP\n";
    if (shadowMap) block += "#define DOVU_SHADOW_MAP\n";
    if (transparencyMap) block += "#define DOVU_TRANSPARENCY_MAP\n";
    if (dirLightCount != 0) block += "#define DOVU_DIR_LIGHTS_ENABLED\n";
    if (omniLightCount != 0) block += "#define DOVU_OMNI_LIGHTS_ENABLED\n";
    block += Utils::String("#define DOVU_DIR_LIGHT_COUNT ") + Utils::String(int32_t(dirLightCount)) + "\n";
    block += Utils::String("#define DOVU_OMNI_LIGHT_COUNT ") + Utils::String(int32_t(omniLightCount)) + "\n";
    if (fog) block += "#define DOVU_FOG\n";
    if (attenuation) block += "#define DOVU_ATTENUATION\n";
    if (ambientLight) block += "#define DOVU_AMBIENT_LIGHT\n";
    if (diffuseLight) block += "#define DOVU_DIFFUSE_LIGHT\n";
    if (specularLight) block += "#define DOVU_SPECULAR_LIGHT\n";
    if (alphaTest) block += "#define DOVU_ALPHA_TEST\n";
    if (environmentMapping) block += "#define DOVU_ENV_MAPPING\n";
    if ((displacementMap || (diffuseMap && displacementMapInAlpha)) && parallaxSteps != 0) {
        // Enough for any 32-bit count: 28 characters of text, up to 10 digits, the line feed and
        // the closing zero make 40.
        char steps[48];
        std::snprintf(steps, sizeof steps, "#define DOVU_PARALLAX_STEPS %u\n", parallaxSteps);
        block += "#define DOVU_PARALLAX_MAP\n";
        block += steps;
        if (displacementMapInAlpha) {
            block += "#define DOVU_DISPLACEMENT_MAP_IN_ALPHA\n";
        }
    }
    return block;
}

// Builds a program for the current record without touching the cache. Apply adds the result, and
// the destructor releases only programs found there, so a direct caller has to look after the
// returned wrapper and its program itself.
SuperShader::ProgramWrapper* SuperShader::Generate()
{
    // An excessive count is let through while parallax is off, because no define uses it then.
    if (parallaxSteps > maxParallaxSteps && (displacementMap || (diffuseMap && displacementMapInAlpha))) {
        throw Exception("Dovu: Too many parallax steps (at most 31)");
    }
    if (dirLightCount < 0 || dirLightCount > maxLights || omniLightCount < 0 || omniLightCount > maxLights) {
        throw Exception("Dovu: Invalid light count (0 to 8)");
    }
    const Utils::String defines = GetDefines();
    const Utils::String source = defines + proxy->LoadText("SuperShader.cg", nullptr);
    Graphics::Device* device = proxy->GetDevice();
    Ref<Graphics::Shader> vertex(device->CreateShader(Graphics::ShaderTypeVertex, false, "vsMain", 0, source));
    Ref<Graphics::Shader> pixel(device->CreateShader(Graphics::ShaderTypePixel, false, "psMain", 0, source));
    Graphics::Program* program = device->CreateProgram(vertex.Get(), pixel.Get());
    // The shaders join the array only after the program has been created, so the destructor finds
    // none there from a build that threw earlier.
    shaders.Add(vertex.Take());
    shaders.Add(pixel.Take());
    ProgramWrapper* w = new ProgramWrapper();
    // This works only while ProgramWrapper consists of plain pointers; a member with a constructor
    // would be overwritten.
    std::memset(w, 0, sizeof *w);
    w->program = program;
    struct {
        const char* name;
        Parameter** slot;
    } lookups[] = {
        {"AmbientLight", &w->ambientLight},     {"BindShape", &w->bindShape},
        {"Bones", &w->bones},                   {"CameraPosition", &w->cameraPosition},
        {"DiffuseColor", &w->diffuseColor},     {"DiffuseMap", &w->diffuseMap},
        {"DirLightColors", &w->dirLightColors}, {"DirLightDirections", &w->dirLightDirections},
        {"FogColor", &w->fogColor},             {"FogLength", &w->fogLength},
        {"FogStart", &w->fogStart},             {"AlphaRef", &w->alphaRef},
        {"NormalMap", &w->normalMap},           {"OmniLightColors", &w->omniLightColors},
        {"OmniLightPositions", &w->omniLightPositions}, {"OmniLightRanges", &w->omniLightRanges},
        {"Shininess", &w->shininess},           {"DisplacementMap", &w->displacementMap},
        {"ParallaxDepth", &w->parallaxDepth},   {"OcclusionMap", &w->occlusionMap},
        {"SpecularityMap", &w->specularityMap}, {"TransparencyMap", &w->transparencyMap},
        {"ShadowMap", &w->shadowMap},           {"ShadowMatrix", &w->shadowMatrix},
    };
    // A parameter the specialised program reports as not valid is stored as null, and Apply then
    // skips its upload. The names must match those in the shader source, or a value is silently
    // never sent.
    for (const auto& l : lookups) {
        Parameter* p = program->GetParameter(l.name);
        *l.slot = p->IsValid() ? p : nullptr;
    }
    return w;
}

// Values are uploaded on each call, even for a cached program, because the key records which
// features are on but not the colours, positions or textures behind them.
void SuperShader::Apply()
{
    const unsigned key = ComputeKey();
    const int index = cache.keys.IndexOf(key);
    ProgramWrapper* w;
    if (index >= 0) {
        w = cache.GetValue(index);
    } else {
        // Generate throws before the Add, so a failed build leaves the cache unchanged and the
        // next Apply tries again.
        w = Generate();
        cache.Add(key, w);
    }
    proxy->GetDevice()->SetProgram(w->program);

    const struct {
        Parameter* parameter;
        Graphics::Texture* texture;
    } maps[] = {{w->diffuseMap, diffuseMap},         {w->normalMap, normalMap},
                {w->displacementMap, displacementMap}, {w->occlusionMap, occlusionMap},
                {w->specularityMap, specularityMap}, {w->transparencyMap, transparencyMap}};
    for (const auto& m : maps) {
        if (m.parameter && m.texture) {
            m.parameter->SetSampler(m.texture, samplerState);
        }
    }
    if (w->diffuseColor) w->diffuseColor->SetFloat4(1, diffuseColor);
    if (w->shininess) w->shininess->SetFloat(1, &shininess);
    if (w->parallaxDepth) w->parallaxDepth->SetFloat(1, &parallaxDepth);
    if (skin) {
        if (w->bindShape) {
            // The transpose works on a copy, so the skin keeps its own matrix and repeated calls
            // do not flip it back and forth.
            Utils::Matrix4 bindShape = skin->bindShapeMatrix;
            bindShape.Transpose();
            w->bindShape->SetMatrix4x4(1, bindShape.m);
        }
        if (w->bones) {
            const int count = skin->GetBoneMatrices(boneMatrices, maxBones);
            // The shader's rows are the columns of our row-vector matrices
            // (its matrices are their transposes); the fourth, 0 0 0 1 for an
            // affine bone, stays behind.
            for (int b = 0; b < count; ++b) {
                const float* m = boneMatrices[b].m;
                for (int row = 0; row < 3; ++row) {
                    // For bone 2, row 1 goes to boneRows[7] and takes m[1], m[5], m[9] and m[13],
                    // the last being the y translation.
                    float* out = boneRows[b * 3 + row];
                    out[0] = m[row], out[1] = m[4 + row], out[2] = m[8 + row], out[3] = m[12 + row];
                }
            }
            if (count > 0) {
                // The rows lie in one run of floats, three vectors a bone, so 20 bones are sent as
                // 60 vectors starting at the first row.
                w->bones->SetFloat4(count * 3, boneRows[0]);
            }
        }
    }
    if (w->alphaRef) w->alphaRef->SetFloat(1, &alphaRef);
    if (w->fogStart) w->fogStart->SetFloat(1, &fogStart);
    if (w->fogLength) w->fogLength->SetFloat(1, &fogLength);
    if (w->fogColor) w->fogColor->SetFloat3(1, fogColor);
    if (w->ambientLight) w->ambientLight->SetFloat3(1, ambientLightColor);
    // The light counts limit these uploads to the slots in use. They are part of the key, so they
    // match the counts the program was built with.
    if (w->dirLightDirections) w->dirLightDirections->SetFloat3(dirLightCount, dirLightDirections[0]);
    if (w->dirLightColors) w->dirLightColors->SetFloat3(dirLightCount, dirLightColors[0]);
    if (w->omniLightPositions) w->omniLightPositions->SetFloat3(omniLightCount, omniLightPositions[0]);
    if (w->omniLightColors) w->omniLightColors->SetFloat3(omniLightCount, omniLightColors[0]);
    if (w->omniLightRanges) w->omniLightRanges->SetFloat(omniLightCount, omniLightRanges);
    if (w->cameraPosition) w->cameraPosition->SetFloat3(1, cameraPosition);
    if (w->shadowMap) w->shadowMap->SetSampler(shadowMap, samplerState);
    if (w->shadowMatrix) w->shadowMatrix->SetMatrix4x4(1, shadowMatrix.m);
}

} // namespace AddOns
} // namespace Halvex
