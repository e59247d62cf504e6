#pragma once

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

// XML documents as the framework's element tree (type 11).
class XmlLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetXml; }
    String GetName() override { return "XmlLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
