/*
 * Lists the first display's modes and its desktop size through SDL, holding the video subsystem
 * just for the duration of the call.
 */
#include "Display.h"

#include "SDLVideo.h"

#include <SDL.h>

namespace Halvex {

bool GetDisplayModes(Utils::Array<Utils::Vector2t<int>>& modes, int* screenWidth, int* screenHeight)
{
    std::string why;
    // On this failure the modes and both sizes are left untouched.
    if (!StartSDLVideo(&why)) {
        return false;
    }
    SDL_DisplayMode mode;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        if (SDL_GetDisplayMode(0, i, &mode) == 0) {
            modes.Add(Utils::Vector2t<int>(mode.w, mode.h));
        }
    }
    const bool found = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    *screenWidth = found ? mode.w : 0;
    *screenHeight = found ? mode.h : 0;
    // Balances the start above.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return found;
}

} // namespace Halvex
