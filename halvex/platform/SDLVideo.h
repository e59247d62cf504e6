#pragma once

#include <string>

namespace Halvex {

// Starts SDL's video subsystem on a display the viewer can see, or says why
// not (false, with SDL's reason in `why`). SDL falls back to its offscreen
// and dummy drivers when it reaches no display: a window there is never seen
// and its GL context is not GLX's, so those count as no display. Each
// success is ended by SDL_QuitSubSystem(SDL_INIT_VIDEO).
bool StartSDLVideo(std::string* why);

} // namespace Halvex
