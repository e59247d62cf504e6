#pragma once

namespace Halvex {
namespace Graphics {
class Device;
}
namespace Utils {
class State;
}
} // namespace Halvex

namespace Torvu {

class Loader;

// What timeline elements need from the application: the device and the
// render-state cache, the script's loading screen and the phase of the run,
// and the music's spectrum. The application object registers itself as the
// one current instance for the process's life.
class Services {
public:
    virtual ~Services() {}

    virtual Halvex::Graphics::Device* GetDevice() = 0;
    virtual Halvex::Utils::State* GetState() = 0;
    // The script's loading screen, or null.
    virtual Loader* GetLoader() = 0;
    virtual bool IsLoading() = 0;
    virtual bool IsRunning() = 0;
    virtual float GetSpectrumBand(int index) = 0;

    // Null until an application registers.
    static Services* Current();
    static void SetCurrent(Services* services);
};

} // namespace Torvu
