// torvu/services/: what the engine's pieces get from the application (the
// device, the clock, the camera, the music's spectrum) and the fatal-error
// exit. The lowest of the engine's folders: it includes none of the others.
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

} // namespace Torvu
