/*
 * Builds a RAR 2.0 archive in memory and writes it to disk. Added entries are only queued; Build
 * then emits a marker, a main header and, for each entry, a file header followed by its data,
 * padded and encrypted when a password is set. Headers start with two blank CRC bytes, which
 * FinishHeader fills and which must therefore wait until all other fields are in.
 */
#include "RarWriter.h"

#include "RarCipher.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace Tools {

namespace {

const unsigned char rarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const unsigned char uniqueMarker[7] = {'U', 'n', 'i', 'q', 'u', 'E', '!'};

const unsigned char typeMain = 0x73;
const unsigned char typeFile = 0x74;
const uint16_t flagSolidArchive = 0x08;
const uint16_t flagEncrypted = 0x04;
const uint16_t flagContinueSolid = 0x10;
// Dictionary bits of a file header: 1 MiB, the largest RAR 2.0 window.
const uint16_t flagWindow1M = 0x80;
const uint16_t flagHasData = 0x8000;
const unsigned char hostWin32 = 2;
const unsigned char unpackVersion = 20;
const unsigned char methodStore = 0x30;
const uint32_t attributeArchive = 0x20;
// A fixed time stamp (2026-01-01 00:00, DOS format) keeps archives reproducible.
const uint32_t dosTime = ((2026 - 1980) << 25) | (1 << 21) | (1 << 16);

void Put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Crc32(const unsigned char* data, size_t size)
{
    // Each piece continues the CRC of the one before, starting from zlib's initial value; empty
    // input skips the loop and gives 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as uInt; large inputs go in pieces.
    while (size > 0) {
        uInt piece = size > 0x40000000 ? 0x40000000 : (uInt)size;
        crc = crc32(crc, data, piece);
        data += piece;
        size -= piece;
    }
    return (uint32_t)crc;
}

// A header's CRC is the low 16 bits of the CRC-32 of everything after the CRC field.
void FinishHeader(std::vector<unsigned char>& header)
{
    uint32_t crc = Crc32(header.data() + 2, header.size() - 2);
    header[0] = crc & 0xFF;
    header[1] = (crc >> 8) & 0xFF;
}

std::string StoredName(std::string name)
{
    for (char& c : name) {
        if (c == '/') {
            c = '\\';
        }
    }
    return name;
}

} // namespace

void RarWriter::Add(const std::string& name, const std::vector<unsigned char>& bytes)
{
    entries.push_back(Entry{StoredName(name), bytes, {}, methodStore, false});
}

void RarWriter::AddPacked(const std::string& name, const std::vector<unsigned char>& packed,
                          const std::vector<unsigned char>& original, int method, bool continueSolid)
{
    // If method is the store method, Build writes original and ignores packed.
    entries.push_back(Entry{StoredName(name), original, packed, method, continueSolid});
}

std::vector<unsigned char> RarWriter::Build(const Options& options) const
{
    std::vector<unsigned char> out(options.uniqueMarker ? uniqueMarker : rarMarker,
                                   (options.uniqueMarker ? uniqueMarker : rarMarker) + 7);

    // The fields add up to the 13 written below: CRC 2, type 1, flags 2, size 2, reserved 2 + 4.
    std::vector<unsigned char> main = {0, 0, typeMain};
    Put16(main, options.solid ? flagSolidArchive : 0);
    Put16(main, 13);  // header size
    Put16(main, 0);   // reserved
    Put32(main, 0);   // reserved
    FinishHeader(main);
    out.insert(out.end(), main.begin(), main.end());

    const bool encrypt = !options.password.empty();
    for (const Entry& entry : entries) {
        // Both limits keep header fields from overflowing: 32 plus the name length must fit 16
        // bits, and a stored size may still grow by up to 15 bytes of padding within 32 bits.
        if (entry.name.size() > 0xFFFF - 32 || entry.bytes.size() > 0xFFFFFFFFu - 15) {
            throw std::runtime_error("entry too large for a RAR 2.0 archive: " + entry.name);
        }
        const bool stored = entry.method == methodStore;
        // A copy, since it is padded and encrypted in place while the entry must stay intact for
        // another Build.
        std::vector<unsigned char> data = stored ? entry.bytes : entry.packed;
        if (encrypt) {
            // The cipher works on whole 16-byte blocks; the padding is stored too.
            data.resize((data.size() + 15) & ~size_t(15), 0);
            // EncryptRar20 skips a tail shorter than a block, so the padding has to come first: 17
            // bytes become 32, and 16 stay 16.
            EncryptRar20(options.password.c_str(), data.data(), data.size());
        }
        std::vector<unsigned char> header = {0, 0, typeFile};
        Put16(header, flagHasData | (encrypt ? flagEncrypted : 0) | (stored ? 0 : flagWindow1M) |
                          (entry.continueSolid ? flagContinueSolid : 0));
        // 32 is the length of the fixed fields, from the CRC through the attributes; the name
        // follows them.
        Put16(header, uint32_t(32 + entry.name.size()));
        Put32(header, uint32_t(data.size()));
        // The original size, without padding: a stored 5-byte entry, once encrypted, has 16 in the
        // field before and 5 here.
        Put32(header, uint32_t(entry.bytes.size()));
        header.push_back(hostWin32);
        Put32(header, Crc32(entry.bytes.data(), entry.bytes.size()));
        Put32(header, dosTime);
        header.push_back(unpackVersion);
        header.push_back((unsigned char)entry.method);
        Put16(header, uint32_t(entry.name.size()));
        Put32(header, attributeArchive);
        header.insert(header.end(), entry.name.begin(), entry.name.end());
        FinishHeader(header);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

void RarWriter::Write(const std::string& path, const Options& options) const
{
    // Built before the file is opened, so an entry that is too large throws without touching path.
    std::vector<unsigned char> bytes = Build(options);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw std::runtime_error("cannot create " + path);
    }
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes buffered bytes, so its failure counts as a failed write too.
    bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed) {
        std::remove(path.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace Tools
