#pragma once

// Services for engine tests: a recording device with its render-state cache,
// a settable loader, phase flags and spectrum. Registers itself while alive.

#include "halvex/utils/State.h"
#include "tests/support/RecordingDevice.h"
#include "torvu/Services.h"

namespace Testing {

class TestServices : public Torvu::Services {
public:
    TestServices() : state(&device)
    {
        previous = Current();
        SetCurrent(this);
    }
    ~TestServices() override
    {
        SetCurrent(previous);
    }

    Halvex::Graphics::Device* GetDevice() override { return &device; }
    Halvex::Utils::State* GetState() override { return &state; }
    Torvu::Loader* GetLoader() override { return loader; }
    bool IsLoading() override { return loading; }
    bool IsRunning() override { return running; }
    float GetSpectrumBand(int index) override { return spectrum[index]; }

    // Declared first so it outlives the State registered on it.
    struct CachedDevice : RecordingDevice {
        ~CachedDevice() override { Halvex::Utils::State::ReleaseCache(this); }
    } device;
    Halvex::Utils::State state;
    Torvu::Loader* loader = nullptr;
    bool loading = true;
    bool running = false;
    float spectrum[512] = {};

private:
    Services* previous;
};

} // namespace Testing
