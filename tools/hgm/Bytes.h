#pragma once

// Little-endian field writers shared by the HGM and HSG writers.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Tools {

inline void PutInt(std::vector<unsigned char>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back((uint32_t(v) >> (8 * i)) & 0xFF);
    }
}

inline void PutFloat(std::vector<unsigned char>& out, float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    PutInt(out, bits);
}

inline void PutText(std::vector<unsigned char>& out, const std::string& text)
{
    PutInt(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace Tools
