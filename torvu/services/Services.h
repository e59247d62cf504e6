#pragma once

#include "halvex/utils/String.h"
#include "halvex/utils/Vector2t.h"
#include "halvex/utils/Vector3t.h"

namespace Halvex {
namespace Graphics {
class Device;
}
namespace Utils {
class State;
class Transform;
namespace Assets {
class Proxy;
}
} // namespace Utils
namespace AddOns {
class SuperShader;
}
} // namespace Halvex

namespace Torvu {

class Loader;
class Blitter;
class DemoScript;

// What timeline elements and effects need from the application: the device,
// the shared rendering objects, the script's loading screen and the phase of
// the run, the clock, the camera and the music's spectrum. The application
// object registers itself as the one current instance for the process's
// life; tests and tools register their own.
class Services {
public:
    virtual ~Services() {}

    virtual Halvex::Graphics::Device* GetDevice() = 0;
    virtual Halvex::Utils::State* GetState() = 0;
    virtual Halvex::Utils::Assets::Proxy* GetProxy() = 0;
    virtual Halvex::Utils::Transform* GetTransform() = 0;
    virtual Halvex::AddOns::SuperShader* GetSuperShader() = 0;
    // The full-screen toolkit; null before it exists.
    virtual Blitter* GetBlitter() = 0;
    // The script's loading screen, or null.
    virtual Loader* GetLoader() = 0;
    virtual bool IsLoading() = 0;
    virtual bool IsRunning() = 0;
    virtual float GetSpectrumBand(int index) = 0;
    // The frame's show time and the time since the last frame, in seconds.
    virtual float GetTime() = 0;
    virtual float GetFrameDelta() = 0;
    // The process clock effects time their own events by (lightning rebuilds,
    // switches), in seconds; a capture runs it with the show's time.
    virtual double GetClock() = 0;
    virtual float GetAspect() = 0;
    // Whether the viewer holds a key (window key codes).
    virtual bool IsKeyDown(int code) = 0;
    virtual Halvex::Utils::Vector2t<int> GetWindowViewportSize() = 0;
    virtual Halvex::Utils::Vector2t<int> GetScriptViewportSize() = 0;
    // The script camera's applied position, target and up vector.
    virtual Halvex::Utils::Vector3t<float> GetCameraPosition() = 0;
    virtual Halvex::Utils::Vector3t<float> GetCameraTarget() = 0;
    virtual Halvex::Utils::Vector3t<float> GetCameraUp() = 0;
    // Binds an effect's field to the script's float variable of that name
    // (made when missing); the three-slot form binds name.x, .y and .z.
    virtual void BindVariable(const Halvex::Utils::String& name, float* slot) = 0;
    virtual void BindVariable3(float* slots, const Halvex::Utils::String& name) = 0;

    // Null until an application registers.
    static Services* Current();
    static void SetCurrent(Services* services);
};

// Services from plain fields, for tools and tests that draw with the engine
// without an application. Registers itself while it lives (and puts back the
// services it replaced); the owner fills the fields.
class StandaloneServices : public Services {
public:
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
    float GetSpectrumBand(int index) override { return spectrum[index]; }
    float GetTime() override { return time; }
    float GetFrameDelta() override { return frameDelta; }
    double GetClock() override { return clock; }
    float GetAspect() override { return aspect; }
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
    float aspect = 16.0f / 9;
    bool keysDown[512] = {};
    Halvex::Utils::Vector2t<int> windowViewportSize{640, 360};
    Halvex::Utils::Vector2t<int> scriptViewportSize{640, 360};
    Halvex::Utils::Vector3t<float> cameraPosition{0, 0, 0};
    Halvex::Utils::Vector3t<float> cameraTarget{0, -1, 0};
    Halvex::Utils::Vector3t<float> cameraUp{0, 0, 1};
    DemoScript* script = nullptr;

private:
    Services* previous;
};

} // namespace Torvu
