#pragma once

// Device textures (type 2) from bitmaps requested through the proxy. The 2D
// loader comes first in the registry and refuses cube descriptors, which then
// reach the cube loader.

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// "a.png" (levels generated) or "a.png;b.png;..." (one bitmap a mip level).
class Texture2DLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetTexture; }
    String GetName() override { return "Texture2DLoader"; }
};

// Six faces "px#py#pz#nx#ny#nz" (each with ';'-separated levels), or one
// name with a '*' that stands for the face suffixes px, py, pz, nx, ny, nz.
class TextureCubeLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetTexture; }
    String GetName() override { return "TextureCubeLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
