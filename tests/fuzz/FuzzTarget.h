#pragma once

// What the fuzz targets share: each input gets a fresh in-memory file system,
// the test services on the recording device and a proxy with the standard
// loaders, so nothing one input loads is cached for the next. Fatal errors
// come back as a thrown Fatal; every error a reader reports is thrown, and
// a target catches them all: only crashes, sanitizer reports, leaks, hangs
// and runaway memory are findings.

#include "torvu/archive/DirectoryFileSystem.h"
#include "torvu/services/FatalError.h"
#include "halvex/assets/Proxy.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/TestServices.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {

struct Fatal {};

// The input's files first; any other name is read from the show's archive
// folder (its shaders and descriptions), as the show would find it.
class ArchiveFileSystem : public Testing::MapFileSystem {
public:
    Halvex::Utils::InputStream* Open(Halvex::Utils::String name) override
    {
        if (files.count(name.CStr()) == 0) {
            return archive.Open(name);
        }
        return MapFileSystem::Open(name);
    }

private:
    Torvu::DirectoryFileSystem archive{PARVO_ARCHIVE_FOLDER};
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
