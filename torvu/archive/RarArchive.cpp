#include "RarArchive.h"

#include "MemoryFile.h"
#include "RarDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace Torvu {

using Halvex::Utils::InputStream;
using Halvex::Utils::String;

namespace {

// A fresh buffer of several megabytes costs a page fault every 4 KiB as it is
// first written; asking for huge pages makes that one fault every 2 MiB.
void PreferLargePages(void* buffer, size_t size)
{
#ifdef __linux__
    const uintptr_t huge = uintptr_t(1) << 21;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(huge - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
#else
    (void)buffer;
    (void)size;
#endif
}

const unsigned char rarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const unsigned char uniqueMarker[7] = {'U', 'n', 'i', 'q', 'u', 'E', '!'};

const int mainHeaderSize = 13;
const int fileHeaderSize = 32;     // the fixed part, before the name
const int maxKeptNameLength = 259;

const int storeMethod = 0x30;
// The most a packed byte of RAR 1.5 or 2.0 can decode to: a one-bit code
// repeats the last match, at most 259 bytes, so a byte of codes gives about
// 2,100; twice that leaves room and still refuses sizes no entry could hold.
const uint64_t maxPackRatio = 4096;
const unsigned typeFile = 0x74;
const unsigned typeSubBlock = 0x77;

const unsigned flagSolidArchive = 0x08;
const unsigned flagEncrypted = 0x04;
const unsigned flagContinueSolid = 0x10;
const unsigned flagDirectoryMask = 0xE0;
const unsigned flagHasData = 0x8000;

uint16_t Get16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24)); }

// Both names are compared upper-cased with every slash turned into '_'.
String NormaliseName(const String& name)
{
    String upper = name.ToUpper();
    char* bytes = upper.ToCharArray();
    for (int i = 0; i < upper.Length(); ++i) {
        if (bytes[i] == '\\' || bytes[i] == '/') {
            bytes[i] = '_';
        }
    }
    String result(bytes, upper.Length());
    delete[] bytes;
    return result;
}

// Reads exactly count bytes at offset, or reports failure.
bool ReadAt(FILE* file, int64_t offset, void* destination, size_t count)
{
    if (fseeko(file, (off_t)offset, SEEK_SET) != 0) {
        return false;
    }
    return std::fread(destination, 1, count, file) == count;
}

// Walks an archive's blocks from one file header to the next, checking every
// size against the file before it is used.
class BlockWalker {
public:
    explicit BlockWalker(const String& archivePath) : holder(std::fopen(archivePath.CStr(), "rb"), std::fclose), file(holder.get()) {}

    bool IsOpen() const { return file != nullptr; }

    // Checks the marker and the main header. False for anything that is not an archive.
    bool Begin()
    {
        if (!file || fseeko(file, 0, SEEK_END) != 0 || (fileSize = ftello(file)) < 0) {
            return false;
        }
        unsigned char marker[7];
        if (!ReadAt(file, 0, marker, sizeof marker)) {
            return false;
        }
        if (std::memcmp(marker, rarMarker, 7) != 0 && std::memcmp(marker, uniqueMarker, 7) != 0) {
            return false;
        }
        // The main header's own size tells where the first block starts: an
        // archive comment makes it longer than the usual 13 bytes.
        unsigned char header[mainHeaderSize];
        if (!ReadAt(file, 7, header, mainHeaderSize)) {
            return false;
        }
        solid = (Get16(header + 3) & flagSolidArchive) != 0;
        const int mainSize = Get16(header + 5);
        if (mainSize < 7) {
            return false;
        }
        blockStart = 7 + mainSize;
        return true;
    }

    // Moves to the next file header. False at the end of the file or at
    // anything that stops the walk (a sub-block, a broken size).
    bool NextFile(RarArchive::Entry& entry)
    {
        for (;;) {
            unsigned char header[fileHeaderSize];
            if (blockStart + 7 > fileSize || !ReadAt(file, blockStart, header, 7)) {
                return false;
            }
            const unsigned type = header[2];
            const unsigned flags = Get16(header + 3);
            const int headerSize = Get16(header + 5);
            if (headerSize < 7 || type == typeSubBlock) {
                return false;
            }
            int64_t dataSize = 0;
            if (type == typeFile) {
                if (headerSize < fileHeaderSize || !ReadAt(file, blockStart, header, fileHeaderSize)) {
                    return false;
                }
                dataSize = Get32(header + 7);
            } else if (flags & flagHasData) {
                unsigned char size[4];
                if (headerSize < 11 || !ReadAt(file, blockStart + 7, size, 4)) {
                    return false;
                }
                dataSize = Get32(size);
            }
            const int64_t here = blockStart;
            const int64_t nextBlock = blockStart + headerSize + dataSize;
            if (nextBlock <= blockStart) {
                return false;
            }
            blockStart = nextBlock;
            if (type != typeFile) {
                continue;
            }

            entry.flags = flags;
            entry.packedSize = Get32(header + 7);
            entry.unpackedSize = Get32(header + 11);
            entry.crc = Get32(header + 16);
            entry.unpackVersion = header[24];
            entry.method = header[25];
            int nameSize = Get16(header + 26);
            if (nameSize > headerSize - fileHeaderSize) {
                return false;
            }
            if (nameSize > maxKeptNameLength) {
                nameSize = maxKeptNameLength;
            }
            char name[maxKeptNameLength];
            if (!ReadAt(file, here + fileHeaderSize, name, nameSize)) {
                return false;
            }
            entry.name = String(name, nameSize);
            dataOffset = here + headerSize;
            dataComplete = nextBlock <= fileSize;
            return true;
        }
    }

    // Reads the packed data of the entry NextFile returned, into a new[] buffer.
    unsigned char* ReadData(const RarArchive::Entry& entry)
    {
        if (!dataComplete) {
            return nullptr;
        }
        std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[entry.packedSize ? entry.packedSize : 1]);
        if (packed) {
            PreferLargePages(packed.get(), entry.packedSize);
        }
        if (!packed || !ReadAt(file, dataOffset, packed.get(), entry.packedSize)) {
            return nullptr;
        }
        return packed.release();
    }

    bool IsSolid() const { return solid; }

private:
    const std::unique_ptr<FILE, int (*)(FILE*)> holder;
    FILE* file;
    int64_t fileSize = 0;
    int64_t blockStart = 0;
    int64_t dataOffset = 0;
    bool dataComplete = false;
    bool solid = false;
};

// Extracts the wanted entry into a new[] buffer. Returns false on any
// failure, with why in `why`.
bool Extract(const String& archivePath, const String& wantedName, const String& password,
             unsigned char** result, uint32_t* resultSize, String* why)
{
    BlockWalker walker(archivePath);
    if (!walker.Begin()) {
        *why = walker.IsOpen() ? archivePath + " is not a RAR archive, or is damaged"
                               : String("cannot open the archive ") + archivePath;
        return false;
    }
    const String wanted = NormaliseName(wantedName);
    const bool hasPassword = password.Length() > 0;
    RarDecoder decoder;
    RarArchive::Entry entry;
    while (walker.NextFile(entry)) {
        const bool matches = NormaliseName(entry.name) == wanted;
        const bool isDirectory = (entry.flags & flagDirectoryMask) == flagDirectoryMask;
        if (!matches && !(walker.IsSolid() && !isDirectory)) {
            continue;
        }
        if (entry.unpackVersion < 13 || entry.unpackVersion > 20) {
            *why = String("entry ") + entry.name + " is packed by a RAR version other than 1.3 to 2.0";
            return false;
        }
        // A stream's size is a signed 32-bit count, a stored entry holds at
        // least its bytes and a packed one at most maxPackRatio bytes a packed
        // byte: check all three before anything is allocated.
        if (entry.unpackedSize > 0x7FFFFFFF ||
            (entry.method == storeMethod && entry.packedSize < entry.unpackedSize) ||
            (entry.method != storeMethod && entry.unpackedSize / maxPackRatio > entry.packedSize)) {
            *why = String("entry ") + entry.name + " is damaged (impossible sizes)";
            return false;
        }
        std::unique_ptr<unsigned char[]> packed(walker.ReadData(entry));
        if (!packed) {
            *why = String("entry ") + entry.name + " is cut short, or too large to hold";
            return false;
        }
        const bool decrypt = hasPassword && (entry.flags & flagEncrypted) && entry.unpackVersion >= 20;
        const char* key = decrypt ? password.CStr() : nullptr;
        const bool continueSolid = (entry.flags & flagContinueSolid) != 0;

        if (!matches) {
            // An earlier entry of a solid archive: decoded only for the decoder's state.
            if (!decoder.Decode(packed.get(), entry.packedSize, entry.unpackVersion, entry.method,
                                continueSolid, key, nullptr, entry.unpackedSize)) {
                *why = String("entry ") + entry.name + ", before " + wantedName + " in the solid archive, is damaged";
                return false;
            }
            continue;
        }
        if (entry.method == storeMethod) {
            // A stored entry is its own result: decrypted where it was read,
            // checked step by step while the bytes are still in the cache.
            if (decrypt && !decoder.BeginStored(key)) {
                *why = String("entry ") + entry.name + " cannot be decrypted";
                return false;
            }
            const size_t step = 1 << 16;  // a whole number of cipher blocks
            uLong crc = crc32(0L, Z_NULL, 0);
            for (size_t done = 0; done < entry.unpackedSize; done += step) {
                const size_t length = std::min<size_t>(step, entry.unpackedSize - done);
                if (decrypt) {
                    // The cipher runs on whole blocks; the padding after the data is the entry's own.
                    const size_t padded = std::min<size_t>(step, entry.packedSize - done);
                    decoder.DecryptStored(packed.get() + done, padded);
                }
                crc = crc32(crc, packed.get() + done, uInt(length));
            }
            if ((uint32_t)crc != entry.crc) {
                *why = String("entry ") + entry.name + " is damaged, or the password is wrong";
                return false;
            }
            *resultSize = entry.unpackedSize;
            *result = packed.release();
            return true;
        }
        std::unique_ptr<unsigned char[]> output(new (std::nothrow) unsigned char[entry.unpackedSize ? entry.unpackedSize : 1]);
        if (!output) {
            *why = String("not enough memory for entry ") + entry.name;
            return false;
        }
        if (!decoder.Decode(packed.get(), entry.packedSize, entry.unpackVersion, entry.method, continueSolid, key,
                            output.get(), entry.unpackedSize)) {
            *why = String("entry ") + entry.name + " is damaged, or the password is wrong";
            return false;
        }
        // A wrong password shows here, as damaged data does.
        uLong crc = crc32(crc32(0L, Z_NULL, 0), output.get(), entry.unpackedSize);
        if ((uint32_t)crc != entry.crc) {
            *why = String("entry ") + entry.name + " is damaged, or the password is wrong";
            return false;
        }
        *resultSize = entry.unpackedSize;
        *result = output.release();
        return true;
    }
    *why = String("no entry ") + wantedName + " in the archive " + archivePath;
    return false;
}

} // namespace

RarArchive::RarArchive(String archivePath, String password) : archivePath(archivePath), password(password) {}

RarArchive::~RarArchive() {}

bool RarArchive::List(Halvex::Utils::Array<Entry>& entries)
{
    BlockWalker walker(archivePath);
    if (!walker.Begin()) {
        return false;
    }
    Entry entry;
    while (walker.NextFile(entry)) {
        entries.Add(entry);
    }
    return true;
}

InputStream* RarArchive::Open(String name)
{
    unsigned char* buffer = nullptr;
    uint32_t size = 0;
    String why;
    if (!Extract(archivePath, name, password, &buffer, &size, &why)) {
        return MemoryFile::Failed(why);
    }
    return new MemoryFile((int)size, reinterpret_cast<char*>(buffer));
}

} // namespace Torvu
