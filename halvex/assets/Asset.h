#pragma once

#include "halvex/utils/Object.h"
#include "halvex/utils/String.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// The asset type numbers: what is requested and what GetType returns.
enum AssetType {
    AssetBitmap2D = 1,
    AssetTexture = 2,
    AssetText = 3,
    AssetVertexShader = 4,
    AssetPixelShader = 5,
    AssetGeometryShader = 6,
    AssetProgram = 7,
    AssetGeometry = 8,
    AssetScene = 9,
    AssetFont = 10,
    AssetXml = 11,
    AssetWaveData = 12,
    AssetSoundBuffer = 13,
    AssetAudioStream = 14,
};

// Something the proxy loaded and caches under its full descriptor.
class Asset : public Object {
public:
    virtual int GetType() = 0;

    // The full descriptor, braces included; written by the proxy after a successful load.
    String name;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
