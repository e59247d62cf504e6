#include "torvu/archive/RarArchive.h"
#include "tests/TestFiles.h"
#include "tools/archive/RarWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using TestFiles::Bytes;
using TestFiles::FromText;
using Tools::RarWriter;
using Torvu::RarArchive;

namespace {

// Packs bytes as a RAR 2.0 compressed stream that uses literals only: every
// literal gets an 8-bit code (so a byte's code is the byte itself) and all
// match codes are left out. Without tables the stream continues a solid
// archive's previous entry, whose tables the decoder must have kept.
Bytes PackLiterals(const Bytes& bytes, bool withTables)
{
    Bytes out;
    uint32_t acc = 0;
    int held = 0;
    auto put = [&](uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; --b) {
            acc = (acc << 1) | ((value >> b) & 1);
            if (++held == 8) {
                out.push_back((unsigned char)acc);
                acc = 0;
                held = 0;
            }
        }
    };
    if (withTables) {
        put(0, 2);  // no audio block; forget the previous tables
        // The code-length code: symbols 8 ("length 8") and 18 ("a run of zeros") get one bit each.
        for (int i = 0; i < 19; ++i) {
            put(i == 8 || i == 18 ? 1 : 0, 4);
        }
        for (int i = 0; i < 256; ++i) {
            put(0, 1);  // literal i: length 8
        }
        const int remaining = 298 + 48 + 28 - 256;
        put(1, 1);  // zeros for every other length
        put(remaining - 11, 7);
    }
    for (unsigned char b : bytes) {
        put(b, 8);
    }
    if (held) {
        put(0, 8 - held);
    }
    return out;
}

Bytes Text(const std::string& s) { return FromText(s); }

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

void Put16(Bytes& bytes, size_t at, uint16_t v)
{
    bytes[at] = v & 0xFF;
    bytes[at + 1] = v >> 8;
}

class RarArchiveTest : public ::testing::Test {
protected:
    // Writes the archive and opens name through a RarArchive; the entry's
    // bytes, or "<empty>" for an empty stream.
    std::string Open(const Bytes& archive, const std::string& name, const std::string& password = "")
    {
        TestFiles::Write(path, archive);
        return OpenFile(path, name, password);
    }

    static std::string OpenFile(const std::string& file, const std::string& name, const std::string& password)
    {
        RarArchive rar(file.c_str(), password.c_str());
        Halvex::Utils::InputStream* stream = rar.Open(name.c_str());
        std::string bytes(stream->GetSize(), '\0');
        stream->Read(&bytes[0], 1, stream->GetSize());
        int size = stream->GetSize();
        stream->Release();
        return size ? bytes : "<empty>";
    }

    TestFiles::TempDir dir;
    std::string path = dir.File("a.tv3");
};

// Offsets inside an archive that RarWriter wrote.
const size_t firstBlock = 7 + 13;
const size_t versionField = 24;

} // namespace

TEST_F(RarArchiveTest, NamesMatchIgnoringCaseAndSlashKind)
{
    RarWriter w;
    w.Add("shaders\\a.cg", Text("first"));
    w.Add("SHADERS_A.CG", Text("second"));
    w.Add("Data/demo.xml", Text("<demo/>"));
    Bytes archive = w.Build({});
    struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Shaders/A.cg", "first"},
        {"shaders_a.cg", "first"},
        {"SHADERS\\A.CG", "first"},
        {"data\\DEMO.xml", "<demo/>"},
        {"data_demo.xml", "<demo/>"},
        {"demo.xml", "<empty>"},
        {"", "<empty>"},
    };
    for (auto c : cases) {
        EXPECT_EQ(Open(archive, c.name), c.expected) << c.name;
    }
}

TEST_F(RarArchiveTest, MarkersAndPasswords)
{
    RarWriter w;
    w.Add("demo.xml", Text("<demo title=\"x\"/>"));
    w.Add("empty.txt", {});
    struct {
        bool unique;
        const char* packPassword;
        const char* openPassword;
        const char* expected;
    } cases[] = {
        {false, "", "", "<demo title=\"x\"/>"},
        {true, "", "", "<demo title=\"x\"/>"},
        {false, "", "mulk", "<demo title=\"x\"/>"},  // a password on a plain entry is not used
        {false, "mulk", "mulk", "<demo title=\"x\"/>"},
        {true, "mulk", "mulk", "<demo title=\"x\"/>"},
        {false, "mulk", "wrong", "<empty>"},
        {false, "mulk", "", "<empty>"},
    };
    for (auto c : cases) {
        RarWriter::Options options;
        options.uniqueMarker = c.unique;
        options.password = c.packPassword;
        EXPECT_EQ(Open(w.Build(options), "demo.xml", c.openPassword), c.expected)
            << c.unique << " " << c.packPassword << " " << c.openPassword;
    }
    // Large stored entries are decrypted in steps: every step must line up
    // with the cipher's blocks and the checksum must cover the whole entry.
    std::string big(3 * 65536 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = char('a' + (i * 7 + i / 251) % 26);
    }
    RarWriter large;
    large.Add("big.bin", Text(big));
    RarWriter::Options locked;
    locked.password = "mulk";
    EXPECT_EQ(Open(large.Build(locked), "big.bin", "mulk"), big);
    EXPECT_EQ(Open(large.Build({}), "big.bin"), big);
    Bytes broken = w.Build({});
    broken[3] = 'X';
    EXPECT_EQ(Open(broken, "demo.xml"), "<empty>");
    EXPECT_EQ(OpenFile(dir.File("absent.tv3"), "demo.xml", ""), "<empty>");
    EXPECT_EQ(OpenFile(dir.path, "demo.xml", ""), "<empty>");  // a folder, not a file
}

// An empty stream in place of an entry says why, so that the loader that
// reads it can say more than that the bytes are not what it wanted.
TEST_F(RarArchiveTest, EmptyStreamsSayWhy)
{
    RarWriter w;
    w.Add("demo.xml", Text("<demo title=\"x\"/>"));
    RarWriter::Options locked;
    locked.password = "mulk";
    Bytes notRar = w.Build({});
    notRar[3] = 'X';
    Bytes newer = w.Build({});
    newer[firstBlock + versionField] = 29;
    Bytes damaged = w.Build({});
    damaged[damaged.size() - 3] ^= 0x20;
    // A packed entry of three bytes that claims a megabyte: no code yields that.
    RarWriter boastful;
    boastful.AddPacked("demo.xml", Bytes(3, 0), Bytes(1 << 20, 'x'), 0x33, false);
    const struct {
        Bytes archive;  // none: no archive file at all
        const char *name, *password, *why;
    } cases[] = {
        {Bytes(), "demo.xml", "", "cannot open the archive "},
        {notRar, "demo.xml", "", " is not a RAR archive, or is damaged"},
        {w.Build({}), "gone.png", "", "no entry gone.png in the archive "},
        {w.Build(locked), "demo.xml", "wrong-secret", "entry demo.xml is damaged, or the password is wrong"},
        {w.Build(locked), "gone.png", "mulk", "no entry gone.png in the archive "},
        {damaged, "demo.xml", "", "entry demo.xml is damaged, or the password is wrong"},
        {newer, "demo.xml", "", "entry demo.xml is packed by a RAR version other than 1.3 to 2.0"},
        {boastful.Build({}), "demo.xml", "", "entry demo.xml is damaged (impossible sizes)"},
        {w.Build({}), "demo.xml", "", ""},
    };
    for (const auto& c : cases) {
        const std::string file = c.archive.empty() ? dir.File("absent.tv3") : path;
        if (!c.archive.empty()) {
            TestFiles::Write(path, c.archive);
        }
        RarArchive rar(file.c_str(), c.password);
        Halvex::Utils::InputStream* stream = rar.Open(c.name);
        const std::string why = stream->GetFailure().CStr();
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(why.empty(), std::string(c.why).empty()) << c.why;
        // Never the password the reader was given.
        if (*c.password) {
            EXPECT_EQ(why.find(c.password), std::string::npos) << why;
        }
        stream->Release();
    }
}

TEST_F(RarArchiveTest, OnlyUnpackVersions13To20AreExtracted)
{
    for (int version : {12, 13, 15, 20, 21, 29}) {
        RarWriter w;
        w.Add("a", Text("payload"));
        Bytes archive = w.Build({});
        archive[firstBlock + versionField] = (unsigned char)version;
        EXPECT_EQ(Open(archive, "a"), version >= 13 && version <= 20 ? "payload" : "<empty>") << version;
    }
}

TEST_F(RarArchiveTest, WalkSkipsOtherBlocksAndStopsAtSubBlocks)
{
    RarWriter w;
    w.Add("a", Text("payload"));
    Bytes plain = w.Build({});

    // A block with a data area in front of the entry: header of 11 bytes, 5 data bytes.
    Bytes other = {0, 0, 0x79, 0x00, 0x80, 11, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5};
    Bytes skipped = plain;
    skipped.insert(skipped.begin() + firstBlock, other.begin(), other.end());
    EXPECT_EQ(Open(skipped, "a"), "payload");

    Bytes sub = other;
    sub[2] = 0x77;
    Bytes stopped = plain;
    stopped.insert(stopped.begin() + firstBlock, sub.begin(), sub.end());
    EXPECT_EQ(Open(stopped, "a"), "<empty>");

    struct {
        uint16_t headerSize;
        const char* expected;
    } sizes[] = {{6, "<empty>"}, {0, "<empty>"}};
    for (auto s : sizes) {
        Bytes bad = skipped;
        Put16(bad, firstBlock + 5, s.headerSize);
        EXPECT_EQ(Open(bad, "a"), s.expected) << s.headerSize;
    }
    // Absurd data sizes end the walk instead of allocating or reading beyond the file.
    Bytes absurd = plain;
    absurd[firstBlock + 7] = absurd[firstBlock + 8] = absurd[firstBlock + 9] = absurd[firstBlock + 10] = 0xFF;
    EXPECT_EQ(Open(absurd, "a"), "<empty>");
    Bytes huge = plain;
    huge[firstBlock + 11] = huge[firstBlock + 12] = huge[firstBlock + 13] = huge[firstBlock + 14] = 0xFF;
    EXPECT_EQ(Open(huge, "a"), "<empty>");
}

TEST_F(RarArchiveTest, CommentsInHeadersDoNotDerailTheWalk)
{
    RarWriter w;
    w.Add("a", Text("one"));
    w.Add("b", Text("two"));
    Bytes archive = w.Build({});

    // An archive comment lengthens the main header.
    const Bytes comment = Text("archive comment!");
    Bytes withArchiveComment = archive;
    Put16(withArchiveComment, 7 + 5, uint16_t(13 + comment.size()));
    withArchiveComment.insert(withArchiveComment.begin() + 7 + 13, comment.begin(), comment.end());
    EXPECT_EQ(Open(withArchiveComment, "b"), "two");

    // A file comment lengthens a file header after its name.
    Bytes withFileComment = archive;
    const size_t nameEnd = firstBlock + 32 + 1;
    Put16(withFileComment, firstBlock + 5, uint16_t(32 + 1 + comment.size()));
    withFileComment.insert(withFileComment.begin() + nameEnd, comment.begin(), comment.end());
    EXPECT_EQ(Open(withFileComment, "a"), "one");
    EXPECT_EQ(Open(withFileComment, "b"), "two");
}

TEST_F(RarArchiveTest, CompressedEntriesGoThroughTheDecoder)
{
    const Bytes first = Text("The quick brown fox jumps over the lazy dog.");
    const Bytes second = Text("Second entry, continuing the solid stream.");
    const Bytes third = Text("A fresh start.");
    const int methodNormal = 0x33;

    RarWriter plain;
    plain.AddPacked("first.txt", PackLiterals(first, true), first, methodNormal, false);
    EXPECT_EQ(Open(plain.Build({}), "first.txt"), Str(first));
    RarWriter::Options encrypted;
    encrypted.password = "mulk";
    EXPECT_EQ(Open(plain.Build(encrypted), "first.txt", "mulk"), Str(first));
    EXPECT_EQ(Open(plain.Build(encrypted), "first.txt", "milk"), "<empty>");

    // The second entry has no tables of its own: it decodes only when the
    // first one went through the decoder before it.
    RarWriter solid;
    solid.AddPacked("first.txt", PackLiterals(first, true), first, methodNormal, false);
    solid.AddPacked("second.txt", PackLiterals(second, false), second, methodNormal, true);
    solid.Add("stored.txt", Text("stored in between"));
    solid.AddPacked("third.txt", PackLiterals(third, true), third, methodNormal, false);
    for (bool withPassword : {false, true}) {
        RarWriter::Options options;
        options.solid = true;
        options.password = withPassword ? "mulk" : "";
        Bytes archive = solid.Build(options);
        EXPECT_EQ(Open(archive, "second.txt", options.password), Str(second));
        EXPECT_EQ(Open(archive, "third.txt", options.password), Str(third));
        EXPECT_EQ(Open(archive, "stored.txt", options.password), "stored in between");
    }

    // Not solid, the same entry has nothing to continue from.
    RarWriter::Options notSolid;
    EXPECT_EQ(Open(solid.Build(notSolid), "second.txt"), "<empty>");

    // In a solid archive every entry in front must be decodable.
    RarWriter::Options solidOptions;
    solidOptions.solid = true;
    Bytes archive = solid.Build(solidOptions);
    archive[firstBlock + versionField] = 29;
    EXPECT_EQ(Open(archive, "third.txt"), "<empty>");
}

TEST_F(RarArchiveTest, ListShowsTheHeaders)
{
    RarWriter w;
    w.Add("Shaders/a.cg", Text("abc"));
    w.Add("b", Text("defg"));
    RarWriter::Options options;
    options.password = "mulk";
    TestFiles::Write(path, w.Build(options));
    RarArchive rar(path.c_str(), "");
    Halvex::Utils::Array<RarArchive::Entry> entries;
    ASSERT_TRUE(rar.List(entries));
    ASSERT_EQ(entries.Count(), 2);
    EXPECT_EQ(entries[0].name, "Shaders\\a.cg");
    EXPECT_EQ(entries[0].unpackedSize, 3u);
    EXPECT_EQ(entries[0].packedSize, 16u);
    EXPECT_EQ(entries[1].flags & 0x04, 0x04u);
    RarArchive missing(dir.File("none").c_str(), "");
    EXPECT_FALSE(missing.List(entries));
}

// Every truncation and every flipped byte of a small archive either yields an
// entry's exact bytes or an empty stream, and never reads out of bounds.
TEST_F(RarArchiveTest, DamagedCopiesNeverCrash)
{
    const Bytes first = Text("compressed entry in a solid archive");
    const Bytes second = Text("continued");
    RarWriter w;
    w.AddPacked("first", PackLiterals(first, true), first, 0x33, false);
    w.Add("stored", Text("stored bytes"));
    w.AddPacked("second", PackLiterals(second, false), second, 0x33, true);
    const struct {
        const char* name;
        std::string bytes;
    } entries[] = {{"first", Str(first)}, {"stored", "stored bytes"}, {"second", Str(second)}};

    for (bool encrypted : {false, true}) {
        RarWriter::Options options;
        options.solid = true;
        options.password = encrypted ? "mulk" : "";
        const Bytes archive = w.Build(options);

        for (size_t length = 0; length < archive.size(); ++length) {
            Bytes cut(archive.begin(), archive.begin() + length);
            TestFiles::Write(path, cut);
            for (auto& e : entries) {
                std::string got = OpenFile(path, e.name, options.password);
                EXPECT_TRUE(got == "<empty>" || got == e.bytes) << "length " << length << " " << e.name;
            }
        }
        for (size_t at = 0; at < archive.size(); ++at) {
            for (unsigned char mask : {0x01, 0x80, 0xFF}) {
                Bytes flipped = archive;
                flipped[at] ^= mask;
                TestFiles::Write(path, flipped);
                for (auto& e : entries) {
                    std::string got = OpenFile(path, e.name, options.password);
                    EXPECT_TRUE(got == "<empty>" || got == e.bytes) << "byte " << at << " " << e.name;
                }
            }
        }
    }
}
