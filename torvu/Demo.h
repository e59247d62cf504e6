// torvu/: the application, above every folder of the engine: the launcher's
// choices, the device, the run from loading to the end of the music, the input
// snapshot and the picture's fit in the window.
#pragma once

#include "InputSnapshot.h"
#include "torvu/gui/LauncherDialog.h"
#include "torvu/script/DemoScript.h"
#include "torvu/services/Services.h"
#include "torvu/sound/SoundSystem.h"
#include "torvu/sound/Soundtrack.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/render/State.h"
#include "halvex/utils/Timer.h"
#include "halvex/render/Transform.h"
#include "halvex/utils/Vector2t.h"
#include "halvex/graphics/glsl/GLSLTranslations.h"

#include <memory>

namespace Torvu {

// Where the frames of a run go and how they are timed. The show plays the
// music, takes each frame's time from it and presents to the window; an
// offline capture sets every frame's time itself and reads the frame back.
class DemoHost {
public:
    virtual ~DemoHost() {}
    // The viewer's choices and the application window.
    virtual Launcher* CreateLauncher(const LauncherRequest& request);
    // Called before the sound library starts.
    virtual void BeforeSound() {}
    virtual void StartMusic(Soundtrack& soundtrack, bool muted);
    // The time the next frame shows.
    virtual float FrameTime(Soundtrack& soundtrack) { return soundtrack.GetTime(); }
    // The process clock of the effects; the wall clock by default.
    virtual double Clock() { return Halvex::Utils::Now(); }
    // The time since the last frame, as effects advance by it; the clock's by default.
    virtual float FrameDelta(Halvex::Utils::Timer& timer) { return (float)timer.Delta(); }
    // Called when the timeline is built and its assets loaded, before the
    // loading screen fades out.
    virtual void TimelineBuilt() {}
    // How long the loading screen fades out before the show: the specified
    // second, unless a host that restarts the show often needs it shorter.
    virtual double LoaderFadeSeconds() { return 1.0; }
    // Called when a frame is drawn, before it is presented; false ends the run.
    virtual bool FrameDrawn(Halvex::Graphics::Device& device, int width, int height) { return true; }
};

// The application: one per process, registered when made. Loads the script,
// runs the launcher, makes the device and the shared rendering objects, starts
// the sound, builds the timeline while drawing the loading screen, and plays
// one frame per loop at the music's position until the music ends, the viewer
// presses Escape or closes the window.
class Demo {
public:
    // A second Demo ends the program ("Only one instance of Demo allowed!").
    Demo(const Halvex::Utils::String& scriptName, Halvex::Utils::FileSystem* fileSystem, DemoHost* host = nullptr);
    ~Demo();
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    int Run();

    // Services for timeline elements and effects.
    static Demo* Get() { return instance; }
    static float GetTime();
    static float GetFrameDelta();
    static float GetFps();
    static float GetLength();
    static float GetSpectrumBand(int index);
    static float GetAspect();
    static Halvex::Utils::String GetTitle();
    static Halvex::Utils::String GetNfo();
    static Halvex::Utils::String GetSoundtrackName();
    static Halvex::Utils::Vector2t<int> GetWindowViewportSize();
    static Halvex::Utils::Vector2t<int> GetScriptViewportSize();
    // The script camera's applied position, target and up vector.
    static Halvex::Utils::Vector3t<float> GetCameraPosition();
    static Halvex::Utils::Vector3t<float> GetCameraTarget();
    static Halvex::Utils::Vector3t<float> GetCameraUp();
    static void BindVariable(const Halvex::Utils::String& name, float* slot);
    static void BindVariable3(float* slots, const Halvex::Utils::String& name);

    // The process-wide objects.
    static Halvex::Graphics::Device* GetDevice();
    static Halvex::Utils::Assets::Proxy* GetProxy();
    static Halvex::Utils::Transform* GetTransform();
    static Halvex::Utils::State* GetState();
    static Halvex::AddOns::SuperShader* GetSuperShader();
    static Blitter* GetBlitter();
    static InputSnapshot* GetInput();
    static Halvex::Utils::FileSystem* GetFileSystem();

    DemoScript* GetScript() const { return script; }
    bool IsLoading() const { return loading; }
    bool IsRunning() const { return running; }

private:
    // The Services the engine's elements reach, answered by this Demo.
    class ElementServices : public Services {
    public:
        explicit ElementServices(Demo* demo) : demo(demo) {}
        Halvex::Graphics::Device* GetDevice() override;
        Halvex::Utils::State* GetState() override;
        Halvex::Utils::Assets::Proxy* GetProxy() override { return demo->proxy; }
        Halvex::Utils::Transform* GetTransform() override { return demo->transform; }
        Halvex::AddOns::SuperShader* GetSuperShader() override { return demo->superShader; }
        Blitter* GetBlitter() override { return demo->blitter; }
        Loader* GetLoader() override;
        bool IsLoading() override { return demo->loading; }
        bool IsRunning() override { return demo->running; }
        float GetSpectrumBand(int index) override { return Demo::GetSpectrumBand(index); }
        float GetTime() override { return demo->time; }
        float GetFrameDelta() override { return demo->frameDelta; }
        double GetClock() override { return demo->host->Clock(); }
        float GetAspect() override { return Demo::GetAspect(); }
        bool IsKeyDown(int code) override { return demo->input && demo->input->IsKeyDown(code); }
        Halvex::Utils::Vector2t<int> GetWindowViewportSize() override { return Demo::GetWindowViewportSize(); }
        Halvex::Utils::Vector2t<int> GetScriptViewportSize() override { return Demo::GetScriptViewportSize(); }
        Halvex::Utils::Vector3t<float> GetCameraPosition() override { return Demo::GetCameraPosition(); }
        Halvex::Utils::Vector3t<float> GetCameraTarget() override { return Demo::GetCameraTarget(); }
        Halvex::Utils::Vector3t<float> GetCameraUp() override { return Demo::GetCameraUp(); }
        void BindVariable(const Halvex::Utils::String& name, float* slot) override { Demo::BindVariable(name, slot); }
        void BindVariable3(float* slots, const Halvex::Utils::String& name) override
        {
            Demo::BindVariable3(slots, name);
        }

    private:
        Demo* demo;
    };

    void ComputeViewports();
    // The build's GLSL translations for an OpenGL device made with these
    // options; null when it shades through Cg.
    std::shared_ptr<const Halvex::Graphics::GLSLTranslations> GLSLPack(int options);
    void FrameLoop();

    static Demo* instance;

    DemoHost defaultHost;
    DemoHost* host;
    ElementServices services;
    Halvex::Utils::FileSystem* fileSystem;
    Halvex::Utils::Assets::Proxy* proxy = nullptr;
    Halvex::Utils::Timer* timer = nullptr;
    Launcher* launcher = nullptr;
    DemoScript* script = nullptr;
    int windowViewport[4] = {};
    int scriptViewport[4] = {};
    SoundSystem* soundSystem = nullptr;
    Soundtrack* soundtrack = nullptr;
    float length = 0;
    float frameDelta = 0;
    float time = 0;
    float framesPerSecond = 0;
    bool loading = false;
    bool running = false;

    Halvex::Graphics::Device* device = nullptr;
    Halvex::Utils::Transform* transform = nullptr;
    Halvex::Utils::State* state = nullptr;
    Halvex::AddOns::SuperShader* superShader = nullptr;
    Blitter* blitter = nullptr;
    InputSnapshot* input = nullptr;
};

} // namespace Torvu
