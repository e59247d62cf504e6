/*
 * Shows a modal error box through SDL, which reports success as 0.
 */
#include "ErrorBox.h"

#include <SDL.h>

namespace Halvex {

bool ShowErrorBox(const char* caption, const char* message)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, message, nullptr) == 0;
}

} // namespace Halvex
