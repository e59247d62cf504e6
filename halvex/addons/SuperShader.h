#pragma once

#include "halvex/assets/Proxy.h"
#include "halvex/graphics/Program.h"
#include "halvex/graphics/SamplerState.h"
#include "halvex/graphics/Shader.h"
#include "halvex/graphics/Texture.h"
#include "halvex/scenegraph/Skin.h"
#include "halvex/utils/Map.h"
#include "halvex/utils/Matrix4.h"

namespace Halvex {
namespace AddOns {

// The uber-shader: one source ("SuperShader.cg") specialised by DOVU_ defines
// into a program per distinct settings record, generated on first use and
// cached for the rest of the run. Drawing code calls Reset(), writes the
// settings it needs, then Apply(), which binds the program and uploads the
// material and light parameters (the matrices come from Transform at the
// draw call). One instance for the whole run, created after the device.
class SuperShader : public Object {
public:
    static const int maxLights = 8;
    // The shader's "Bones" array has room for this many; skins are held to it when loaded.
    static const int maxBones = Utils::SceneGraph::Skin::maxBones;
    // Parallax step counts the cache key can tell apart.
    static const unsigned maxParallaxSteps = 31;

    struct ProgramWrapper {
        Graphics::Program* program;
        Graphics::Parameter* diffuseMap;
        Graphics::Parameter* normalMap;
        Graphics::Parameter* displacementMap;
        Graphics::Parameter* occlusionMap;
        Graphics::Parameter* specularityMap;
        Graphics::Parameter* transparencyMap;
        Graphics::Parameter* diffuseColor;
        Graphics::Parameter* shininess;
        Graphics::Parameter* parallaxDepth;
        Graphics::Parameter* bindShape;
        Graphics::Parameter* bones;
        Graphics::Parameter* fogStart;
        Graphics::Parameter* fogLength;
        Graphics::Parameter* fogColor;
        Graphics::Parameter* alphaRef;
        Graphics::Parameter* ambientLight;
        Graphics::Parameter* dirLightDirections;
        Graphics::Parameter* dirLightColors;
        Graphics::Parameter* omniLightPositions;
        Graphics::Parameter* omniLightColors;
        Graphics::Parameter* omniLightRanges;
        Graphics::Parameter* cameraPosition;
        Graphics::Parameter* shadowMap;
        Graphics::Parameter* shadowMatrix;
    };

    explicit SuperShader(Utils::Assets::Proxy* proxy);
    ~SuperShader() override;
    SuperShader(const SuperShader&) = delete;
    SuperShader& operator=(const SuperShader&) = delete;

    void Reset();
    unsigned int ComputeKey() const;
    void Apply();
    ProgramWrapper* Generate();
    // The define block Generate puts in front of the source.
    Utils::String GetDefines() const;
    // How many programs the cache holds.
    int GetProgramCount() const { return cache.Count(); }

    // The settings record; see Reset() for the values it starts from.
    int32_t transformMode;  // 0 standard, 1 billboard, 2 skeletal
    int32_t outputMode;     // 0 colour, 1 world-space Z in red
    int32_t dirLightCount;
    int32_t omniLightCount;
    bool ambientLight;
    bool diffuseLight;
    bool specularLight;
    bool attenuation;
    bool fog;
    bool alphaTest;
    bool displacementMapInAlpha;
    bool environmentMapping;
    uint32_t parallaxSteps;
    Graphics::SamplerState* samplerState = nullptr;
    Graphics::Texture* diffuseMap;
    Graphics::Texture* normalMap;
    Graphics::Texture* displacementMap;
    Graphics::Texture* occlusionMap;
    Graphics::Texture* specularityMap;
    Graphics::Texture* shadowMap;
    Graphics::Texture* transparencyMap;
    Utils::Matrix4 shadowMatrix;
    float diffuseColor[4];
    float alphaRef = 0.5f;
    float shininess;
    float parallaxDepth;
    Utils::SceneGraph::Skin* skin;
    float fogStart;
    float fogLength;
    float fogColor[3];
    float ambientLightColor[3];
    float dirLightDirections[maxLights][3];
    float dirLightColors[maxLights][3];
    float omniLightPositions[maxLights][3];
    float omniLightColors[maxLights][3];
    float omniLightRanges[maxLights];
    float cameraPosition[3];

private:
    Utils::Map<unsigned int, ProgramWrapper*> cache;
    Utils::Assets::Proxy* proxy;
    // Reset hands out this one state instead of making a new one each time:
    // effects reset every frame, and the frame loop must allocate nothing.
    Graphics::SamplerState* defaultSamplerState = nullptr;
    // The shaders behind the cached programs: made here, so deleted here.
    Utils::Array<Graphics::Shader*> shaders;
    Utils::Matrix4 boneMatrices[maxBones];
    float boneRows[maxBones * 3][4];  // as the shader takes them: three rows a bone
};

} // namespace AddOns
} // namespace Halvex
