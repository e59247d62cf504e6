#pragma once

#include "Asset.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// A whole file as text, up to its first zero byte.
class TextAsset : public Asset {
public:
    explicit TextAsset(const String& text) : text(text) {}
    int GetType() override { return AssetText; }
    String text;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
