// halvex/graphics/d3d9/ctab/: the constant table a compiled shader model 3
// program carries (the "CTAB" comment block of its tokens), read by our own
// code: which register set and registers each of the program's constants
// occupies, its class, type and size, and the register values a set of
// floats, integers or flags becomes. No Windows header: the reader is tested
// and fuzzed on every platform; the Direct3D 9 backend writes the registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {

// Register sets, classes and types with the values the table stores.
enum D3D9RegisterSet { D3D9RegisterBool = 0, D3D9RegisterInt4 = 1, D3D9RegisterFloat4 = 2, D3D9RegisterSampler = 3 };
enum D3D9ConstantClass {
    D3D9ClassScalar = 0,
    D3D9ClassVector = 1,
    D3D9ClassMatrixRows = 2,
    D3D9ClassMatrixColumns = 3,
    D3D9ClassObject = 4,
    D3D9ClassStruct = 5,
};
enum D3D9ConstantType {
    D3D9TypeVoid = 0,
    D3D9TypeBool = 1,
    D3D9TypeInt = 2,
    D3D9TypeFloat = 3,
    D3D9TypeSampler = 10,
    D3D9TypeSampler1D = 11,
    D3D9TypeSampler2D = 12,
    D3D9TypeSampler3D = 13,
    D3D9TypeSamplerCube = 14,
};

// One top-level constant of a program.
struct D3D9Constant {
    std::string name;
    int registerSet;    // D3D9RegisterSet
    int registerIndex;  // the first register (the sampler stage, for samplers)
    int registerCount;  // registers the compiler kept: fewer than the type has when the last ones go unused
    int constantClass;  // D3D9ConstantClass
    int type;           // D3D9ConstantType
    int rows, columns;
    int elements;       // 1 unless an array
    // Registers one element takes: a matrix's rows (or columns), else one.
    int RegistersPerElement() const;
};

// The register values a write makes: `count` registers from `first`: four
// floats a register for the float set, four integers for the integer set, one
// integer (0 or 1) a register for the flag set.
struct D3D9RegisterWrite {
    int registerSet = D3D9RegisterFloat4;
    int first = 0;
    int count = 0;
};

// The table of one compiled program, read once when the shader is made.
class D3D9ConstantTable {
public:
    D3D9ConstantTable() = default;

    // Reads the table from a program's tokens. A program without a table has
    // no constants; a table whose offsets, names, types or registers lie
    // outside it or the shader model's registers throws UtilsException (code 0)
    // "Constant table: " and what is wrong. Never reads past `bytes`.
    static D3D9ConstantTable Read(const void* code, size_t bytes);

    const std::vector<D3D9Constant>& Constants() const { return constants; }
    // The constant of this name, or null.
    const D3D9Constant* Find(const std::string& name) const;
    // Whether the program is a vertex program (its version token says).
    bool IsVertexProgram() const { return vertex; }

    // The registers `count` values make in `constant` (given as D3DX's
    // SetFloatArray, SetIntArray and SetBoolArray take them: element by
    // element, a matrix row by row), converted to its register set, into
    // `floats` or `ints` (4 components a register, as many registers as the
    // constant has). Values past the constant's registers are dropped.
    static D3D9RegisterWrite Floats(const D3D9Constant& constant, const float* values, int count, float* floats,
                                    int32_t* ints);
    static D3D9RegisterWrite Ints(const D3D9Constant& constant, const int32_t* values, int count, float* floats,
                                  int32_t* ints);

private:
    void ReadTable(const unsigned char* bytes, size_t size);

    std::vector<D3D9Constant> constants;
    bool vertex = false;
};

// Registers a program may name: shader model 3's 256 float registers (224 in
// a pixel program), 16 integer and 16 flag registers, 16 sampler stages (4 in
// a vertex program).
int D3D9RegisterLimit(int registerSet, bool vertexProgram);

} // namespace Graphics
} // namespace Halvex
