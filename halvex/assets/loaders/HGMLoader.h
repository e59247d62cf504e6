#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Meshes (type 8) from HGM files, or by name from a scene ("scene.hsg:mesh").
// The stream form reads one mesh from the stream's position and leaves the
// stream after its last index, so scene files can embed meshes.
class HGMLoader : public Loader {
public:
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    Asset* Load(int type, InputStream* stream, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetGeometry; }
    String GetName() override { return "HGMLoader"; }

    // Moves the stream past one HGM mesh without making it (a scene loaded a
    // second time finds its meshes cached and must still step over them).
    // Throws what loading would throw for a damaged header.
    static void Skip(InputStream* stream);
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
