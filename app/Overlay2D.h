#pragma once

#include "torvu/services/Services.h"
#include "halvex/assets/Font.h"
#include "halvex/assets/Proxy.h"
#include "halvex/graphics/Device.h"
#include "halvex/render/State.h"

namespace App {

// The authors' player's drawing over the show: text in the engine's font and
// alpha-blended fills, over the whole window, without depth or culling. Loads
// the font and its program on first use (null pointers), through the show's
// proxy; the caller forgets them when the show is rebuilt.
inline void BeginOverlay2D(Halvex::Graphics::Device& device, int width, int height, const char* fontDescriptor,
                           Halvex::Utils::Assets::Font*& font, Halvex::Graphics::Program*& program)
{
    Torvu::Services* services = Torvu::Services::Current();
    if (!font) {
        font = services->GetProxy()->LoadFont(fontDescriptor, nullptr);
        program = services->GetProxy()->LoadProgram("Shaders/ColorTex2D.cg", nullptr);
    }
    Halvex::Utils::State* state = services->GetState();
    state->SetDefaults();
    state->DisableDepthTest();
    state->SetCullFace(Halvex::Graphics::CullFaceNone);
    state->EnableBlending(Halvex::Graphics::BlendOperandSourceAlpha, Halvex::Graphics::BlendOperandOneMinusSourceAlpha);
    device.SetViewport(0, 0, width, height);
}

} // namespace App
