// The application, in sections:
//   host       the default (interactive) host
//   demo       construction and services
//   run        startup, loading and the frame loop

#include "Demo.h"

#include "Fit.h"
#include "torvu/render/Blitter.h"
#include "torvu/render/Framebuffer.h"
#include "torvu/script/CameraEditor.h"
#include "torvu/services/FatalError.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#ifdef _WIN32
#include "halvex/graphics/d3d9/D3D9Device.h"
#include "halvex/platform/DInputInputContext.h"
#else
#include "halvex/platform/SDLInputContext.h"
#endif
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"

#include <algorithm>

namespace Torvu {

using Halvex::Utils::String;

// ---------------------------------------------------------------- host

Launcher* DemoHost::CreateLauncher(const LauncherRequest& request) { return ShowLauncherDialog(request); }

void DemoHost::StartMusic(Soundtrack& soundtrack, bool muted)
{
    soundtrack.Play();
    // Muting turns the volume down after Play instead of leaving the music stopped, so a muted
    // show still has a running soundtrack to hand to FrameTime.
    if (muted) {
        soundtrack.SetVolume(0);
    }
}

// ---------------------------------------------------------------- demo

Demo* Demo::instance = nullptr;

// A null host selects the built-in defaultHost. The constructor only reads the script; the window,
// device, sound and timeline are made by Run. The proxy therefore starts without a device and gets
// one there through SetDevice.
Demo::Demo(const String& scriptName, Halvex::Utils::FileSystem* fileSystem, DemoHost* host)
    : host(host ? host : &defaultHost), services(this), fileSystem(fileSystem)
{
    loading = running = false;
    if (instance) {
        FatalError("Only one instance of Demo allowed!", "FATAL ERROR");
    }
    // Published before DemoScript is constructed, so that code run while the script is read can
    // already reach this Demo and its services.
    instance = this;
    Services::SetCurrent(&services);
    proxy = new Halvex::Utils::Assets::Proxy(fileSystem, nullptr, nullptr, nullptr);
    try {
        script = new DemoScript(scriptName, proxy);
    } catch (...) {
        // A script that fails to read, where the fatal error returns: no
        // destructor runs, so the place is given up here for the next Demo.
        proxy->Release();
        Services::SetCurrent(nullptr);
        instance = nullptr;
        throw;
    }
    frameDelta = 0;
    time = 0;
    loading = true;
}

// The show never destroys its Demo; tools and tests that do get their objects back.
Demo::~Demo()
{
    // Objects that draw go before the device they were made with, and the launcher, which owns the
    // way to the window, goes last. Deleting a null pointer does nothing, so the plain deletes
    // need no check, while the Release calls do.
    delete script;
    delete soundtrack;
    delete soundSystem;
    delete input;
    delete blitter;
    delete state;
    if (superShader) {
        superShader->Release();
    }
    if (transform) {
        delete transform;
    }
    delete timer;
    // After a completed Run the device is already released and null, so this block serves a Demo
    // that is destroyed without having reached the end of Run.
    if (device) {
        Halvex::Utils::State::ReleaseCache(device);
        device->Release();
    }
    // The proxy holds the last reference to the device, whose context must go
    // before its window, and the window before the display it was made on.
    proxy->Release();
    delete launcher;
    Services::SetCurrent(nullptr);
    instance = nullptr;
}

// These read the Demo's fields at each call and keep no copies, because the device and state are
// created in Run, long after the services were made current.
Halvex::Graphics::Device* Demo::ElementServices::GetDevice() { return demo->device; }
Halvex::Utils::State* Demo::ElementServices::GetState() { return demo->state; }
// The script pointer is assigned only when DemoScript's constructor has returned; the check covers
// calls made before that.
Loader* Demo::ElementServices::GetLoader() { return demo->script ? demo->script->GetLoader() : nullptr; }

// The static getters from here on go through instance without checking it, so a Demo must exist
// when they are called. Those that read the soundtrack give 0 until Run has opened it.
float Demo::GetTime() { return instance->time; }
float Demo::GetFrameDelta() { return instance->frameDelta; }
float Demo::GetFps() { return instance->framesPerSecond; }
float Demo::GetLength() { return instance->soundtrack ? instance->soundtrack->GetLength() : 0.0f; }

// The index is not checked against the number of bands; the caller must keep it in range.
float Demo::GetSpectrumBand(int index)
{
    return instance->soundtrack ? instance->soundtrack->GetSpectrum()[index] : 0.0f;
}

float Demo::GetAspect() { return instance->script->GetAspect(); }
String Demo::GetTitle() { return instance->script->GetTitle(); }
String Demo::GetNfo() { return instance->script->GetNfo(); }
String Demo::GetSoundtrackName() { return instance->script->GetSoundtrack(); }

// Elements 2 and 3 are the width and height, after the x and y offsets. They hold meaningful
// values once Run has called ComputeViewports.
Halvex::Utils::Vector2t<int> Demo::GetWindowViewportSize()
{
    return Halvex::Utils::Vector2t<int>(instance->windowViewport[2], instance->windowViewport[3]);
}

Halvex::Utils::Vector2t<int> Demo::GetScriptViewportSize()
{
    return Halvex::Utils::Vector2t<int>(instance->scriptViewport[2], instance->scriptViewport[3]);
}

void Demo::BindVariable(const String& name, float* slot) { instance->script->GetFloatVariable(name)->Bind(slot); }

// The name is a prefix: "eye" binds eye.x, eye.y and eye.z to slots[0], slots[1] and slots[2], so
// slots must point to at least three floats.
void Demo::BindVariable3(float* slots, const String& name)
{
    instance->script->GetFloatVariable(name + ".x")->Bind(&slots[0]);
    instance->script->GetFloatVariable(name + ".y")->Bind(&slots[1]);
    instance->script->GetFloatVariable(name + ".z")->Bind(&slots[2]);
}

Halvex::Graphics::Device* Demo::GetDevice() { return instance->device; }
Halvex::Utils::Assets::Proxy* Demo::GetProxy() { return instance->proxy; }
Halvex::Utils::Transform* Demo::GetTransform() { return instance->transform; }
Halvex::Utils::State* Demo::GetState() { return instance->state; }
Halvex::AddOns::SuperShader* Demo::GetSuperShader() { return instance->superShader; }
Blitter* Demo::GetBlitter() { return instance->blitter; }

namespace {

// Takes the getter as a member pointer so that position, target and up share one chain of checks.
// The fallback is returned when there is no Demo, no script or no camera editor.
Halvex::Utils::Vector3t<float> Applied(const Halvex::Utils::Vector3t<float>& (CameraEditor::*get)() const,
                                       Halvex::Utils::Vector3t<float> fallback)
{
    DemoScript* script = Demo::Get() ? Demo::Get()->GetScript() : nullptr;
    CameraEditor* editor = script ? script->GetCameraEditor() : nullptr;
    return editor ? (editor->*get)() : fallback;
}

} // namespace

// The three fallbacks form one consistent view: from the origin, looking along negative y, with z
// up. Change them together, since a target equal to the position or an up vector parallel to the
// view gives no usable camera.
Halvex::Utils::Vector3t<float> Demo::GetCameraPosition()
{
    return Applied(&CameraEditor::GetAppliedPosition, Halvex::Utils::Vector3t<float>(0, 0, 0));
}

Halvex::Utils::Vector3t<float> Demo::GetCameraTarget()
{
    return Applied(&CameraEditor::GetAppliedTarget, Halvex::Utils::Vector3t<float>(0, -1, 0));
}

Halvex::Utils::Vector3t<float> Demo::GetCameraUp()
{
    return Applied(&CameraEditor::GetAppliedUp, Halvex::Utils::Vector3t<float>(0, 0, 1));
}
InputSnapshot* Demo::GetInput() { return instance->input; }
Halvex::Utils::FileSystem* Demo::GetFileSystem() { return instance->fileSystem; }

// ---------------------------------------------------------------- run

void Demo::ComputeViewports()
{
    // Both fits use the same pair of aspects and differ only in the size: the launcher's
    // resolution for the window, the script's own width and height for the other. The launcher
    // must exist by now.
    const Halvex::Utils::Vector2t<int> resolution = launcher->GetResolution();
    const Halvex::Utils::Vector4t<int> w =
        Fit(resolution.x, resolution.y, script->GetAspect(), launcher->GetAspect());
    const Halvex::Utils::Vector4t<int> s =
        Fit(script->GetWidth(), script->GetHeight(), script->GetAspect(), launcher->GetAspect());
    const int window[4] = {w.x, w.y, w.z, w.w}, scripted[4] = {s.x, s.y, s.z, s.w};
    std::copy(window, window + 4, windowViewport);
    std::copy(scripted, scripted + 4, scriptViewport);
}

// Null means that Cg compiles the shaders, which needs Cg to be present and the GLSL option to be
// off. Otherwise the translations are opened from the demo's file system. This runs while the
// arguments of CreateOpenGLDevice are evaluated, so it cannot use the device.
std::shared_ptr<const Halvex::Graphics::GLSLTranslations> Demo::GLSLPack(int options)
{
    using namespace Halvex::Graphics;
    // Cg's shaders need none.
    if (OpenGLHasCg() && !(options & DeviceOptionShadingGLSL)) {
        return nullptr;
    }
    return std::make_shared<const GLSLTranslations>(GLSLTranslations::Open(fileSystem, OpenGLShadingTarget()));
}

int Demo::Run()
{
    using namespace Halvex::Graphics;

    LauncherRequest request;
    request.title = script->GetTitle();
    request.nfo = script->GetNfo();
    request.soundtrack = script->GetSoundtrack();
    request.files = fileSystem;
    launcher = host->CreateLauncher(request);

#ifdef _WIN32
    if (launcher->GetBackend() == LauncherBackendDirect3D9) {
        device = CreateD3D9Device(launcher->GetWindow(), DepthStencilFormatD24S8, launcher->GetMultisampleCount(),
                                  launcher->GetOptions());
    } else {
        device = CreateOpenGLDevice(launcher->GetWindow(), DepthStencilFormatD24S8, launcher->GetMultisampleCount(),
                                    launcher->GetOptions(), GLSLPack(launcher->GetOptions()));
    }
#else
    if (launcher->GetBackend() != LauncherBackendOpenGL) {
        FatalError("The Direct3D 9 backend belongs to the Windows build of this program. Choose \"OpenGL 2\" here.",
                   "Unhandled Exception");
    }
    device = CreateOpenGLDevice(launcher->GetWindow(), DepthStencilFormatD24S8, launcher->GetMultisampleCount(),
                                launcher->GetOptions(), GLSLPack(launcher->GetOptions()));
#endif
    // Has to come before the shader, blitter and timeline below, which are built on a proxy that
    // knows its device.
    proxy->SetDevice(device);
    device->Clear(ClearColor | ClearDepth | ClearStencil, 0, 0, 0, 0, 1.0f, 0);
    ComputeViewports();
    device->SetViewport(windowViewport[0], windowViewport[1], windowViewport[2], windowViewport[3]);

#ifdef _WIN32
    input = new InputSnapshot(new Halvex::Input::DInputInputContext(launcher->GetWindow()), launcher->GetWindow());
#else
    input = new InputSnapshot(new Halvex::Input::SDLInputContext(launcher->GetWindow()), launcher->GetWindow());
#endif

    // The host's last chance to act before the sound system is created.
    host->BeforeSound();
    soundSystem = new SoundSystem;
    soundSystem->EnableSpectrum();
    {
        // The reference to the stream is dropped at the end of this block, once the Soundtrack has
        // been constructed from it.
        const Halvex::Ref<Halvex::Utils::InputStream> stream(fileSystem->Open(script->GetSoundtrack()));
        soundtrack = new Soundtrack(stream.Get());
    }
    // Kept for the frame loop, which passes it to each timeline element and stops when the time
    // reaches it.
    length = soundtrack->GetLength();

    superShader = new Halvex::AddOns::SuperShader(proxy);
    transform = new Halvex::Utils::Transform(device);
    state = new Halvex::Utils::State(device);
    blitter = new Blitter;

    {
        // Layers draw once while loading; a throw there must not leave a target bound.
        FramebufferScope targets;
        script->BuildTimeline();
    }
    host->TimelineBuilt();

    timer = new Halvex::Utils::Timer;
    if (Loader* loader = script->GetLoader()) {
        const double fadeSeconds = host->LoaderFadeSeconds();
        while (timer->Elapsed() <= fadeSeconds) {
            // Fades in over half a second: 0.25 s gives 0.5, and from 0.5 s on the clamp holds it
            // at 1 until fadeSeconds have passed.
            float fade = float(2.0 * timer->Elapsed());
            fade = fade < 0 ? 0 : fade > 1 ? 1 : fade;
            loader->Run(1.0f, fade, 1.0f);
        }
    }

    host->StartMusic(*soundtrack, launcher->IsMuted());
    // Restarted so that the loader's fade is not counted in the time measured for the frames.
    timer->Reset();
    running = true;
    FrameLoop();

    // The last frame drawn is not presented; the process ends after this.
    device->Release();
    // Cleared so that the destructor does not release the device a second time.
    device = nullptr;
    return 0;
}

void Demo::FrameLoop()
{
    using namespace Halvex::Graphics;
    const Halvex::Utils::Array<TimelineElement*>& main = script->GetMain();
    FramebufferScope targets;
    while (running) {
        time = host->FrameTime(*soundtrack);
        frameDelta = host->FrameDelta(*timer);
        framesPerSecond = (float)timer->Fps();
        input->Update();
        // Presenting at the top shows what the previous pass drew, so the time and input above are
        // read before any wait in Present. A failure ends the show without drawing another frame.
        if (!device->Present()) {
            running = false;
            break;
        }
        // Direct3D 9 clears only inside the viewport, so it is widened to the whole window first;
        // otherwise the borders around a fitted picture could keep old pixels.
        device->SetViewport(0, 0, launcher->GetWindow()->GetWidth(), launcher->GetWindow()->GetHeight());
        device->Clear(ClearColor | ClearDepth | ClearStencil, 0, 0, 0, 0, 1.0f, 0);
        device->SetViewport(windowViewport[0], windowViewport[1], windowViewport[2], windowViewport[3]);
        // List order is drawing order: a later element draws over an earlier one.
        for (int i = 0; i < main.Count(); ++i) {
            main[i]->Run(time, 0, length);
        }
        // The host gets the full window size, not the fitted viewport, and can end the show by
        // returning false. This and the two checks below only clear the flag, so the pass finishes
        // first.
        if (!host->FrameDrawn(*device, launcher->GetWindow()->GetWidth(), launcher->GetWindow()->GetHeight())) {
            running = false;
        }
        if (input->EscapePressed()) {
            running = false;
        }
        if (time >= length) {
            running = false;
        }
    }
}

} // namespace Torvu
