#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Scenes (type 9) from HSG files (versions 101 and 102). Embedded meshes are
// handed to the proxy as "<scene path><mesh id>" so they are cached like any
// mesh; programs and textures are requested by descriptor, so the scene's
// search prefixes and flags apply to them.
class HSGLoader : public Loader {
public:
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    using Loader::Load;
    bool CanLoad(int type) override { return type == AssetScene; }
    String GetName() override { return "HSGLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
