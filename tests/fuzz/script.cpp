// The demo script: the whole reader (header, defines, file names, bindings)
// and the elements it builds on the recording device, then the main loop run
// at a few times, over the show's archive folder (its shaders, splines and
// loader description). A plain layer stands in for each of the show's effects.

#include "tests/fuzz/FuzzTarget.h"
#include "torvu/gui/Widget.h"
#include "torvu/render/Blitter.h"
#include "torvu/script/DemoScript.h"

namespace {

class QuietLayer : public Torvu::Layer {
public:
    void Run(float, float, float) override {}
};

// The camera editor every script builds is a widget, and the first widget
// rasterises the GUI's three fonts, which took most of each input's time.
// In the show they are loaded once and live as long as it; here one widget,
// over a proxy of its own, lives as long as the process and keeps them.
// None of it comes from the input.
class ResidentWidget : public Torvu::GUI::Widget {
public:
    void Update() override {}
};

void KeepWidgetResources()
{
    static const struct Resident {
        Fuzz::Environment* environment;
        Torvu::GUI::Widget* widget;
    } resident = [] {
        Fuzz::Environment* environment = new Fuzz::Environment;
        Testing::AddWidgetResources(environment->files);
        return Resident{environment, new ResidentWidget};
    }();
    (void)resident;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietLayer quiet;
    KeepWidgetResources();
    Fuzz::Environment environment;
    Testing::AddWidgetResources(environment.files);
    environment.files->files["demo.xml"] = Fuzz::Bytes(data, size);
    environment.files->files["splines.xml"] =
        "<splines><spline>"
        "<key time=\"0\"><v name=\"left\" value=\"0 0 0 0\"/><v name=\"right\" value=\"0 1 0 0\"/></key>"
        "<key time=\"1\"><v name=\"left\" value=\"1 2 3 4\"/><v name=\"right\" value=\"1 2 3 5\"/></key>"
        "</spline></splines>";
    // The application makes the full-screen toolkit before it reads the script.
    Torvu::Blitter blitter;
    environment.services.blitter = &blitter;
    Fuzz::Refusable([&] {
        Torvu::DemoScript script("demo.xml", &environment.proxy);
        environment.services.script = &script;
        for (const char* name : {"scene", "effect", "progressbar", "slimeBall", "cubetree", "bass", "rectifier", "pipes",
                                 "bunkers"}) {
            script.RegisterLayer(name, &quiet);
        }
        Fuzz::Refusable([&] {
            script.BuildTimeline();
            environment.services.loading = false;
            environment.services.running = true;
            for (float time : {0.0f, 1.5f, 50.0f, 99.0f}) {
                for (int i = 0; i < script.GetMain().Count(); ++i) {
                    script.GetMain()[i]->Run(time, 0, 100);
                }
            }
        });
        environment.services.script = nullptr;
    });
    return 0;
}
