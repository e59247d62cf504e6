#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tools {

// Writes meshes in the HGM format (versions 100 and 101), for the content
// tools and the tests, so both go through the format the show reads.
class HgmWriter {
public:
    struct Stream {
        std::string semantic;
        std::string dataType = "float";  // "float", "short" or "byte" (version 101)
        std::string remap = "none";      // "none", "normalize" or "scale_and_bias" (version 101)
        float scale = 1;
        float bias = 0;
        int components = 3;
        std::vector<unsigned char> data;  // vertexCount * components elements, little-endian
    };

    explicit HgmWriter(int version = 101) : version(version) {}

    void AddStream(const Stream& stream) { streams.push_back(stream); }
    // Convenience: a float stream from values, vertex-major.
    void AddFloatStream(const std::string& semantic, int components, const std::vector<float>& values);
    void SetVertexCount(int count) { vertexCount = count; }
    void SetPrimitive(const std::string& text) { primitive = text; }
    void SetIndices(const std::vector<uint32_t>& values, bool sixteenBit);
    // Index type text as written (version 101): lets tests write bad ones.
    void SetIndexTypeText(const std::string& text) { indexTypeText = text; }

    std::vector<unsigned char> Build() const;

private:
    int version;
    int vertexCount = 0;
    std::vector<Stream> streams;
    std::string primitive = "triangles";
    std::vector<uint32_t> indices;
    bool sixteenBit = false;
    std::string indexTypeText;
};

} // namespace Tools
