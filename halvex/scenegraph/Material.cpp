/*
 * Keeps a material's counted texture references, held in the map and mirrored by index for the
 * named parameters.
 */
#include "Material.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

const char* const Material::parameterNames[ParameterCount] = {
    "emission", "ambient", "diffuse", "specular", "shininess", "reflective", "reflectivity", "transparent",
    "transparency"};

Material::~Material()
{
    for (int i = 0; i < textures.Count(); ++i) {
        if (textures.GetValue(i)) {
            textures.GetValue(i)->Release();
        }
    }
}

void Material::SetTexture(const String& parameter, Graphics::Texture* texture)
{
    Graphics::Texture*& slot = textures[parameter];
    // Taking the new reference before dropping the old one keeps a texture alive when it is set
    // again on its own slot.
    if (texture) {
        texture->AddRef();
    }
    if (slot) {
        slot->Release();
    }
    slot = texture;
    // A name outside the list, such as "bump", stays in the map only.
    for (int i = 0; i < ParameterCount; ++i) {
        if (parameter == parameterNames[i]) {
            textureShortcuts[i] = texture;
        }
    }
}

Graphics::Texture* Material::GetTexture(const String& parameter) const
{
    const int index = textures.keys.IndexOf(parameter);
    return index >= 0 ? textures.GetValue(index) : nullptr;
}

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
