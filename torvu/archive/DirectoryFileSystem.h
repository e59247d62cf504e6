#pragma once

#include "halvex/utils/Array.h"
#include "halvex/utils/FileSystem.h"

namespace Torvu {

// Files straight from folders on disk, for authoring tools: a name is looked
// up in each root folder in turn, matching letter case exactly first and then
// case-insensitively (as the archive does). Names that would leave a root
// (absolute paths, ".." steps) find nothing. A missing file opens as an empty
// stream, like a missing archive entry.
class DirectoryFileSystem : public Halvex::Utils::FileSystem {
public:
    DirectoryFileSystem() = default;
    explicit DirectoryFileSystem(const Halvex::Utils::String& root) { AddRoot(root); }
    void AddRoot(const Halvex::Utils::String& root) { roots.Add(root); }

    Halvex::Utils::InputStream* Open(Halvex::Utils::String name) override;
    // The file a name resolves to, or an empty String when there is none.
    Halvex::Utils::String Resolve(const Halvex::Utils::String& name) const;

private:
    Halvex::Utils::Array<Halvex::Utils::String> roots;
};

} // namespace Torvu
