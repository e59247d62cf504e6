/*
 * Writes small zip archives into a temporary folder and reads them back through ZipArchive. One
 * test checks that content survives storing and deflating. The other takes one good archive,
 * patches header or data bytes in copies of it, and compares the message of each exception with
 * the exact text expected. The patches find their places by searching for header signatures and
 * entry names, so they depend on the order in which the entries were written.
 */
#include "torvu/archive/ZipArchive.h"
#include "halvex/utils/UtilsException.h"
#include "tests/TestFiles.h"

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <string>

using Halvex::Exception;
using TestFiles::Bytes;
using Torvu::ZipArchive;

namespace {

struct ZipEntry {
    const char* name;
    std::string bytes;
    int method;  // 0 stored, Z_DEFLATED
};

// The ASSERT macros need a void function and only leave this one, so after a failure here the
// calling test still runs on.
void MakeZip(const std::string& path, std::initializer_list<ZipEntry> entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.name, &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.bytes.data(), (unsigned)e.bytes.size()), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Position of the first byte of text inside the file's bytes.
size_t Find(const Bytes& bytes, const std::string& text, size_t from = 0)
{
    std::string all(bytes.begin(), bytes.end());
    return all.find(text, from);
}

std::string ReadAll(ZipArchive& zip, const char* name)
{
    Halvex::Utils::InputStream* stream = zip.Open(name);
    std::string bytes(stream->GetSize(), '\0');
    stream->Read(&bytes[0], 1, stream->GetSize());
    stream->Release();
    return bytes;
}

// Construction and reading share one try block, so a missing archive and a bad entry both come
// back as a message. The fixed text at the end makes a case that throws nothing fail its
// comparison visibly.
std::string OpenError(const std::string& path, const char* name)
{
    try {
        ZipArchive zip(path.c_str());
        ReadAll(zip, name);
    } catch (const Exception& e) {
        return e.GetMessage();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(ZipArchive, ReadsStoredAndDeflatedEntries)
{
    TestFiles::TempDir dir;
    const std::string text(5000, 'z');
    MakeZip(dir.File("a.zip"), {{"Shaders/A.cg", "float4 main();", 0}, {"big.txt", text, Z_DEFLATED}});
    ZipArchive zip(dir.File("a.zip").c_str());
    EXPECT_EQ(ReadAll(zip, "Shaders/A.cg"), "float4 main();");
    // The same entry asked for in other letter case: lookup must ignore case.
    EXPECT_EQ(ReadAll(zip, "shaders/a.CG"), "float4 main();");
    EXPECT_EQ(ReadAll(zip, "big.txt"), text);
}

TEST(ZipArchive, FailuresNameTheEntry)
{
    TestFiles::TempDir dir;
    const std::string stored = "stored entry bytes";
    const std::string deflated(4000, 'q');
    MakeZip(dir.File("good.zip"), {{"stored.txt", stored, 0}, {"deflated.txt", deflated, Z_DEFLATED}});
    const Bytes good = TestFiles::Read(dir.File("good.zip"));

    // An unknown compression method in both headers: the entry cannot be opened.
    Bytes badMethod = good;
    // The first signature of each kind belongs to stored.txt, because it was written first.
    size_t local = Find(good, "PK\x03\x04");
    size_t central = Find(good, "PK\x01\x02");
    // The method is a two-byte little-endian field at offset 8 of a local header and 10 of a
    // central one; changing its low byte is enough.
    badMethod[local + 8] = badMethod[central + 10] = 99;
    TestFiles::Write(dir.File("method.zip"), badMethod);

    // Broken deflate data: the read falls short.
    Bytes badData = good;
    // The name's first occurrence is in the local header, and the packed data follows it. 0xFF
    // sets the three lowest bits, which announce the reserved block type 3, so inflate rejects the
    // first block.
    size_t deflatedData = Find(good, "deflated.txt") + std::strlen("deflated.txt");
    badData[deflatedData] = 0xFF;
    TestFiles::Write(dir.File("data.zip"), badData);

    // A changed stored byte reads in full, and the CRC check on closing fails.
    Bytes badCrc = good;
    badCrc[Find(good, stored)] ^= 1;
    TestFiles::Write(dir.File("crc.zip"), badCrc);

    // Sizes no entry could have, in both headers: refused before a buffer is made for them.
    Bytes badSize = good;
    const size_t deflatedCentral = Find(good, "PK\x01\x02", central + 1);
    // The unpacked size is at offset 22 locally and 24 centrally, lowest byte first. Setting its
    // third byte to 0x40 adds 4,194,304, so the 18-byte stored entry claims 4,194,322.
    for (size_t field : {local + 22, central + 24, deflatedCentral + 24, Find(good, "PK\x03\x04", local + 1) + 22}) {
        badSize[field + 2] = 0x40;  // 4 MB and more
    }
    TestFiles::Write(dir.File("size.zip"), badSize);
    // Packed bytes that claim more than the whole archive, and a gigabyte unpacked.
    Bytes badPacked = good;
    const size_t deflatedLocal = Find(good, "PK\x03\x04", local + 1);
    // Offsets 18 and 20 hold the packed size. About 1 GB from 4 MB is a ratio near 256 to 1, which
    // deflate can reach, so only comparing the packed size with the archive's own size exposes
    // this entry.
    for (size_t field : {deflatedLocal + 18, deflatedCentral + 20}) {
        badPacked[field + 2] = 0x40;
    }
    for (size_t field : {deflatedLocal + 22, deflatedCentral + 24}) {
        badPacked[field + 3] = 0x40;
    }
    TestFiles::Write(dir.File("packed.zip"), badPacked);

    struct {
        const char* file;
        const char* entry;
        const char* message;
    } cases[] = {
        {"good.zip", "missing.txt", "Couldn't locate file in zip-archive: missing.txt"},
        {"method.zip", "stored.txt", "Couldn't open file in zip-archive: stored.txt"},
        {"data.zip", "deflated.txt", "Couldn't read in from zip-archive: deflated.txt"},
        {"crc.zip", "stored.txt", "Couldn't close file in zip-archive: stored.txt"},
        {"size.zip", "stored.txt", "Damaged entry in zip-archive (impossible size): stored.txt"},
        {"size.zip", "deflated.txt", "Damaged entry in zip-archive (impossible size): deflated.txt"},
        {"packed.zip", "deflated.txt", "Damaged entry in zip-archive (impossible size): deflated.txt"},
    };
    for (auto c : cases) {
        EXPECT_EQ(OpenError(dir.File(c.file), c.entry), c.message) << c.file;
    }
    EXPECT_EQ(OpenError(dir.File("none.zip"), "x"), "Couldn't open zip-archive: " + dir.File("none.zip"));
}
