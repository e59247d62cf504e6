#pragma once

namespace Torvu {

// Starts the sound library. One instance at a time, made by the application
// during loading; destroying it stops the library, so a player that rebuilds
// the show can start it again.
class SoundSystem {
public:
    // Throws Exception "Error initializing SoundSystem!" when the library cannot start.
    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Switches the spectrum analysis on; called once, right after construction.
    void EnableSpectrum();
};

} // namespace Torvu
