#pragma once

// What the fuzz targets share: each input gets a fresh in-memory file system,
// the test services on the recording device and a proxy with the standard
// loaders, so nothing one input loads is cached for the next. Fatal errors
// come back as a thrown Fatal; every error a reader reports is thrown, and
// a target catches them all: only crashes, sanitizer reports, leaks, hangs
// and runaway memory are findings.

#include "torvu/archive/MemoryFile.h"
#include "torvu/services/FatalError.h"
#include "halvex/assets/Proxy.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/TestServices.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace Fuzz {

struct Fatal {};

// The show's archive folder, read once: finding a name on disk whatever its
// case (a directory scan for each part of it, as the folder file system
// does) took most of each input's time. The names follow that file system's
// rules: either slash, no climbing out, any case.
inline const std::string* FindInArchiveFolder(const std::string& name)
{
    static const std::map<std::string, std::string> folder = [] {
        std::map<std::string, std::string> files;
        const std::filesystem::path root(PARVO_ARCHIVE_FOLDER);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::string key = std::filesystem::relative(entry.path(), root).generic_string();
                std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return (char)std::tolower(c); });
                files[key] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return files;
    }();
    if (name.empty() || name[0] == '/' || name[0] == '\\') {
        return nullptr;
    }
    std::string key, part;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..") {
                return nullptr;
            }
            if (!part.empty() && part != ".") {
                key += (key.empty() ? "" : "/") + part;
            }
            part.clear();
        } else {
            part += (char)std::tolower((unsigned char)name[i]);
        }
    }
    const auto found = folder.find(key);
    return found == folder.end() ? nullptr : &found->second;
}

// The input's files first; any other name is read from the show's archive
// folder (its shaders and descriptions), as the show would find it.
class ArchiveFileSystem : public Testing::MapFileSystem {
public:
    Halvex::Utils::InputStream* Open(Halvex::Utils::String name) override
    {
        if (files.count(name.CStr()) != 0) {
            return MapFileSystem::Open(name);
        }
        const std::string* bytes = FindInArchiveFolder(name.CStr());
        if (!bytes || bytes->empty()) {
            return Torvu::MemoryFile::Failed(Halvex::Utils::String("no file ") + name + " in " + PARVO_ARCHIVE_FOLDER);
        }
        char* copy = new char[bytes->size()];
        std::memcpy(copy, bytes->data(), bytes->size());
        return new Torvu::MemoryFile((int)bytes->size(), copy);
    }
};

[[noreturn]] inline void ThrowFatal(const Halvex::Utils::String&, const Halvex::Utils::String&) { throw Fatal{}; }

class Environment {
public:
    Environment() : files(new ArchiveFileSystem), proxy(files, &services.recordingDevice, nullptr, nullptr)
    {
        previous = Torvu::SetFatalErrorHandler(ThrowFatal);
        services.proxy = &proxy;
    }
    ~Environment()
    {
        Torvu::SetFatalErrorHandler(previous);
        files->Release();
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    ArchiveFileSystem* files;
    Testing::TestServices services;
    Halvex::Utils::Assets::Proxy proxy;

private:
    Torvu::FatalErrorHandler previous;
};

inline std::string Bytes(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Runs a reader, taking any error it reports as the input's refusal.
template <class F> void Refusable(F&& read)
{
    try {
        read();
    } catch (...) {
    }
}

// An image file: read as a bitmap, and made a texture with its generated levels.
inline void LoadImage(const char* name, const uint8_t* data, size_t size)
{
    Environment environment;
    environment.files->files[name] = Bytes(data, size);
    Refusable([&] { environment.proxy.LoadBitmap2D(name, nullptr); });
    Refusable([&] { environment.proxy.LoadTexture2D(name, nullptr); });
}

} // namespace Fuzz
