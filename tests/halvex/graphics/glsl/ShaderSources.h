// The shaders the translation and the shading contexts are tested with:
// every shader of the archive, and the uber-shader's variants the show's
// kinds of material make. Needs PARVO_ARCHIVE_SOURCE, the archive's source folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Testing {

// Reads in binary mode, so that line ends reach the translator and the pack's keys unchanged.
// There is no check that the file opened: a missing one gives an empty string, and callers that
// care must test for that.
inline std::string ReadArchiveFile(const std::string& name)
{
    std::ifstream in(std::string(PARVO_ARCHIVE_SOURCE) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The uber-shader's variants the show's kinds of material make: plain,
// every map, billboards, skins, lights, fog, shadows, parallax, depth.
inline const char* const superShaderVariants[] = {
    "#define DOVU_POSITION_STANDARD\n#define DOVU_DIR_LIGHT_COUNT 0\n#define DOVU_OMNI_LIGHT_COUNT 0\n",
    "#define DOVU_POSITION_STANDARD\n#define DOVU_DIFFUSE_MAP\n#define DOVU_NORMAL_MAP\n#define DOVU_OCCLUSION_MAP\n"
    "#define DOVU_SPECULARITY_MAP\n#define DOVU_TRANSPARENCY_MAP\n#define DOVU_DIR_LIGHTS_ENABLED\n"
    "#define DOVU_DIR_LIGHT_COUNT 2\n#define DOVU_OMNI_LIGHTS_ENABLED\n#define DOVU_OMNI_LIGHT_COUNT 3\n"
    "#define DOVU_AMBIENT_LIGHT\n#define DOVU_DIFFUSE_LIGHT\n#define DOVU_SPECULAR_LIGHT\n#define DOVU_ATTENUATION\n"
    "#define DOVU_FOG\n",
    "#define DOVU_POSITION_BILLBOARD\n#define DOVU_DIFFUSE_MAP\n#define DOVU_DIR_LIGHT_COUNT 0\n"
    "#define DOVU_OMNI_LIGHT_COUNT 0\n",
    "#define DOVU_POSITION_SKELETAL\n#define DOVU_DIR_LIGHTS_ENABLED\n#define DOVU_DIR_LIGHT_COUNT 1\n"
    "#define DOVU_OMNI_LIGHT_COUNT 0\n#define DOVU_DIFFUSE_LIGHT\n",
    "#define DOVU_POSITION_STANDARD\n#define DOVU_SHADOW_MAP\n#define DOVU_PARALLAX_MAP\n#define DOVU_PARALLAX_STEPS 8\n"
    "#define DOVU_DIFFUSE_MAP\n#define DOVU_DIR_LIGHT_COUNT 0\n#define DOVU_OMNI_LIGHT_COUNT 0\n",
    "#define DOVU_POSITION_STANDARD\n#define DOVU_OUTPUT_WORLD_Z_IN_R\n#define DOVU_DIR_LIGHT_COUNT 0\n"
    "#define DOVU_OMNI_LIGHT_COUNT 0\n",
};

// The name serves the test's messages, while the text is the complete source, with any defines
// already in front.
struct ShaderSource {
    std::string name, text;
};

// Gives 25 sources in a fixed order: the 19 plain shaders, then the six variants of the
// uber-shader. A new shader file must be added to the list by hand, as the folder is not searched.
inline std::vector<ShaderSource> EverySource()
{
    std::vector<ShaderSource> sources;
    for (const char* file :
         {"Shaders/Blit.cg", "Shaders/BlitAdded.cg", "Shaders/BlitBlur.cg", "Shaders/BlitDrawer.cg",
          "Shaders/BlitGlow.cg", "Shaders/BlitPositioned.cg", "Shaders/CloudOverlay.cg", "Shaders/Clouds.cg",
          "Shaders/ColorTex2D.cg", "Shaders/Depth.cg", "Shaders/DepthOfField.cg", "Shaders/Fill.cg",
          "Shaders/FillPositioned.cg", "Shaders/HeatHaze.cg", "Shaders/Horizon.cg", "Shaders/Loader.cg",
          "Shaders/RadialBlur.cg", "Shaders/Water.cg", "Lightning/Lightning.cg"}) {
        sources.push_back({file, ReadArchiveFile(file)});
    }
    // Read once, since the variants differ only in the defines put before the same text.
    const std::string uber = ReadArchiveFile("SuperShader.cg");
    // The count comes from the array itself, so a new variant is picked up here. Tests elsewhere
    // take the skeletal one by its index, 3, so new variants belong at the end.
    for (size_t i = 0; i < sizeof superShaderVariants / sizeof *superShaderVariants; ++i) {
        // The index makes the names differ, from SuperShader.cg #0 to #5, so a failure tells which
        // variant it came from.
        sources.push_back({"SuperShader.cg #" + std::to_string(i), superShaderVariants[i] + uber});
    }
    return sources;
}

} // namespace Testing
