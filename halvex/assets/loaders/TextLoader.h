#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// Whole files as text (type 3).
class TextLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, InputStream* stream, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetText; }
    String GetName() override { return "TextLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
