#pragma once

#include "halvex/utils/FileSystem.h"

namespace Torvu {

// A file system over a ZIP archive, the alternative to the RAR data archive.
// Keeps the archive open for its whole life.
class ZipArchive : public Halvex::Utils::FileSystem {
public:
    // Throws when the archive cannot be opened.
    explicit ZipArchive(Halvex::Utils::String archivePath);
    ~ZipArchive() override;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Throws UtilsException naming the entry when it cannot be read whole.
    Halvex::Utils::InputStream* Open(Halvex::Utils::String name) override;

private:
    void* handle;  // minizip's unzFile
    // What the entries' declared sizes are held to.
    unsigned long long archiveSize;
};

} // namespace Torvu
