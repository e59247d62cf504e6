// torvu/archive/: the file systems the show's data is read from: the RAR data
// archive and its decoder, ZIP archives, a folder on disk, files held in
// memory. Includes no other engine folder.
#pragma once

#include "halvex/utils/Array.h"
#include "halvex/utils/FileSystem.h"

#include <cstdint>

namespace Torvu {

// The show's data archive: a RAR 2.0 archive, optionally encrypted and solid,
// read whole entry by whole entry. Holds no open file between calls; every
// Open rescans the archive. Any failure gives an empty stream, never a throw.
class RarArchive : public Halvex::Utils::FileSystem {
public:
    RarArchive(Halvex::Utils::String archivePath, Halvex::Utils::String password);
    ~RarArchive() override;

    Halvex::Utils::InputStream* Open(Halvex::Utils::String name) override;

    // A file header as the archive stores it.
    struct Entry {
        Halvex::Utils::String name;
        uint32_t packedSize = 0;
        uint32_t unpackedSize = 0;
        uint32_t crc = 0;
        int unpackVersion = 0;
        int method = 0;
        unsigned flags = 0;
    };

    // Appends the file headers the walk reaches, for inspecting an archive.
    // False when the file is not an archive at all.
    bool List(Halvex::Utils::Array<Entry>& entries);

private:
    Halvex::Utils::String archivePath;
    Halvex::Utils::String password;
};

} // namespace Torvu
