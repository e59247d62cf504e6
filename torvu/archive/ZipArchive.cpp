#include "ZipArchive.h"

#include "MemoryFile.h"
#include "halvex/utils/UtilsException.h"

#include <unzip.h>

#include <filesystem>
#include <new>
#include <system_error>

namespace Torvu {

using Halvex::Utils::InputStream;
using Halvex::Utils::String;
using Halvex::Utils::UtilsException;

namespace {

// Entry names match without regard to case, as they do in the RAR archive.
const int caseInsensitive = 2;
const uLong storedMethod = 0;
const ZPOS64_T maxDeflateRatio = 1032;

} // namespace

ZipArchive::ZipArchive(String archivePath) : handle(unzOpen64(archivePath.CStr())), archiveSize(0)
{
    if (!handle) {
        throw UtilsException(String("Couldn't open zip-archive: ") + archivePath);
    }
    std::error_code failed;
    archiveSize = std::filesystem::file_size(archivePath.CStr(), failed);
    if (failed) {
        unzClose(handle);
        throw UtilsException(String("Couldn't open zip-archive: ") + archivePath);
    }
}

ZipArchive::~ZipArchive()
{
    unzCloseCurrentFile(handle);
    unzClose(handle);
}

InputStream* ZipArchive::Open(String name)
{
    if (unzLocateFile(handle, name.CStr(), caseInsensitive) != UNZ_OK) {
        throw UtilsException(String("Couldn't locate file in zip-archive: ") + name);
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(handle) != UNZ_OK) {
        throw UtilsException(String("Couldn't open file in zip-archive: ") + name);
    }
    // Sizes no entry could have are refused before the allocation: an entry's
    // packed bytes lie in the archive, a stored entry holds its bytes, and
    // deflate makes at most 258 bytes of two bits.
    if (info.compressed_size > archiveSize ||
        (info.compression_method == storedMethod && info.uncompressed_size > info.compressed_size) ||
        info.uncompressed_size / maxDeflateRatio > info.compressed_size) {
        unzCloseCurrentFile(handle);
        throw UtilsException(String("Damaged entry in zip-archive (impossible size): ") + name);
    }
    // A stream's size is a signed 32-bit count.
    char* buffer = info.uncompressed_size <= 0x7FFFFFFF
                       ? new (std::nothrow) char[info.uncompressed_size ? info.uncompressed_size : 1]
                       : nullptr;
    int size = (int)info.uncompressed_size;
    int read = buffer ? unzReadCurrentFile(handle, buffer, (unsigned)size) : -1;
    if (read != size) {
        delete[] buffer;
        unzCloseCurrentFile(handle);
        throw UtilsException(String("Couldn't read in from zip-archive: ") + name);
    }
    if (unzCloseCurrentFile(handle) != UNZ_OK) {
        delete[] buffer;
        throw UtilsException(String("Couldn't close file in zip-archive: ") + name);
    }
    return new MemoryFile(size, buffer);
}

} // namespace Torvu
