#pragma once

// The textures a converted scene names, written beside it: files the engine
// reads (PNG, JPEG) are copied, TGA files and uncompressed embedded images
// are written as PNG, embedded PNG and JPEG files are extracted.

#include <assimp/scene.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tools {

// The largest TGA side read: more than any device takes as a texture.
const int maxTgaSide = 16384;

// Decodes a TGA image (uncompressed or run-length encoded; true colour of 24
// or 32 bits, or 8-bit grey) into RGBA rows, top row first. False, with the
// reason, for anything else or a damaged file.
bool DecodeTga(const std::vector<unsigned char>& bytes, int* width, int* height, std::vector<unsigned char>* rgba,
               std::string* error);

class TextureCarrier {
public:
    // Textures are looked for from the input's folder and written into the
    // output's; warnings go to `warn`.
    TextureCarrier(const aiScene* scene, const std::string& inputFolder, const std::string& outputFolder,
                   const std::string& outputStem, std::function<void(const std::string&)> warn);

    // The name the material should use for the texture the source names as
    // `path`, writing the file on first use.
    std::string Carry(const std::string& path, const std::string& user);

private:
    std::string Embedded(const aiTexture* texture, const std::string& path, const std::string& user);
    std::string External(const std::string& path, const std::string& user);
    std::string Unique(const std::string& name);

    const aiScene* scene;
    std::string inputFolder, outputFolder, outputStem;
    std::function<void(const std::string&)> warn;
    std::map<std::string, std::string> carried;  // the source's path -> the name written
    std::set<std::string> used;                  // names written, lower case
};

} // namespace Tools
