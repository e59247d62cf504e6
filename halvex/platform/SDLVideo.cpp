/*
 * Starts SDL's video subsystem and treats a start on the offscreen or dummy driver as a failure.
 */
#include "SDLVideo.h"

#include <SDL.h>

#include <cstring>

namespace Halvex {

bool StartSDLVideo(std::string* why)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        // Balances the successful init above, since a caller told false has nothing to end.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        *why = std::string("no display could be opened (SDL has only its ") + driver +
               " driver; is DISPLAY or WAYLAND_DISPLAY set?)";
        return false;
    }
    return true;
}

} // namespace Halvex
