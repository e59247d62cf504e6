#pragma once

// Shaders (types 4 and 5) from "file[:entry]" and programs (type 7) from
// "vs[;ps[;gs]]", each part going through the proxy so that texts and
// compiled shaders are shared.

#include "halvex/assets/Loader.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

class ShaderLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetVertexShader || type == AssetPixelShader; }
    String GetName() override { return "ShaderLoader"; }
};

class ProgramLoader : public Loader {
public:
    using Loader::Load;
    Asset* Load(int type, const String& name, Proxy* proxy) override;
    bool CanLoad(int type) override { return type == AssetProgram; }
    String GetName() override { return "ProgramLoader"; }
};

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
