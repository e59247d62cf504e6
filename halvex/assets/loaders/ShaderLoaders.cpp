/*
 * Builds device shaders and programs from descriptor names. ShaderLoader fetches source text
 * through the proxy and creates one shader from it, while ProgramLoader asks the proxy for each
 * stage and joins the results. Programs split on ';' and shaders on ':', so a part such as
 * "a.fx:main" reaches the shader stage whole.
 */
#include "ShaderLoaders.h"

#include "halvex/assets/Proxy.h"

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

Asset* ShaderLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetVertexShader && type != AssetPixelShader) {
        return nullptr;
    }
    Array<String> pieces;
    name.Split(':', pieces);
    // Cached under the file name alone, so every shader of one file shares the text.
    const String source = proxy->LoadText(pieces[0], nullptr);
    // Without an entry point the default depends on the stage, so one file can hold both vsMain
    // and psMain.
    if (pieces.Count() < 2) {
        pieces.Add(type == AssetVertexShader ? "vsMain" : "psMain");
    }
    Graphics::Shader* shader = proxy->GetDevice()->CreateShader(
        type == AssetVertexShader ? Graphics::ShaderTypeVertex : Graphics::ShaderTypePixel, false, pieces[1], 0,
        source);
    if (type == AssetVertexShader) {
        return new WrapperAsset<Graphics::Shader*, AssetVertexShader>(shader);
    }
    return new WrapperAsset<Graphics::Shader*, AssetPixelShader>(shader);
}

Asset* ProgramLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetProgram) {
        return nullptr;
    }
    Array<String> pieces;
    name.Split(';', pieces);
    // A lone part serves both stages: "a.fx" gives vsMain and psMain of that file, but "a.fx:main"
    // uses main for both.
    if (pieces.Count() < 2) {
        pieces.Add(pieces[0]);
    }
    Graphics::Shader* vertex = proxy->LoadVertexShader(pieces[0], nullptr);
    Graphics::Shader* pixel = proxy->LoadPixelShader(pieces[1], nullptr);
    Graphics::Program* program;
    if (pieces.Count() > 2) {
        Graphics::Shader* geometry = proxy->LoadGeometryShader(pieces[2], nullptr);
        program = proxy->GetDevice()->CreateProgram(vertex, pixel, geometry);
    } else {
        program = proxy->GetDevice()->CreateProgram(vertex, pixel);
    }
    return new WrapperAsset<Graphics::Program*, AssetProgram>(program);
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
