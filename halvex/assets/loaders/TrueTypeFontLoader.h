#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Fonts (type 10) from TrueType files at one pixel size: "file.ttf:size".
// All 256 character codes are rasterised once into one texture atlas.
class TrueTypeFontLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetFont; }
    String GetName() override { return "TrueTypeFontLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
