// The show in the browser (WebAssembly, WebGL 2): the page (app/web/index.html)
// fetches the data archive into the program's memory and starts it when the
// viewer presses its start button, with the choices it offers. The program
// then plays as the desktop one does, its loops given back to the browser at
// every presented frame.
//
//   parvo.js [--start SECONDS]     plays from there
//   parvo.js --at SECONDS[,...]    draws the frame at each time in turn, as an
//                                  offline capture does, hands each to the
//                                  page and holds the last (tests, a poster)
//
// The page learns of the show through Module: parvoFrame(index, time, image)
// for each --at frame, parvoShowError(caption, message) for a fatal error,
// and the exported parvo_time() and parvo_audible() for the show's clock and
// whether its music is heard.

#include "Startup.h"

#include "torvu/services/FatalError.h"
#include "torvu/services/Services.h"
#include "halvex/graphics/Device.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#include "halvex/sound/Sound.h"
#include "halvex/utils/UtilsException.h"
#include "tools/args/Arguments.h"

#include <emscripten.h>
#include <emscripten/html5_webgl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    double start = 0;
    std::vector<double> at;  // --at: the times of the frames to draw
};

[[noreturn]] void Usage(const char* problem)
{
    std::fprintf(stderr, "parvo (web): %s\nusage: parvo [--start SECONDS] [--at SECONDS[,SECONDS...]]\n", problem);
    std::exit(2);
}

bool Seconds(const std::string& text, double* out)
{
    float value = 0;
    if (!Tools::ParseFinite(text.c_str(), &value) || value < 0) {
        return false;
    }
    *out = value;
    return true;
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            Usage(("missing value for " + a).c_str());
        }
        const std::string v = argv[++i];
        if (a == "--start") {
            if (!Seconds(v, &o.start)) {
                Usage("--start takes seconds");
            }
        } else if (a == "--at") {
            std::stringstream list(v);
            for (std::string item; std::getline(list, item, ',');) {
                double t;
                if (!Seconds(item, &t)) {
                    Usage("--at takes seconds, apart by commas");
                }
                o.at.push_back(t);
            }
            if (o.at.empty()) {
                Usage("--at takes seconds, apart by commas");
            }
        } else {
            Usage(("unknown option " + a).c_str());
        }
    }
    return o;
}

// Hands a frame, top row first, to the page, which keeps it as a PNG.
EM_JS(void, HandFrameToPage, (int index, double time, const unsigned char* rgba, int width, int height), {
    if (typeof Module.parvoFrame != 'function') {
        return;
    }
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d');
    var image = context.createImageData(width, height);
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(image, 0, 0);
    Module.parvoFrame(index, time, canvas.toDataURL('image/png'));
});

// Whether the browser took the graphics context away (a driver reset, too
// little memory). The page says so; the show ends, rather than go on with its
// music under a dead picture, every draw failing.
bool ContextLost() { return emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context()); }

// A host in the browser: the loading screen's steps go on without waiting
// for the display's frames; the show's frames each wait for one.
class BrowserHost : public Torvu::DemoHost {
public:
    void TimelineBuilt() override { Halvex::Graphics::SetBrowserPacing(Halvex::Graphics::BrowserPacing::Show); }
};

// Plays the show from the music, from a given time.
class PlayHost : public BrowserHost {
public:
    explicit PlayHost(double start) : start(start) {}

    bool FrameDrawn(Halvex::Graphics::Device&, int, int) override { return !ContextLost(); }

    void StartMusic(Torvu::Soundtrack& soundtrack, bool muted) override
    {
        DemoHost::StartMusic(soundtrack, muted);
        if (start > 0) {
            soundtrack.SetTime(float(start));
        }
    }

private:
    double start;
};

// Draws the frames at the given times as the offline capture does (the
// clock and the frame interval of a 30-frames-a-second capture), so that its
// frames are the capture's; holds the last one on the canvas.
class FramesHost : public BrowserHost {
public:
    explicit FramesHost(std::vector<double> times) : times(std::move(times)) {}

    void BeforeSound() override { Halvex::Sound::SetManualClock(true); }
    void StartMusic(Torvu::Soundtrack& soundtrack, bool) override { soundtrack.Play(); }

    float FrameTime(Torvu::Soundtrack& soundtrack) override
    {
        const float t = float(times[index]);
        soundtrack.SetTime(t);
        return t;
    }
    double Clock() override { return times[index]; }
    float FrameDelta(Halvex::Utils::Timer& timer) override
    {
        timer.Delta();
        return 1.0f / 30.0f;
    }

    bool FrameDrawn(Halvex::Graphics::Device& device, int width, int height) override
    {
        if (ContextLost()) {
            return false;
        }
        pixels.resize(size_t(width) * height * 4);
        if (!device.ReadBackBuffer(width, height, pixels.data(), false)) {
            throw Halvex::Utils::UtilsException("The frame could not be read back from the device");
        }
        // The canvas keeps no alpha of its own; the page's picture has none either.
        for (size_t i = 3; i < pixels.size(); i += 4) {
            pixels[i] = 255;
        }
        HandFrameToPage(int(index), times[index], pixels.data(), width, height);
        if (++index < times.size()) {
            return true;
        }
        // The last frame stays on the canvas: the page goes on without the program.
        for (;;) {
            emscripten_sleep(1000);
        }
    }

private:
    std::vector<double> times;
    size_t index = 0;
    std::vector<unsigned char> pixels;
};

} // namespace

// The show's clock, for the page.
extern "C" EMSCRIPTEN_KEEPALIVE double parvo_time()
{
    Torvu::Services* services = Torvu::Services::Current();
    return services ? services->GetTime() : -1.0;
}

// Whether the music is heard (Web Audio plays it), or its clock runs silent.
extern "C" EMSCRIPTEN_KEEPALIVE int parvo_audible() { return Halvex::Sound::IsAudible() ? 1 : 0; }

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    App::ReportFatalErrors(App::FatalErrors::InABox);
    return Torvu::RunGuarded([&] {
        if (!options.at.empty()) {
            FramesHost host(options.at);
            return App::PlayShow(App::OpenShowArchive(), &host);
        }
        PlayHost host(options.start);
        return App::PlayShow(App::OpenShowArchive(), &host);
    });
}
