/*
 * Lets engine code that asks for the current Services run on values a tool or test writes straight
 * into public fields. Each getter reads its field at the moment of the call, so a change shows at
 * the next one; time, clock and frameDelta stand still until the owner moves them. The pointers
 * are borrowed and not deleted here. Instances nest like a stack: each remembers the one it
 * replaced, so they must go in the reverse order of their making.
 */
#pragma once

#include "torvu/services/Services.h"

namespace Torvu {

class DemoScript;

// Services from plain fields, for tools and tests that draw with the engine
// without an application. Registers itself while it lives (and puts back the
// services it replaced); the owner fills the fields.
class StandaloneServices : public Services {
public:
    // previous is read before SetCurrent replaces it; it may be null, and then null is put back.
    StandaloneServices() : previous(Current()) { SetCurrent(this); }
    ~StandaloneServices() override { SetCurrent(previous); }
    StandaloneServices(const StandaloneServices&) = delete;
    StandaloneServices& operator=(const StandaloneServices&) = delete;

    Halvex::Graphics::Device* GetDevice() override { return device; }
    Halvex::Utils::State* GetState() override { return state; }
    Halvex::Utils::Assets::Proxy* GetProxy() override { return proxy; }
    Halvex::Utils::Transform* GetTransform() override { return transform; }
    Halvex::AddOns::SuperShader* GetSuperShader() override { return superShader; }
    Blitter* GetBlitter() override { return blitter; }
    Loader* GetLoader() override { return loader; }
    bool IsLoading() override { return loading; }
    bool IsRunning() override { return running; }
    // index must be 0 to 511, the size of spectrum.
    float GetSpectrumBand(int index) override { return spectrum[index]; }
    float GetTime() override { return time; }
    float GetFrameDelta() override { return frameDelta; }
    double GetClock() override { return clock; }
    float GetAspect() override { return aspect; }
    // A code outside 0 to 511 counts as a key not held, so the array is not read past its ends.
    bool IsKeyDown(int code) override { return code >= 0 && code < 512 && keysDown[code]; }
    Halvex::Utils::Vector2t<int> GetWindowViewportSize() override { return windowViewportSize; }
    Halvex::Utils::Vector2t<int> GetScriptViewportSize() override { return scriptViewportSize; }
    Halvex::Utils::Vector3t<float> GetCameraPosition() override { return cameraPosition; }
    Halvex::Utils::Vector3t<float> GetCameraTarget() override { return cameraTarget; }
    Halvex::Utils::Vector3t<float> GetCameraUp() override { return cameraUp; }
    // Through `script` when there is one; without, the fields keep their values.
    void BindVariable(const Halvex::Utils::String& name, float* slot) override;
    void BindVariable3(float* slots, const Halvex::Utils::String& name) override;

    Halvex::Graphics::Device* device = nullptr;
    Halvex::Utils::State* state = nullptr;
    Halvex::Utils::Assets::Proxy* proxy = nullptr;
    Halvex::Utils::Transform* transform = nullptr;
    Halvex::AddOns::SuperShader* superShader = nullptr;
    Blitter* blitter = nullptr;
    Loader* loader = nullptr;
    bool loading = false;
    bool running = true;
    float spectrum[512] = {};
    float time = 0;
    float frameDelta = 1.0f / 30;
    double clock = 0;
    // Agrees with the default 640 by 360 viewports; changing either leaves the other as it was.
    float aspect = 16.0f / 9;
    bool keysDown[512] = {};
    Halvex::Utils::Vector2t<int> windowViewportSize{640, 360};
    Halvex::Utils::Vector2t<int> scriptViewportSize{640, 360};
    Halvex::Utils::Vector3t<float> cameraPosition{0, 0, 0};
    Halvex::Utils::Vector3t<float> cameraTarget{0, -1, 0};
    Halvex::Utils::Vector3t<float> cameraUp{0, 0, 1};
    // Not owned. Set it before effects bind: a bind made while it is null is not repeated later.
    DemoScript* script = nullptr;

private:
    Services* previous;
};

} // namespace Torvu
