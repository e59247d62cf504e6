/*
 * Ties the sound library's start and stop to one object's life; a failed start throws from the
 * constructor, so Close only follows a successful Init.
 */
#include "SoundSystem.h"

#include "halvex/sound/Sound.h"
#include "halvex/utils/Exception.h"

namespace Torvu {

namespace {

const int softwareChannels = 32;
const unsigned initFlags = 2;

} // namespace

SoundSystem::SoundSystem()
{
    if (!Halvex::Sound::Init(44100, softwareChannels, initFlags)) {
        throw Halvex::Exception("Error initializing SoundSystem!");
    }
}

SoundSystem::~SoundSystem() { Halvex::Sound::Close(); }

void SoundSystem::EnableSpectrum()
{
    Halvex::Sound::SetActive(Halvex::Sound::GetFFTUnit(), true);
}

} // namespace Torvu
