#include "ErrorBox.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

namespace Halvex {

#ifdef __EMSCRIPTEN__
// In the browser the page shows the message over the canvas (its
// parvoShowError); a page without one has the browser's own alert.
EM_JS(void, ShowOnPage, (const char* caption, const char* message), {
    var c = UTF8ToString(caption);
    var m = UTF8ToString(message);
    if (typeof Module.parvoShowError == 'function') {
        Module.parvoShowError(c, m);
    } else {
        alert(c + ': ' + m);
    }
});

bool ShowErrorBox(const char* caption, const char* message)
{
    ShowOnPage(caption, message);
    return true;
}
#else
bool ShowErrorBox(const char* caption, const char* message)
{
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, message, nullptr) == 0;
}
#endif

} // namespace Halvex
