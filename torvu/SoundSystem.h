#pragma once

namespace Torvu {

// Starts the sound library for the life of the process. One instance, made by
// the application during loading and never destroyed.
class SoundSystem {
public:
    // Throws Exception "Error initializing SoundSystem!" when the library cannot start.
    SoundSystem();

    // Switches the spectrum analysis on; called once, right after construction.
    void EnableSpectrum();
};

} // namespace Torvu
