/*
 * Gathers what a surface needs for drawing: animations, textures and a program. Animations and
 * textures are each reachable by name, which suits loading, and by Parameter index, which spares a
 * getter the string lookup. SetTexture writes both the map and the index array, so the two agree
 * as long as changes go through it. The destructor releases the references held by the map.
 */
#pragma once

#include "AnimatedParameters.h"
#include "halvex/graphics/Program.h"
#include "halvex/graphics/Texture.h"

namespace Halvex {
namespace Utils {
namespace SceneGraph {

// Surface parameters of a batch: animated colours and values, textures by
// parameter name and a program. Owns its animations and one reference on
// each texture; the program belongs to the proxy. Owned by its scene.
class Material : public Object {
public:
    // The order is shared by parameterNames, the animation shortcuts and textureShortcuts, so one
    // value such as Diffuse, 2, picks the same parameter in all three. ParameterCount must stay
    // last.
    enum Parameter { Emission, Ambient, Diffuse, Specular, Shininess, Reflective, Reflectivity, Transparent,
                     Transparency, ParameterCount };
    static const char* const parameterNames[ParameterCount];

    Material() : parameters(parameterNames) {}
    ~Material() override;
    // A copy would hold the same texture pointers without references of its own, and both
    // destructors would release them.
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    void SetAnimation(const String& parameter, Animation* animation) { parameters.Set(parameter, animation); }
    void SetAnimation(const String& parameter, int count, const float* values)
    {
        SetAnimation(parameter, new Animation(count, values));
    }
    // Takes the name as listed in parameterNames, "diffuse" for instance.
    Animation* GetAnimation(const String& parameter) const { return parameters.Get(parameter); }

    void SetTexture(const String& parameter, Graphics::Texture* texture);
    // Null when the material has no texture of that name (renderers ask for extra maps, "bump" say).
    Graphics::Texture* GetTexture(const String& parameter) const;

    // Stores the bare pointer without taking a reference, so the program must outlive its use
    // here.
    void SetProgram(Graphics::Program* p) { program = p; }
    Graphics::Program* GetProgram() const { return program; }

    Animation* GetEmission() const { return parameters.shortcuts[Emission]; }
    Animation* GetAmbient() const { return parameters.shortcuts[Ambient]; }
    Animation* GetDiffuse() const { return parameters.shortcuts[Diffuse]; }
    Animation* GetSpecular() const { return parameters.shortcuts[Specular]; }
    Animation* GetShininess() const { return parameters.shortcuts[Shininess]; }
    Animation* GetReflective() const { return parameters.shortcuts[Reflective]; }
    Animation* GetReflectivity() const { return parameters.shortcuts[Reflectivity]; }
    Animation* GetTransparent() const { return parameters.shortcuts[Transparent]; }
    Animation* GetTransparency() const { return parameters.shortcuts[Transparency]; }

    Graphics::Texture* GetEmissionTexture() const { return textureShortcuts[Emission]; }
    Graphics::Texture* GetAmbientTexture() const { return textureShortcuts[Ambient]; }
    Graphics::Texture* GetDiffuseTexture() const { return textureShortcuts[Diffuse]; }
    Graphics::Texture* GetSpecularTexture() const { return textureShortcuts[Specular]; }
    Graphics::Texture* GetShininessTexture() const { return textureShortcuts[Shininess]; }
    Graphics::Texture* GetReflectiveTexture() const { return textureShortcuts[Reflective]; }
    Graphics::Texture* GetReflectivityTexture() const { return textureShortcuts[Reflectivity]; }
    Graphics::Texture* GetTransparentTexture() const { return textureShortcuts[Transparent]; }
    Graphics::Texture* GetTransparencyTexture() const { return textureShortcuts[Transparency]; }

    AnimatedParameters<ParameterCount> parameters;
    // Holds the counted references; an entry may be null, which the destructor skips.
    Map<String, Graphics::Texture*> textures;
    // Borrowed copies of the map's pointers, null until set. Writing to the map directly would
    // leave them pointing at the old texture.
    Graphics::Texture* textureShortcuts[ParameterCount] = {};
    Graphics::Program* program = nullptr;
    String name;
    String id;
};

} // namespace SceneGraph
} // namespace Utils
} // namespace Halvex
