// tv3: packs the show's data archive and inspects archives with the reader
// the show itself uses.
//
//   tv3 pack [--password P] [--unique-marker] ARCHIVE FILE_OR_FOLDER...
//   tv3 list ARCHIVE
//   tv3 cat [--password P] ARCHIVE NAME

#include "torvu/archive/MemoryFile.h"
#include "torvu/archive/RarArchive.h"
#include "tools/archive/RarWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns 2 for a wrong command line, so a calling script can tell it from a command that ran and
// failed, which gives 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: tv3 pack [--password P] [--unique-marker] ARCHIVE FILE_OR_FOLDER...\n"
                 "       tv3 list ARCHIVE\n"
                 "       tv3 cat [--password P] ARCHIVE NAME\n");
    return 2;
}

std::vector<unsigned char> ReadWholeFile(const fs::path& path)
{
    // Binary mode keeps the bytes unchanged on platforms whose text mode translates line endings.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file named on the command line keeps its relative path; files found in a
// folder are named relative to that folder.
void AddPath(Tools::RarWriter& writer, const fs::path& path)
{
    if (fs::is_directory(path)) {
        std::vector<fs::path> files;
        for (const auto& item : fs::recursive_directory_iterator(path)) {
            // Only regular files are collected, so an empty folder leaves no entry in the archive.
            if (item.is_regular_file()) {
                files.push_back(item.path());
            }
        }
        // Sorted, so the same folder always packs to the same bytes.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // Packing the folder data stores data/tex/a.png as tex/a.png, with forward slashes on
            // every platform. The folder's own name is lost, so files at the same relative place
            // in two folders reach the writer under one name.
            writer.Add(fs::relative(file, path).generic_string(), ReadWholeFile(file));
        }
    } else if (fs::is_regular_file(path)) {
        // An absolute /data/a.txt is stored as a.txt. A relative path is only normalised:
        // ./x/../a.txt becomes a.txt, but a leading .. stays in the stored name.
        fs::path name = path.is_absolute() ? path.filename() : path.lexically_normal();
        writer.Add(name.generic_string(), ReadWholeFile(path));
    } else {
        throw std::runtime_error("no such file or folder: " + path.string());
    }
}

int Pack(int argc, char** argv)
{
    Tools::RarWriter::Options options;
    int i = 0;
    // Options end at the first argument without a leading dash, so they must come before the
    // archive name. --password takes the next argument whatever it looks like; as the last
    // argument it has no value and ends in the usage text.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (!std::strcmp(argv[i], "--password") && i + 1 < argc) {
            options.password = argv[++i];
        } else if (!std::strcmp(argv[i], "--unique-marker")) {
            options.uniqueMarker = true;
        } else {
            return Usage();
        }
    }
    // The archive name and at least one input must be left over.
    if (argc - i < 2) {
        return Usage();
    }
    const std::string archive = argv[i++];
    Tools::RarWriter writer;
    for (; i < argc; ++i) {
        // All input is read into the writer before Write is called, so a missing file throws
        // before the archive is written.
        AddPath(writer, argv[i]);
    }
    writer.Write(archive, options);
    return 0;
}

int List(int argc, char** argv)
{
    if (argc != 1) {
        return Usage();
    }
    Torvu::RarArchive archive(argv[0], "");
    Halvex::Utils::Array<Torvu::RarArchive::Entry> entries;
    if (!archive.List(entries)) {
        std::fprintf(stderr, "tv3: %s is not a RAR archive\n", argv[0]);
        return 1;
    }
    std::printf("%10s %10s %3s %6s %-5s %s\n", "unpacked", "packed", "ver", "method", "flags", "name");
    for (int e = 0; e < entries.Count(); ++e) {
        const Torvu::RarArchive::Entry& entry = entries[e];
        // Flag bits 0x04 and 0x10 print as E and S, with a dash for a clear bit: 0x14 gives ES,
        // 0x04 gives E-.
        std::printf("%10u %10u %3d %#6x %c%c    %s\n", entry.unpackedSize, entry.packedSize, entry.unpackVersion,
                    entry.method, (entry.flags & 0x04) ? 'E' : '-', (entry.flags & 0x10) ? 'S' : '-',
                    entry.name.CStr());
    }
    return 0;
}

int Cat(int argc, char** argv)
{
    std::string password;
    int i = 0;
    if (i < argc && !std::strcmp(argv[i], "--password")) {
        if (i + 1 >= argc) {
            return Usage();
        }
        password = argv[i + 1];
        i += 2;
    }
    if (argc - i != 2) {
        return Usage();
    }
    Torvu::RarArchive archive(argv[i], password.c_str());
    // The archive's streams hold the whole entry: written out as it lies, no copy.
    Halvex::Utils::InputStream* stream = archive.Open(argv[i + 1]);
    const size_t size = size_t(stream->GetSize());
    // The cast is unchecked: it relies on Open handing out a MemoryFile. The pointer belongs to
    // the stream, so the bytes must be written before Release.
    const char* data = static_cast<Torvu::MemoryFile*>(stream)->GetData();
    const bool written = size > 0 && std::fwrite(data, 1, size, stdout) == size;
    stream->Release();
    // Zero size is the one sign of failure looked at here, and size is a copy that outlives the
    // stream.
    if (size == 0) {
        std::fprintf(stderr, "tv3: %s: no such entry, or it cannot be extracted\n", argv[i + 1]);
        return 1;
    }
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Usage();
    }
    try {
        const std::string command = argv[1];
        if (command == "pack") {
            // Program name and command are cut off, so each command counts its own arguments from
            // 0.
            return Pack(argc - 2, argv + 2);
        }
        if (command == "list") {
            return List(argc - 2, argv + 2);
        }
        if (command == "cat") {
            return Cat(argc - 2, argv + 2);
        }
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tv3: %s\n", e.what());
        return 1;
    }
}
