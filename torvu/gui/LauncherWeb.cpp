// The launcher in the browser: the page itself. Its start button is the
// viewer's confirmation; the choices that apply in a browser (the canvas's
// size, antialiasing, mute) are read from the page (Module.parvoChoices),
// the full screen having been asked for by the page when the button was
// pressed. The show draws on the page's canvas in WebGL 2.

#include "LauncherDialog.h"

#include "halvex/graphics/GraphicsTypes.h"
#include "halvex/platform/SDLWindow.h"
#include "halvex/utils/Ref.h"

#include <emscripten.h>

namespace Torvu {

namespace {

class LauncherWebSettings : public Launcher {
public:
    LauncherWebSettings(int width, int height, int multisampleCount, bool muted, const Halvex::Utils::String& title)
        : window(new Halvex::SDLWindow(width, height, title, false, multisampleCount)), width(width), height(height),
          multisampleCount(multisampleCount), muted(muted)
    {
    }
    Halvex::Window* GetWindow() override { return window.Get(); }
    float GetAspect() override { return float(width) / float(height); }
    bool IsMuted() override { return muted; }
    // The shaders in the browser are the archive's ESSL translations.
    int GetOptions() override { return Halvex::Graphics::DeviceOptionShadingGLSL; }
    int GetMultisampleCount() override { return multisampleCount; }
    Halvex::Utils::Vector2t<int> GetResolution() override { return Halvex::Utils::Vector2t<int>(width, height); }
    int GetBackend() override { return LauncherBackendOpenGL; }

private:
    Halvex::Ref<Halvex::SDLWindow> window;
    int width, height, multisampleCount;
    bool muted;
};

// A choice the page made, or `fallback` when it made none.
EM_JS(int, Choice, (const char* name, int fallback), {
    var choices = Module.parvoChoices || {};
    var value = choices[UTF8ToString(name)];
    if (typeof value == 'boolean') {
        return value ? 1 : 0;
    }
    return typeof value == 'number' ? value : fallback;
});

} // namespace

bool InitLauncherToolkit() { return true; }

Launcher* ShowLauncherDialog(const LauncherRequest& request)
{
    const int width = Choice("width", 1280), height = Choice("height", 720);
    return new LauncherWebSettings(width < 16 ? 16 : width, height < 16 ? 16 : height, Choice("antialiasing", 0),
                                   Choice("mute", 0) != 0, request.title);
}

} // namespace Torvu
