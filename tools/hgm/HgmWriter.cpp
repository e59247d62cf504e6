/*
 * Gathers vertex streams and indices, then lays them out as HGM bytes: the counts, each stream
 * with its texts and data, the primitive, and the indices. Version 100 leaves out the data type,
 * remap and index type texts, and its indices are 32-bit whatever SetIndices was told.
 */
#include "HgmWriter.h"

#include "Bytes.h"

#include <cstring>

namespace Tools {


void HgmWriter::AddFloatStream(const std::string& semantic, int components, const std::vector<float>& values)
{
    Stream s;
    s.semantic = semantic;
    s.components = components;
    s.data.resize(values.size() * 4);
    std::memcpy(s.data.data(), values.data(), s.data.size());
    streams.push_back(s);
    // Each call replaces the count, so all streams need the same number of vertices: 12 floats of
    // 3 components make 4.
    vertexCount = int(values.size()) / components;
}

void HgmWriter::SetIndices(const std::vector<uint32_t>& values, bool sixteen)
{
    indices = values;
    sixteenBit = sixteen;
}

std::vector<unsigned char> HgmWriter::Build() const
{
    std::vector<unsigned char> out;
    const std::string magic = version == 100 ? "HGM100" : "HGM101";
    out.insert(out.end(), magic.begin(), magic.end());
    PutInt(out, vertexCount);
    PutInt(out, int32_t(streams.size()));
    for (const Stream& s : streams) {
        PutText(out, s.semantic);
        if (version == 101) {
            PutText(out, s.dataType);
            PutText(out, s.remap);
            if (s.remap == "scale_and_bias") {
                PutFloat(out, s.scale);
                PutFloat(out, s.bias);
            }
        }
        PutInt(out, s.components);
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    PutText(out, primitive);
    const bool sixteen = version == 101 && sixteenBit;
    if (version == 101) {
        // A set indexTypeText changes only this text; the width of the indices below still follows
        // sixteen.
        PutText(out, indexTypeText.empty() ? (sixteen ? "int16" : "int32") : indexTypeText);
    }
    PutInt(out, int32_t(indices.size()));
    for (uint32_t i : indices) {
        out.push_back(i & 0xFF);
        out.push_back((i >> 8) & 0xFF);
        if (!sixteen) {
            out.push_back((i >> 16) & 0xFF);
            out.push_back((i >> 24) & 0xFF);
        }
    }
    return out;
}

} // namespace Tools
