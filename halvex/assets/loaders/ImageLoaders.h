#pragma once

// Decoders of image files into bitmaps (type 1), both always giving
// R8G8B8A8 pixels, bottom row first, alpha 255 where the file has none. On
// failure each moves the stream back to where it started, so the next
// decoder of the registry reads the same bytes.

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

class PNGLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, InputStream* stream, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetBitmap2D; }
    String GetName() override { return "PNGLoader"; }
};

class JPEGLoader : public Loader {
public:
    using Loader::Load;
    // Null (which the proxy reports as a misbehaving loader) for images that are not 3-component.
    Asset* Load(int type, InputStream* stream, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetBitmap2D; }
    String GetName() override { return "JPEGLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
