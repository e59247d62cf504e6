// The constant table of compiled shader model 3 programs, read by our own
// code from programs a real compiler made (tests/data/ctab/constants.hlsl):
// every constant's registers and type; the registers a write makes, as
// D3DX made them; a damaged or lying table refused without reading past
// the program.

#include "halvex/graphics/d3d9/ctab/D3D9ConstantTable.h"
#include "halvex/utils/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Halvex::Graphics;

namespace {

// Reads the whole file into memory. A file that cannot be opened gives an empty vector and no
// exception, so the first test checks both programs for emptiness before it hands them to Read.
std::vector<unsigned char> Fixture(const char* name)
{
    // Binary mode matters where text mode translates line endings: one dropped byte would shift
    // every token after it.
    std::ifstream in(std::string(PARVO_CTAB_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Turns the exception that Read throws into its text, so a case can check the reason for a refusal
// and not just that one happened. An exception of another type passes through and gtest fails the
// test.
std::string Refusal(const std::vector<unsigned char>& code)
{
    try {
        D3D9ConstantTable::Read(code.data(), code.size());
    } catch (const Halvex::Exception& e) {
        return e.GetMessage();
    }
    return "";
}

// Where the table of a fixture starts (after its comment token and "CTAB").
size_t TableStart(const std::vector<unsigned char>& code)
{
    // Steps a token at a time from the second one, with i at the comment token and the tag behind
    // it. With the tag at byte 8, i is 4 and the table starts at 12. The bound keeps the four
    // compared bytes inside the program.
    for (size_t i = 4; i + 8 <= code.size(); i += 4) {
        if (std::memcmp(&code[i + 4], "CTAB", 4) == 0) {
            return i + 8;
        }
    }
    // Zero cannot be a real start, since the smallest one is 12. The caller asserts on it before
    // using any offset.
    return 0;
}

// Assembles the value low byte first, so it needs no alignment. Each byte is widened before its
// shift, because a promoted int could overflow when a high byte moves up by 24. The caller keeps
// at + 3 inside the vector.
uint32_t Dword(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Overwrites only the low bytes of value, lowest first: 250 in two bytes becomes FA 00 and the
// field behind it stays as it was. At most 4 bytes make sense, as a shift by 32 is undefined.
void Poke(std::vector<unsigned char>& b, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

} // namespace

TEST(D3D9ConstantTable, ReadsEveryKindOfConstant)
{
    const std::vector<unsigned char> vs = Fixture("constants.vso"), ps = Fixture("constants.pso");
    ASSERT_FALSE(vs.empty());
    ASSERT_FALSE(ps.empty());
    const D3D9ConstantTable vertex = D3D9ConstantTable::Read(vs.data(), vs.size());
    EXPECT_TRUE(vertex.IsVertexProgram());
    // The ranges follow each other without a gap: Bones ends at 191, WorldViewProjection starts at
    // 192, and so on up to 210. Count and Enabled keep their int and bool types although they sit
    // in float registers, so set and type have to be read separately.
    const struct {
        const char* name;
        int set, index, count, constantClass, type, rows, columns, elements;
    } expected[] = {
        // name                 set  index count  class type rows cols elements
        {"Bones", D3D9RegisterFloat4, 0, 192, D3D9ClassVector, D3D9TypeFloat, 1, 4, 192},
        {"WorldViewProjection", D3D9RegisterFloat4, 192, 4, D3D9ClassMatrixRows, D3D9TypeFloat, 4, 4, 1},
        {"Columns", D3D9RegisterFloat4, 196, 4, D3D9ClassMatrixColumns, D3D9TypeFloat, 4, 4, 1},
        {"NormalMatrix", D3D9RegisterFloat4, 200, 3, D3D9ClassMatrixRows, D3D9TypeFloat, 3, 3, 1},
        {"Lights", D3D9RegisterFloat4, 203, 3, D3D9ClassVector, D3D9TypeFloat, 1, 3, 3},
        {"Ranges", D3D9RegisterFloat4, 206, 2, D3D9ClassScalar, D3D9TypeFloat, 1, 1, 2},
        {"Offset", D3D9RegisterFloat4, 208, 1, D3D9ClassVector, D3D9TypeFloat, 1, 2, 1},
        {"Count", D3D9RegisterFloat4, 209, 1, D3D9ClassScalar, D3D9TypeInt, 1, 1, 1},
        {"Enabled", D3D9RegisterFloat4, 210, 1, D3D9ClassScalar, D3D9TypeBool, 1, 1, 1},
    };
    // Looking up names alone would not notice an extra constant; comparing the sizes does.
    EXPECT_EQ(vertex.Constants().size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const D3D9Constant* c = vertex.Find(e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->registerSet, e.set);
        EXPECT_EQ(c->registerIndex, e.index);
        EXPECT_EQ(c->registerCount, e.count);
        EXPECT_EQ(c->constantClass, e.constantClass);
        EXPECT_EQ(c->type, e.type);
        EXPECT_EQ(c->rows, e.rows);
        EXPECT_EQ(c->columns, e.columns);
        EXPECT_EQ(c->elements, e.elements);
    }
    EXPECT_EQ(vertex.Find("Image"), nullptr);

    const D3D9ConstantTable pixel = D3D9ConstantTable::Read(ps.data(), ps.size());
    EXPECT_FALSE(pixel.IsVertexProgram());
    const struct {
        const char* name;
        int index, count, type, elements;
    } samplers[] = {
        {"Image", 0, 1, D3D9TypeSampler2D, 1},
        {"Sky", 1, 1, D3D9TypeSamplerCube, 1},
        {"Layers", 2, 2, D3D9TypeSampler2D, 2},
    };
    // An array of samplers takes a register for each element, so Layers covers 2 and 3.
    for (const auto& s : samplers) {
        SCOPED_TRACE(s.name);
        const D3D9Constant* c = pixel.Find(s.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->registerSet, D3D9RegisterSampler);
        EXPECT_EQ(c->registerIndex, s.index);
        EXPECT_EQ(c->registerCount, s.count);
        EXPECT_EQ(c->constantClass, D3D9ClassObject);
        EXPECT_EQ(c->type, s.type);
        EXPECT_EQ(c->elements, s.elements);
    }
}

TEST(D3D9ConstantTable, WritesMakeTheRegistersD3DXMade)
{
    const std::vector<unsigned char> vs = Fixture("constants.vso");
    const D3D9ConstantTable table = D3D9ConstantTable::Read(vs.data(), vs.size());
    // The filler differs from every expected value, so a padding component that was never written
    // shows up as -7 and not as 0. The buffers are not refilled between calls.
    std::vector<float> f(256 * 4, -7.0f);
    std::vector<int32_t> i(256 * 4, -7);

    // A float3 array: an element a register, the fourth component zero.
    const float lights[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    D3D9RegisterWrite w = D3D9ConstantTable::Floats(*table.Find("Lights"), lights, 9, f.data(), i.data());
    // The first register is only reported: the values themselves start at the front of the buffer,
    // not at 203 * 4.
    EXPECT_EQ(w.first, 203);
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 12), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));

    // Fewer values than the constant has: only the registers they reach.
    w = D3D9ConstantTable::Floats(*table.Find("Lights"), lights, 4, f.data(), i.data());
    EXPECT_EQ(w.count, 2);
    // Three values fill the first register and the fourth opens the second. The earlier call left
    // 5 and 6 behind that fourth value, so the zeros here prove that the rest of a register is
    // cleared.
    EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 8), (std::vector<float>{1, 2, 3, 0, 4, 0, 0, 0}));

    // A matrix packed by rows takes a row a register; by columns, a column.
    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    w = D3D9ConstantTable::Floats(*table.Find("WorldViewProjection"), m, 16, f.data(), i.data());
    ASSERT_EQ(w.count, 4);
    EXPECT_EQ(std::vector<float>(f.begin() + 4, f.begin() + 8), (std::vector<float>{5, 6, 7, 8}));
    w = D3D9ConstantTable::Floats(*table.Find("Columns"), m, 16, f.data(), i.data());
    ASSERT_EQ(w.count, 4);
    // The source is laid out by rows in both cases. The second column is therefore gathered from
    // m[1], m[5], m[9] and m[13].
    EXPECT_EQ(std::vector<float>(f.begin() + 4, f.begin() + 8), (std::vector<float>{2, 6, 10, 14}));
    // A 3 x 3 matrix: three rows of three, each in a register of its own.
    w = D3D9ConstantTable::Floats(*table.Find("NormalMatrix"), m, 9, f.data(), i.data());
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 12), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));

    // Past the constant's registers nothing is written: 64 bones of three rows fill 192, no more.
    std::vector<float> rows(200 * 4, 1.0f);
    // The 800 floats would need 200 registers, and the count is cut to the constant's 192.
    w = D3D9ConstantTable::Floats(*table.Find("Bones"), rows.data(), int(rows.size()), f.data(), i.data());
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.count, 192);

    // Integers and flags in float registers become floats.
    const int32_t three = 3, yes = 5;
    w = D3D9ConstantTable::Ints(*table.Find("Count"), &three, 1, f.data(), i.data());
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(f[0], 3.0f);
    w = D3D9ConstantTable::Ints(*table.Find("Enabled"), &yes, 1, f.data(), i.data());
    // A flag in a float register keeps its number: 5 becomes 5.0 and is not reduced to 1.
    EXPECT_EQ(f[0], 5.0f);

    // In integer and flag registers (as a loop count and a branch's flag
    // are kept): integers rounded, four a register; flags one a register.
    D3D9Constant loop = *table.Find("Count");
    // Only the copy is changed, so the table stays as read. The register set, not the constant's
    // type, decides which buffer is filled and how values convert.
    loop.registerSet = D3D9RegisterInt4;
    loop.registerIndex = 2;
    const float looped = 2.6f;
    w = D3D9ConstantTable::Floats(loop, &looped, 1, f.data(), i.data());
    EXPECT_EQ(w.registerSet, D3D9RegisterInt4);
    // 2.6 becomes 3, where truncation would give 2.
    EXPECT_EQ(std::vector<int32_t>(i.begin(), i.begin() + 4), (std::vector<int32_t>{3, 0, 0, 0}));
    D3D9Constant flags = *table.Find("Ranges");
    flags.registerSet = D3D9RegisterBool;
    const float twoFlags[2] = {0.5f, 0.0f};
    w = D3D9ConstantTable::Floats(flags, twoFlags, 2, f.data(), i.data());
    EXPECT_EQ(w.count, 2);
    // Any value but zero sets a flag: 0.5 gives 1, though a plain cast to int would give 0.
    EXPECT_EQ(std::vector<int32_t>(i.begin(), i.begin() + 2), (std::vector<int32_t>{1, 0}));

    // Samplers are bound, not written.
    const std::vector<unsigned char> ps = Fixture("constants.pso");
    const D3D9ConstantTable pixel = D3D9ConstantTable::Read(ps.data(), ps.size());
    EXPECT_EQ(D3D9ConstantTable::Floats(*pixel.Find("Image"), lights, 1, f.data(), i.data()).count, 0);
}

TEST(D3D9ConstantTable, ADamagedOrLyingTableIsRefused)
{
    const std::vector<unsigned char> vs = Fixture("constants.vso");
    const size_t table = TableStart(vs);
    ASSERT_GT(table, 0u);
    // Offsets stored in the table count from its own start, hence table + infos. The first entry
    // belongs to Bones, which is why the messages below name it.
    const uint32_t infos = Dword(vs, table + 16);
    const uint32_t firstType = Dword(vs, table + infos + 12);
    // Each case damages a fresh copy in one field, so a refusal can be traced to that field alone.
    const auto changed = [&](size_t at, uint32_t value, int bytes) {
        std::vector<unsigned char> b = vs;
        Poke(b, at, value, bytes);
        return b;
    };
    // The messages are matched as substrings, so some leave out the prefix. Bones has 192
    // registers, so moving its start to 250 makes the last one 250 + 192 - 1 = 441. The offset
    // 0xfffffff0 lies so near the top of 32 bits that adding the entries' size could wrap around
    // to a small number.
    const struct {
        const char* what;
        std::vector<unsigned char> code;
        const char* message;
    } cases[] = {
        {"cut inside the table", std::vector<unsigned char>(vs.begin(), vs.begin() + long(table) + 40),
         "Constant table: a comment runs past the program's end"},
        {"cut inside a token", std::vector<unsigned char>(vs.begin(), vs.begin() + 6),
         "Constant table: the program is not whole tokens"},
        {"no program at all", std::vector<unsigned char>(4, 0), "Constant table: the program is not shader model 1 to 3 code"},
        {"more constants than the table holds", changed(table + 12, 100000, 4),
         "Constant table: its 100000 constants lie outside it"},
        {"constants after the table's end", changed(table + 16, 0xfffffff0u, 4), "constants lie outside it"},
        {"a name past the end", changed(table + infos, 0x7fffffff, 4),
         "Constant table: constant 0 has no name inside the table"},
        {"a type past the end", changed(table + infos + 12, 0x7fffffff, 4), "Bones's type lies outside the table"},
        {"registers past the program's", changed(table + infos + 6, 250, 2),
         "Constant table: Bones's registers 250 to 441 lie outside the program's"},
        {"an unknown register set", changed(table + infos + 4, 9, 2), "Bones is in register set 9, which no program has"},
        {"a vector of five", changed(table + firstType + 6, 5, 2), "Bones has 1 rows and 5 columns"},
        {"an unknown class", changed(table + firstType, 11, 2), "Bones is of class 11, which no constant has"},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    // A program without a table has no constants.
    const uint32_t bare[2] = {0xfffe0300u, 0x0000ffffu};
    // Here Read has to return normally, since an exception would fail the test. The size is passed
    // in bytes, 8 for the two tokens.
    EXPECT_TRUE(D3D9ConstantTable::Read(bare, sizeof bare).Constants().empty());
}
