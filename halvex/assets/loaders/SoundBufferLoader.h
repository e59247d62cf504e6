#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Sound buffers of the proxy's sound device, made from WAV data (type 13).
class SoundBufferLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetSoundBuffer; }
    String GetName() override { return "SoundBufferLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
