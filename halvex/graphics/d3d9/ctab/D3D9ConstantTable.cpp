// The constant table, in sections: reading the program's tokens, reading
// the table, the registers a write makes.

#include "D3D9ConstantTable.h"

#include "halvex/utils/UtilsException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Halvex {
namespace Graphics {

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    throw Utils::UtilsException(("Constant table: " + what).c_str(), 0);
}

// The table's layout, as the compilers write it (all offsets from the
// table's start, right after its "CTAB" tag).
const size_t headerBytes = 28;    // size, creator, version, constants, constant infos, flags, target
const size_t constantBytes = 20;  // name, register set, index, count, reserved, type info, default value
const size_t typeBytes = 16;      // class, type, rows, columns, elements, struct members, member infos
const size_t maxNameBytes = 256;

uint32_t Dword(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Word(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// The table's bytes, read only inside them.
class Table {
public:
    Table(const unsigned char* bytes, size_t size) : bytes(bytes), size(size) {}

    // `length` bytes at `offset`, or null when they lie outside the table.
    const unsigned char* At(uint32_t offset, size_t length) const
    {
        return offset <= size && length <= size - offset ? bytes + offset : nullptr;
    }

    // A name ending inside the table, of printable characters.
    bool Name(uint32_t offset, std::string* out) const
    {
        if (offset >= size) {
            return false;
        }
        const size_t room = std::min(size - offset, maxNameBytes);
        const unsigned char* start = bytes + offset;
        const unsigned char* end = static_cast<const unsigned char*>(std::memchr(start, 0, room));
        if (!end || end == start) {
            return false;
        }
        for (const unsigned char* c = start; c < end; ++c) {
            if (*c < 0x20 || *c > 0x7e) {
                return false;
            }
        }
        out->assign(reinterpret_cast<const char*>(start), size_t(end - start));
        return true;
    }

private:
    const unsigned char* bytes;
    size_t size;
};

} // namespace

int D3D9RegisterLimit(int registerSet, bool vertexProgram)
{
    switch (registerSet) {
    case D3D9RegisterBool:
    case D3D9RegisterInt4: return 16;
    case D3D9RegisterFloat4: return vertexProgram ? 256 : 224;
    case D3D9RegisterSampler: return vertexProgram ? 4 : 16;
    }
    return 0;
}

int D3D9Constant::RegistersPerElement() const
{
    if (registerSet == D3D9RegisterBool) {
        return rows * columns;  // a flag a register
    }
    return constantClass == D3D9ClassMatrixRows ? rows : constantClass == D3D9ClassMatrixColumns ? columns : 1;
}

// ---------------------------------------------------------------- reading the program's tokens

D3D9ConstantTable D3D9ConstantTable::Read(const void* code, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(code);
    if (bytes < 4 || bytes % 4 != 0) {
        Fail("the program is not whole tokens");
    }
    const uint32_t version = Dword(p);
    const uint32_t kind = version >> 16, major = (version >> 8) & 0xff;
    if ((kind != 0xfffe && kind != 0xffff) || major < 1 || major > 3) {
        Fail("the program is not shader model 1 to 3 code");
    }
    D3D9ConstantTable out;
    out.vertex = kind == 0xfffe;
    // The table is a comment among those that open the program.
    const size_t tokens = bytes / 4;
    for (size_t t = 1; t < tokens;) {
        const uint32_t token = Dword(p + 4 * t);
        if ((token & 0xffff) != 0xfffe) {
            break;
        }
        const size_t length = (token >> 16) & 0x7fff;
        if (length > tokens - t - 1) {
            Fail("a comment runs past the program's end");
        }
        if (length >= 1 && std::memcmp(p + 4 * (t + 1), "CTAB", 4) == 0) {
            out.ReadTable(p + 4 * (t + 2), (length - 1) * 4);
            return out;
        }
        t += 1 + length;
    }
    return out;
}

// ---------------------------------------------------------------- reading the table

void D3D9ConstantTable::ReadTable(const unsigned char* bytes, size_t size)
{
    const Table table(bytes, size);
    const unsigned char* header = table.At(0, headerBytes);
    if (!header || Dword(header) < headerBytes) {
        Fail("the table is shorter than its header");
    }
    const uint32_t count = Dword(header + 12);
    const uint32_t infos = Dword(header + 16);
    if (count > size / constantBytes || !table.At(infos, size_t(count) * constantBytes)) {
        Fail("its " + std::to_string(count) + " constants lie outside it");
    }
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* info = table.At(infos + i * uint32_t(constantBytes), constantBytes);
        D3D9Constant c;
        if (!table.Name(Dword(info), &c.name)) {
            Fail("constant " + std::to_string(i) + " has no name inside the table");
        }
        c.registerSet = Word(info + 4);
        c.registerIndex = Word(info + 6);
        c.registerCount = Word(info + 8);
        const unsigned char* type = table.At(Dword(info + 12), typeBytes);
        if (!type) {
            Fail(c.name + "'s type lies outside the table");
        }
        c.constantClass = Word(type);
        c.type = Word(type + 2);
        c.rows = Word(type + 4);
        c.columns = Word(type + 6);
        c.elements = std::max<int>(1, Word(type + 8));
        if (c.registerSet > D3D9RegisterSampler) {
            Fail(c.name + " is in register set " + std::to_string(c.registerSet) + ", which no program has");
        }
        if (c.constantClass > D3D9ClassStruct) {
            Fail(c.name + " is of class " + std::to_string(c.constantClass) + ", which no constant has");
        }
        if (c.constantClass <= D3D9ClassMatrixColumns && (c.rows < 1 || c.rows > 4 || c.columns < 1 || c.columns > 4)) {
            Fail(c.name + " has " + std::to_string(c.rows) + " rows and " + std::to_string(c.columns) + " columns");
        }
        if (c.registerIndex + c.registerCount > D3D9RegisterLimit(c.registerSet, vertex)) {
            Fail(c.name + "'s registers " + std::to_string(c.registerIndex) + " to " +
                 std::to_string(c.registerIndex + c.registerCount - 1) + " lie outside the program's");
        }
        constants.push_back(c);
    }
}

const D3D9Constant* D3D9ConstantTable::Find(const std::string& name) const
{
    for (const D3D9Constant& c : constants) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- the registers a write makes

namespace {

// Where value v of a write lands: its register (from the constant's first)
// and component. Matrices of the rows class hold a row a register, of the
// columns class a column; flags take a register each.
void Place(const D3D9Constant& c, int v, int* reg, int* component)
{
    const int perElement = c.rows * c.columns;
    const int element = v / perElement, inside = v % perElement;
    const int row = inside / c.columns, column = inside % c.columns;
    if (c.registerSet == D3D9RegisterBool) {
        *reg = v, *component = 0;
    } else if (c.constantClass == D3D9ClassMatrixColumns) {
        *reg = element * c.columns + column, *component = row;
    } else if (c.constantClass == D3D9ClassMatrixRows) {
        *reg = element * c.rows + row, *component = column;
    } else {
        *reg = element, *component = column;
    }
}

template <class T> D3D9RegisterWrite Write(const D3D9Constant& c, const T* values, int count, float* floats, int32_t* ints)
{
    D3D9RegisterWrite w;
    w.registerSet = c.registerSet;
    w.first = c.registerIndex;
    if (c.registerSet == D3D9RegisterSampler || c.constantClass > D3D9ClassMatrixColumns || count <= 0) {
        return w;
    }
    const int total = std::min(count, c.elements * c.rows * c.columns);
    // The registers the values reach, cleared first: a vector's unused
    // components are zero. Those past the compiler's count go nowhere.
    int reg = 0, component = 0, reached = 0;
    for (int v = 0; v < total; ++v) {
        Place(c, v, &reg, &component);
        reached = std::max(reached, reg + 1);
    }
    w.count = std::min(reached, c.registerCount);
    if (c.registerSet == D3D9RegisterFloat4) {
        std::fill(floats, floats + 4 * w.count, 0.0f);
    } else {
        std::fill(ints, ints + (c.registerSet == D3D9RegisterBool ? 1 : 4) * w.count, 0);
    }
    for (int v = 0; v < total; ++v) {
        Place(c, v, &reg, &component);
        if (reg >= w.count) {
            continue;
        }
        const T value = values[v];
        if (c.registerSet == D3D9RegisterFloat4) {
            floats[4 * reg + component] = float(value);
        } else if (c.registerSet == D3D9RegisterInt4) {
            ints[4 * reg + component] = int32_t(std::lround(double(value)));
        } else {
            ints[reg] = value != T(0) ? 1 : 0;
        }
    }
    return w;
}

} // namespace

D3D9RegisterWrite D3D9ConstantTable::Floats(const D3D9Constant& constant, const float* values, int count, float* floats,
                                            int32_t* ints)
{
    return Write(constant, values, count, floats, ints);
}

D3D9RegisterWrite D3D9ConstantTable::Ints(const D3D9Constant& constant, const int32_t* values, int count, float* floats,
                                          int32_t* ints)
{
    return Write(constant, values, count, floats, ints);
}

} // namespace Graphics
} // namespace Halvex
