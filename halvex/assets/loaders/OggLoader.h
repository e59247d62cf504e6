#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Ogg Vorbis files as decodable audio streams (type 14).
class OggLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetAudioStream; }
    String GetName() override { return "OggLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
