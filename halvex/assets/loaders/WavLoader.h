#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Uncompressed WAV files as PCM data (type 12). Opens the name up to its first ':'.
class WavLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetWaveData; }
    String GetName() override { return "WavLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
