// The constant tables of compiled shader model 3 programs: read, and every
// constant read written with more values than it holds.

#include "halvex/graphics/d3d9/ctab/D3D9ConstantTable.h"
#include "halvex/utils/Exception.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvex::Graphics;
    // The bytes as a program is handed over: whole tokens, aligned.
    std::vector<uint32_t> code(size / 4);
    for (size_t i = 0; i < code.size() * 4; ++i) {
        code[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    }
    try {
        const D3D9ConstantTable table = D3D9ConstantTable::Read(code.data(), code.size() * 4);
        std::vector<float> values(300 * 16, 1.5f), floats(256 * 4);
        std::vector<int32_t> ints(300 * 16, 2), registers(256 * 4);
        for (const D3D9Constant& c : table.Constants()) {
            D3D9ConstantTable::Floats(c, values.data(), int(values.size()), floats.data(), registers.data());
            D3D9ConstantTable::Ints(c, ints.data(), int(ints.size()), floats.data(), registers.data());
        }
    } catch (const Halvex::Exception&) {
    }
    return 0;
}
