#pragma once

// Services for engine tests: a recording device with its render-state cache
// and transform, settable loader, phase flags, clock and spectrum. Registers
// itself while alive.

#include "torvu/script/StandaloneServices.h"
#include "halvex/render/State.h"
#include "halvex/render/Transform.h"
#include "halvex/graphics/null/RecordingDevice.h"

namespace Testing {

class TestServices : public Torvu::StandaloneServices {
public:
    TestServices() : recordingState(&recordingDevice), recordingTransform(&recordingDevice)
    {
        device = &recordingDevice;
        state = &recordingState;
        transform = &recordingTransform;
        loading = true;
        running = false;
    }

    // Declared first so it outlives the State and Transform registered on it.
    // The programs made on it go with it, and the transform's table of
    // parameters by program must forget them too: a later program at the same
    // address would find the gone one's parameters (fuzzing saw it after many
    // inputs in one process).
    struct CachedDevice : Halvex::Graphics::RecordingDevice {
        ~CachedDevice() override
        {
            Halvex::Utils::State::ReleaseCache(this);
            Halvex::Utils::Transform::ReleaseAllPrograms();
        }
    } recordingDevice;
    Halvex::Utils::State recordingState;
    Halvex::Utils::Transform recordingTransform;
};

} // namespace Testing
