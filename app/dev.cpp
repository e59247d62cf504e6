// parvo-dev: the show for its authors. It reads the content straight from the
// source folders, rebuilds the show at the same moment when a file it read
// changes, shows errors on screen while the last good show plays on, and
// lets the author pause, seek and loop.
//
//   parvo-dev [--start SECONDS] [--size WxH] [--window] [--data DIR]... [--rocket [HOST:PORT]]
//
// Full screen at the given size, or in a window with --window.
// The content comes from the source tree's data/archive and the build's
// generated folder, or from the --data folders given (looked up in order).
// What it does is also told on standard output, a line each.
//
// Keys: Space pause/resume, Left/Right one bar back/forward, Page Up/Down
// previous/next section, Home restart, L loop the current section, F1 the
// head-up line, Tab the sync editor (its keys in the README), F2 free flight
// (W/A/S/D/Q/E move, Shift faster, drag with the left button to look, the
// wheel zooms), Escape quit.
//
// The authors' player, in sections:
//   options  the command line
//   files    the watched content folders and the rebuild's snapshot
//   session  what survives a rebuild, and writing files whole
//   host     the show's host: keys, the sync editor, Rocket, free flight, the head-up line
//   runs     one build and run of the show, and main

#include "FixedLauncher.h"
#include "Overlay2D.h"
#include "RocketClient.h"
#include "SyncFile.h"
#include "SyncPanel.h"

#include "torvu/Demo.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#include "torvu/archive/DirectoryFileSystem.h"
#include "torvu/archive/MemoryFile.h"
#include "torvu/services/FatalError.h"
#include "torvu/script/CameraEditor.h"
#include "torvu/script/FreeFlight.h"
#include "torvu/sync/SyncEditor.h"
#include "torvu/timeline/Timeline.h"
#include "halvex/assets/Font.h"
#include "halvex/assets/Proxy.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/Exception.h"
#include "halvex/render/State.h"
#include "halvex/utils/Timer.h"
#include "halvex/render/Transform.h"
#include "parvo/Layers.h"
#include "tools/args/Arguments.h"

#include <SDL2/SDL.h>
#include <tinyxml.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Halvex::Utils::String;

// ---------------------------------------------------------------- options

struct Options {
    double start = 0;
    int width = 1280, height = 720;
    bool fullscreen = true;
    std::vector<std::string> data;
    // A GNU Rocket sync editor to follow, when given.
    bool rocket = false;
    std::string rocketHost = "127.0.0.1";
    int rocketPort = App::RocketClient::defaultPort;
    bool glsl = false;
};

const char usage[] = "usage: parvo-dev [--start SECONDS] [--size WxH] [--window] [--data DIR]... "
                     "[--rocket [HOST:PORT]] [--shading glsl|cg]\n";

[[noreturn]] void Usage(const char* problem)
{
    std::fprintf(stderr, "parvo-dev: %s\n%s", problem, usage);
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s", usage);
            std::exit(0);
        }
        if (a == "--window") {
            o.fullscreen = false;
            continue;
        }
        if (a == "--rocket") {
            o.rocket = true;
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 &&
                !App::RocketClient::ParseAddress(argv[++i], &o.rocketHost, &o.rocketPort)) {
                Usage("--rocket takes HOST:PORT, [IPV6]:PORT or HOST");
            }
            continue;
        }
        if (i + 1 >= argc) {
            Usage(("missing value for " + a).c_str());
        }
        const char* v = argv[++i];
        if (a == "--start") {
            char* end = nullptr;
            o.start = std::strtod(v, &end);
            if (end == v || *end || !(o.start >= 0)) {
                Usage("--start takes seconds");
            }
        } else if (a == "--data") {
            o.data.push_back(v);
        } else if (a == "--shading") {
            if (!Tools::ParseShading(v, &o.glsl)) {
                Usage("the shading is glsl or cg");
            }
            if (!o.glsl && !Halvex::Graphics::OpenGLHasCg()) {
                Usage("this build shades in GLSL only");
            }
        } else if (a == "--size") {
            if (!Tools::ParseFrameSize(v, &o.width, &o.height)) {
                Usage("the size is WxH, from 16x16 to 7680x4320");
            }
        } else {
            Usage(("unknown option " + a).c_str());
        }
    }
    return o;
}

// ---------------------------------------------------------------- files

// The script's own report of a fault, thrown back here instead of ending the program.
struct ScriptFault {
    std::string message, caption;
};

void ThrowFault(const String& message, const String& caption) { throw ScriptFault{message.CStr(), caption.CStr()}; }

long long ModifiedNs(const std::string& path)
{
    struct stat s;
    if (stat(path.c_str(), &s) != 0) {
        return -1;
    }
    return (long long)s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec;
}

// The content folders, watched: every file the show opens is remembered with
// its modification time and its bytes. A run can be served from the bytes of
// an earlier run (the last good show) while the disk is still watched.
class WatchedFiles : public Halvex::Utils::FileSystem {
public:
    using Snapshot = std::map<std::string, std::string>;

    WatchedFiles(const std::vector<std::string>& roots, const Snapshot* served) : served(served)
    {
        for (const std::string& root : roots) {
            folders.AddRoot(root.c_str());
        }
    }

    Halvex::Utils::InputStream* Open(String name) override
    {
        const std::string key = name.CStr();
        const String path = folders.Resolve(name);
        watched[path.Length() ? path.CStr() : ""] = path.Length() ? ModifiedNs(path.CStr()) : -1;
        std::string bytes;
        if (served && served->count(key)) {
            bytes = served->at(key);
        } else {
            Halvex::Utils::InputStream* file = folders.Open(name);
            bytes.resize(size_t(file->GetSize()));
            if (!bytes.empty()) {
                file->Read(&bytes[0], 1, int(bytes.size()));
            }
            file->Release();
        }
        read[key] = bytes;
        char* copy = new char[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        return new Torvu::MemoryFile(int(bytes.size()), copy);
    }

    // True when a file read since the start of the run changed on disk.
    bool Changed() const
    {
        for (const auto& w : watched) {
            if (!w.first.empty() && ModifiedNs(w.first) != w.second) {
                return true;
            }
        }
        return false;
    }

    const Snapshot& Read() const { return read; }

    // Where a file the show read lies on disk ("" when not in a folder).
    std::string PathOf(const std::string& name) { return folders.Resolve(name.c_str()).CStr(); }
    // A file the player wrote itself is not a change to rebuild for.
    void Wrote(const std::string& path, const std::string& bytes, const std::string& name)
    {
        if (watched.count(path)) {
            watched[path] = ModifiedNs(path);
        }
        read[name] = bytes;
    }

private:
    Torvu::DirectoryFileSystem folders;
    const Snapshot* served;
    std::map<std::string, long long> watched;
    Snapshot read;
};

// ---------------------------------------------------------------- session

// A line on standard output for whoever drives the player.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::printf("parvo-dev: ");
    std::vprintf(format, args);
    std::printf("\n");
    std::fflush(stdout);
    va_end(args);
}

// What survives a rebuild.
struct Session {
    double time = 0;
    bool paused = false;
    bool hud = true;
    bool looping = false;
    double loopFrom = 0, loopTo = 0;
    std::string error;  // shown while set
    bool quit = false;
    double changedAt = 0;  // when the change that is being rebuilt for was seen
    // The sync editor: made on first use, kept across rebuilds with its
    // cursor, history and unsaved changes.
    std::unique_ptr<Torvu::SyncEditor> editor;
    bool editing = false;
    App::SyncPanel panel;
    bool summarised = false;
    std::string syncPath;  // the sync file on disk, for the recovery file
    bool toldRecovered = false;
    // The last good show plays after a failed rebuild: its tracks are not what is on disk.
    bool stale = false;
    std::string syncText;  // the editor's tracks as a file, when the show that had them ended
    std::unique_ptr<App::RocketClient> rocket;
    // Free flight: the camera the author flies, drawn instead of the script's.
    bool flying = false;
    Torvu::CameraEditor::Values flight;
};

// ---------------------------------------------------------------- host

class DevHost : public Torvu::DemoHost {
public:
    DevHost(const Options& o, Session& session, WatchedFiles* files, bool firstRun, Halvex::SDLWindow*& window)
        : options(o), session(session), files(files), firstRun(firstRun), window(window)
    {
        // Every key press is seen as it arrives: a tap shorter than a frame
        // would be missed by looking at the keyboard's state once a frame.
        SDL_AddEventWatch(WatchKeys, this);
    }
    ~DevHost() override { SDL_DelEventWatch(WatchKeys, this); }

    // One window for every rebuild: the driver is not taken down and set up
    // again with each one (llvmpipe can hang tearing itself down).
    Torvu::Launcher* CreateLauncher(const Torvu::LauncherRequest& request) override
    {
        if (!window) {
            window = new Halvex::SDLWindow(options.width, options.height, request.title, false);
        }
        return new App::FixedLauncher(window, 0,
                                      (options.fullscreen ? Halvex::Graphics::DeviceOptionFullscreen : 0) |
                                          (options.glsl ? Halvex::Graphics::DeviceOptionShadingGLSL : 0));
    }

    double LoaderFadeSeconds() override { return firstRun ? 1.0 : 0.0; }

    void StartMusic(Torvu::Soundtrack& soundtrack, bool) override
    {
        music = &soundtrack;
        length = soundtrack.GetLength();
        soundtrack.Play();
        Seek(session.time);
        soundtrack.SetPaused(session.paused);
        if (session.changedAt > 0) {
            Say("playing from %.2f s%s, %.2f s after the change", session.time, session.paused ? " (paused)" : "",
                Halvex::Utils::Now() - session.changedAt);
            session.changedAt = 0;
        } else {
            Say("playing from %.2f s%s", session.time, session.paused ? " (paused)" : "");
        }
        Torvu::DemoScript* script = Torvu::Demo::Get()->GetScript();
        const String bar = script->ResolveDefine("BAR");
        barSeconds = bar != "BAR" && bar.ToFloat() > 0 ? bar.ToFloat() : 2.0;
        const Halvex::Utils::Array<Torvu::TimelineElement*>& main = script->GetMain();
        for (int i = 0; i < main.Count(); ++i) {
            if (auto* window = dynamic_cast<Torvu::Timeline*>(main[i])) {
                sections.push_back({window->from, window->to});
            }
        }
        lastCheck = Halvex::Utils::Now();
        if (script->GetSync()) {
            session.syncPath = files->PathOf(script->GetSyncDescriptor().CStr());
            TellRecovered();
        }
        session.panel.Forget();
        if (session.rocket && script->GetSync()) {
            session.rocket->Attach(script->GetSync());
        }
        if (session.editor) {
            lastStatus = session.editor->GetStatusCount();
            if (script->GetSync()) {
                session.editor->Attach(script->GetSync());
            } else {
                session.editing = false;
            }
        }
    }

    float FrameTime(Torvu::Soundtrack& soundtrack) override
    {
        Keys();
        Flight();
        double t = session.paused ? session.time : soundtrack.GetTime();
        if (session.looping && t >= session.loopTo) {
            Seek(session.loopFrom);
            t = session.loopFrom;
        }
        if (session.rocket) {
            t = FollowRocket(t);
        }
        if (session.editing) {
            Torvu::SyncEditor& editor = *session.editor;
            const Torvu::SyncTracks* grid = editor.GetTracks();
            if (editor.IsLooping() && t >= grid->SecondsAt(editor.GetLoopTo() + 1)) {
                Seek(grid->SecondsAt(editor.GetLoopFrom()));
                t = session.time;
            }
            if (!session.paused) {
                editor.SetRow(int(grid->RowAt(t)));
            }
        }
        // The player stays open at the end, held on the last frame.
        if (t >= length - 0.01) {
            t = length - 0.01;
            if (!session.paused) {
                session.paused = true;
                soundtrack.SetPaused(true);
            }
        }
        session.time = t;
        return float(t);
    }

    float FrameDelta(Halvex::Utils::Timer& timer) override
    {
        const float delta = float(timer.Delta());
        return session.paused ? 0.0f : delta;
    }

    bool FrameDrawn(Halvex::Graphics::Device& device, int width, int height) override
    {
        frameSeconds = Halvex::Utils::Now() - frameStart;
        frameStart = Halvex::Utils::Now();
        if (session.editing) {
            session.panel.Draw(device, *session.editor, width, height);
        }
        DrawText(device, width, height);
        if (session.quit) {
            return false;
        }
        if (Halvex::Utils::Now() - lastCheck > 0.25) {
            lastCheck = Halvex::Utils::Now();
            if (files->Changed()) {
                Say("a file changed at %.2f s: rebuilding", session.time);
                session.changedAt = Halvex::Utils::Now();
                reload = true;
                return false;
            }
        }
        return true;
    }

    bool WantsReload() const { return reload; }

private:
    void Seek(double t)
    {
        t = t < 0 ? 0 : t > length - 0.01 ? length - 0.01 : t;
        session.time = t;
        music->SetTime(float(t));
    }

    int SectionAt(double t) const
    {
        for (size_t i = 0; i < sections.size(); ++i) {
            if (sections[i].first <= t && t < sections[i].second) {
                return int(i);
            }
        }
        return -1;
    }

    static int WatchKeys(void* self, SDL_Event* event)
    {
        DevHost* host = static_cast<DevHost*>(self);
        // The editor takes held keys' repeats too, to walk the rows.
        if (event->type == SDL_KEYDOWN && (!event->key.repeat || host->session.editing)) {
            host->presses.push_back(event->key.keysym);
        }
        if (event->type == SDL_MOUSEMOTION && (event->motion.state & SDL_BUTTON_LMASK)) {
            host->dragX += event->motion.xrel;
            host->dragY += event->motion.yrel;
        }
        if (event->type == SDL_MOUSEWHEEL) {
            host->wheel += event->wheel.y;
        }
        return 1;
    }

    // Keys act once per press, in the order pressed.
    bool Pressed(SDL_Scancode key)
    {
        for (size_t i = 0; i < presses.size(); ++i) {
            if (presses[i].scancode == key) {
                presses.erase(presses.begin() + long(i));
                return true;
            }
        }
        return false;
    }

    // An SDL key as the editor's key code: letters upper case, digits and
    // signs as they are (the keypad's too), the rest by name; -1 for none.
    static int EditorCode(const SDL_Keysym& k)
    {
        const SDL_Keycode s = k.sym;
        if (s >= SDLK_a && s <= SDLK_z) {
            return int('A' + (s - SDLK_a));
        }
        if ((s >= SDLK_0 && s <= SDLK_9) || s == SDLK_PERIOD || s == SDLK_MINUS) {
            return int(s);
        }
        if (s >= SDLK_KP_1 && s <= SDLK_KP_9) {
            return int('1' + (s - SDLK_KP_1));
        }
        switch (s) {
        case SDLK_KP_0: return '0';
        case SDLK_KP_PERIOD: return '.';
        case SDLK_KP_MINUS: return '-';
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Halvex::Input::KeyReturn;
        case SDLK_ESCAPE: return Halvex::Input::KeyEscape;
        case SDLK_UP: return Halvex::Input::KeyUp;
        case SDLK_DOWN: return Halvex::Input::KeyDown;
        case SDLK_LEFT: return Halvex::Input::KeyLeft;
        case SDLK_RIGHT: return Halvex::Input::KeyRight;
        case SDLK_PAGEUP: return Halvex::Input::KeyPageUp;
        case SDLK_PAGEDOWN: return Halvex::Input::KeyPageDown;
        case SDLK_HOME: return Halvex::Input::KeyHome;
        case SDLK_END: return Halvex::Input::KeyEnd;
        case SDLK_INSERT: return Halvex::Input::KeyInsert;
        case SDLK_DELETE: return Halvex::Input::KeyDelete;
        case SDLK_BACKSPACE: return Halvex::Input::KeyBackspace;
        default: return -1;
        }
    }

    // With the editor open, every key is the editor's but Space (pause),
    // Tab (close it), Ctrl+S (save), K (record the camera) and F1; Escape
    // that cancels nothing closes it.
    void EditorKeys()
    {
        Torvu::SyncEditor& editor = *session.editor;
        for (const SDL_Keysym& k : presses) {
            const bool control = (k.mod & KMOD_CTRL) != 0;
            if (k.scancode == SDL_SCANCODE_SPACE) {
                const double now = session.paused ? session.time : music->GetTime();
                session.paused = !session.paused;
                session.time = now;
                music->SetPaused(session.paused);
                Say("%s at %.2f s", session.paused ? "paused" : "resumed", now);
            } else if (k.scancode == SDL_SCANCODE_TAB) {
                session.editing = false;
                Say("sync editor closed");
            } else if (k.scancode == SDL_SCANCODE_F1) {
                session.hud = !session.hud;
            } else if (control && k.scancode == SDL_SCANCODE_S) {
                SaveSync();
            } else if (!control && k.scancode == SDL_SCANCODE_K) {
                RecordCamera();
            } else {
                const int code = EditorCode(k);
                if (code >= 0 && !editor.Handle({code, control, (k.mod & KMOD_SHIFT) != 0}) &&
                    code == Halvex::Input::KeyEscape) {
                    session.editing = false;
                    Say("sync editor closed");
                }
            }
        }
        presses.clear();
        // What the editor did, for whoever drives the player.
        if (editor.GetStatusCount() != lastStatus) {
            lastStatus = editor.GetStatusCount();
            Say("sync: %s at row %d", editor.GetStatus().c_str(), editor.GetRow());
        }
        int row;
        if (editor.TakeSeek(&row)) {
            Seek(editor.GetTracks()->SecondsAt(row));
        }
    }

    // What the Rocket editor asked for: rows, pause, saving. Returns the
    // show's time after it.
    double FollowRocket(double t)
    {
        Torvu::SyncTracks* sync = Torvu::Demo::Get()->GetScript()->GetSync();
        if (!sync) {
            return t;
        }
        const App::RocketClient::Requests r =
            session.rocket->Poll(int(std::floor(sync->RowAt(t))), Halvex::Utils::Now());
        std::string news;
        if (session.rocket->TakeNews(&news)) {
            Say("%s", news.c_str());
        }
        if (r.pauseChanged && r.paused != session.paused) {
            session.paused = r.paused;
            session.time = session.paused ? t : session.time;
            music->SetPaused(session.paused);
        }
        if (r.seek) {
            Seek(sync->SecondsAt(r.row));
        }
        if (r.save) {
            SaveSync();
        }
        return session.paused || r.seek ? session.time : t;
    }

    void SaveSync()
    {
        Torvu::DemoScript* script = Torvu::Demo::Get()->GetScript();
        if (!script->GetSync()) {
            Say("the script has no <sync> file to save");
            return;
        }
        const std::string name = script->GetSyncDescriptor().CStr();
        const std::string path = files->PathOf(name);
        if (path.empty()) {
            Say("%s is in no folder of the player's: not saved", name.c_str());
            return;
        }
        std::string said;
        const bool saved = App::SyncFile(path).Save(*script->GetSync(), session.stale, &said);
        Say("%s", said.c_str());
        if (!saved) {
            return;
        }
        files->Wrote(path, script->GetSync()->Write(), name);
        if (session.editor) {
            session.editor->MarkSaved();
        }
    }

    // Unsaved changes an earlier session left, said once at the start.
    void TellRecovered()
    {
        if (session.toldRecovered || session.syncPath.empty()) {
            return;
        }
        session.toldRecovered = true;
        for (const std::string& found : App::SyncFile(session.syncPath).Recovered()) {
            Say("unsaved sync changes of an earlier session are in %s: compare it with %s, then remove it",
                found.c_str(), session.syncPath.c_str());
        }
    }

    // The camera as the show draws it now, as keys on the cursor's row.
    void RecordCamera()
    {
        Torvu::CameraEditor* camera = Torvu::Demo::Get()->GetScript()->GetCameraEditor();
        if (!camera) {
            Say("the script has no camera to record");
            return;
        }
        const Torvu::CameraEditor::Values& v = camera->applied;
        session.editor->SetKeysAtCursor({{"camera:position.x", v.position.x},
                                         {"camera:position.y", v.position.y},
                                         {"camera:position.z", v.position.z},
                                         {"camera:target.x", v.target.x},
                                         {"camera:target.y", v.target.y},
                                         {"camera:target.z", v.target.z},
                                         {"camera:up.x", v.up.x},
                                         {"camera:up.y", v.up.y},
                                         {"camera:up.z", v.up.z},
                                         {"camera:fov", v.fov}});
        Say("camera recorded at row %d", session.editor->GetRow());
    }

    // F2: the author's own camera, from where the show's is now, or back to the show's.
    void ToggleFlight()
    {
        Torvu::CameraEditor* camera = Torvu::Demo::Get()->GetScript()->GetCameraEditor();
        if (!camera) {
            Say("the script has no camera to fly");
            return;
        }
        session.flying = !session.flying;
        if (session.flying) {
            session.flight = camera->applied;
            dragX = dragY = wheel = 0;
            Say("free flight: W/S forward/back, A/D left/right, Q/E down/up, Shift faster, drag to look, wheel zooms");
        } else {
            camera->live = true;
            Say("free flight off: the script's camera again");
        }
    }

    // While flying, the movement keys are the flight's: held, not pressed.
    void DropFlightKeys()
    {
        static const SDL_Scancode flightKeys[] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S,
                                                  SDL_SCANCODE_D, SDL_SCANCODE_Q, SDL_SCANCODE_E};
        for (size_t i = presses.size(); i-- > 0;) {
            const bool control = (presses[i].mod & KMOD_CTRL) != 0;
            for (SDL_Scancode key : flightKeys) {
                if (!control && presses[i].scancode == key) {
                    presses.erase(presses.begin() + long(i));
                    break;
                }
            }
        }
    }

    // The flown camera, moved by what is held since the last frame (on the
    // wall clock: flying works while the show is paused), drawn in place of
    // the script's camera.
    void Flight()
    {
        const double now = Halvex::Utils::Now();
        const float seconds = float(std::min(now - lastFlight, 0.25));
        lastFlight = now;
        Torvu::CameraEditor* camera = Torvu::Demo::Get()->GetScript()->GetCameraEditor();
        if (!camera || !session.flying) {
            dragX = dragY = wheel = 0;
            return;
        }
        const Uint8* held = SDL_GetKeyboardState(nullptr);
        const SDL_Keymod mod = SDL_GetModState();
        Torvu::FlightControls c;
        if (!(mod & KMOD_CTRL)) {
            c.forward = float(held[SDL_SCANCODE_W]) - float(held[SDL_SCANCODE_S]);
            c.right = float(held[SDL_SCANCODE_D]) - float(held[SDL_SCANCODE_A]);
            c.rise = float(held[SDL_SCANCODE_E]) - float(held[SDL_SCANCODE_Q]);
        }
        c.fast = (mod & KMOD_SHIFT) != 0;
        // A pixel of drag turns a quarter of a degree.
        c.yaw = float(-dragX) * 0.004f;
        c.pitch = float(-dragY) * 0.004f;
        c.zoom = float(-wheel) * 2.0f;
        dragX = dragY = wheel = 0;
        // The lens's shape and clip planes stay the section's.
        session.flight.aspect = camera->values.aspect;
        session.flight.nearz = camera->values.nearz;
        session.flight.farz = camera->values.farz;
        Torvu::Fly(session.flight, c, seconds);
        camera->live = false;
        camera->applied = session.flight;
    }

    void Keys()
    {
        Torvu::SyncTracks* sync = Torvu::Demo::Get()->GetScript()->GetSync();
        if (Pressed(SDL_SCANCODE_F2)) {
            ToggleFlight();
        }
        if (session.flying) {
            DropFlightKeys();
        }
        if (!session.editing && Pressed(SDL_SCANCODE_TAB)) {
            if (!sync) {
                Say("the script has no <sync> file to edit");
            } else {
                if (!session.editor) {
                    session.editor.reset(new Torvu::SyncEditor(sync));
                }
                if (!session.summarised) {
                    session.panel.Summarise(music->GetData(), music->GetSize(), *sync);
                    session.summarised = true;
                }
                session.editing = true;
                session.editor->SetRow(int(sync->RowAt(session.time)));
                Say("sync editor open: %d tracks", session.editor->GetColumnCount());
            }
        }
        if (session.editing) {
            EditorKeys();
            return;
        }
        const double now = session.paused ? session.time : music->GetTime();
        if (Pressed(SDL_SCANCODE_SPACE)) {
            session.paused = !session.paused;
            session.time = now;
            music->SetPaused(session.paused);
            Say("%s at %.2f s", session.paused ? "paused" : "resumed", now);
        }
        if (Pressed(SDL_SCANCODE_LEFT)) {
            Seek(now - barSeconds);
        }
        if (Pressed(SDL_SCANCODE_RIGHT)) {
            Seek(now + barSeconds);
        }
        if (Pressed(SDL_SCANCODE_HOME)) {
            Seek(0);
        }
        const int section = SectionAt(now);
        if (Pressed(SDL_SCANCODE_PAGEUP)) {
            // Within the first bar of a section, back to the one before it.
            double target = 0;
            for (const auto& s : sections) {
                if (s.first < now - 0.5) {
                    target = std::max(target, s.first);
                }
            }
            Seek(target);
        }
        if (Pressed(SDL_SCANCODE_PAGEDOWN)) {
            for (const auto& s : sections) {
                if (s.first > now + 0.01) {
                    Seek(s.first);
                    break;
                }
            }
        }
        if (Pressed(SDL_SCANCODE_L)) {
            session.looping = !session.looping && section >= 0;
            if (session.looping) {
                session.loopFrom = sections[section].first;
                session.loopTo = std::min(sections[section].second, length - 0.01);
            }
        }
        if (Pressed(SDL_SCANCODE_F1)) {
            session.hud = !session.hud;
        }
        if (Pressed(SDL_SCANCODE_ESCAPE)) {
            session.quit = true;
        }
        presses.clear();
    }

    // The head-up line and any error, in the engine's own font.
    void DrawText(Halvex::Graphics::Device& device, int width, int height)
    {
        if (!session.hud && session.error.empty()) {
            return;
        }
        App::BeginOverlay2D(device, width, height, "Fonts/calibri.ttf:20", font, program);
        device.SetProgram(program);
        const float resolution[2] = {float(width), float(height)};
        program->GetParameter("Resolution")->SetFloat2(1, resolution);
        program->GetParameter("Tex")->SetSampler(font->GetTexture());
        Halvex::Utils::Vector2t<float> end;
        font->Begin();
        if (session.hud) {
            const double t = session.time;
            const int bar = int(t / barSeconds) + 1;
            const int beat = int(std::fmod(t, barSeconds) / (barSeconds / 4)) + 1;
            char line[160];
            std::snprintf(line, sizeof line, "%02d:%05.2f   bar %d beat %d   %.1f fps   %.1f ms%s%s%s", int(t) / 60,
                          std::fmod(t, 60.0), bar, beat, frameSeconds > 0 ? 1 / frameSeconds : 0.0,
                          frameSeconds * 1000, session.paused ? "   paused" : "", session.looping ? "   loop" : "",
                          session.flying ? "   flying" : "");
            font->SetColor(1, 1, 1, 1);
            // On the line the editor's panel keeps for it under its status line, when it is open.
            font->DrawText(end, line, session.editing ? App::SyncPanel::footerLineX : 12.0f,
                           session.editing ? App::SyncPanel::FooterLineY(height) : 28);
        }
        if (!session.error.empty()) {
            font->SetColor(1, 0.35f, 0.3f, 1);
            if (errorText.Length() == 0) {
                errorText = session.error.c_str();  // made once, not every frame
            }
            font->DrawText(end, errorText, 12, 40, float(width - 12), float(height - 12), true);
        }
        font->End();
        Torvu::Services::Current()->GetState()->SetDefaults();
    }

    Options options;
    Session& session;
    WatchedFiles* files;
    bool firstRun;
    Halvex::SDLWindow*& window;
    Torvu::Soundtrack* music = nullptr;
    double length = 0, barSeconds = 2;
    std::vector<std::pair<double, double>> sections;
    std::vector<SDL_Keysym> presses;
    int lastStatus = 0;
    int dragX = 0, dragY = 0, wheel = 0;
    double lastFlight = 0;
    double lastCheck = 0, frameStart = 0, frameSeconds = 0;
    bool reload = false;
    Halvex::Utils::Assets::Font* font = nullptr;
    Halvex::Graphics::Program* program = nullptr;
    String errorText;
};

// ---------------------------------------------------------------- runs

// The loader's XML messages name the fault but not the place: the file and
// line of every XML file of the attempt that does not parse.
std::string WhereXmlBreaks(const WatchedFiles::Snapshot& read)
{
    std::string where;
    for (const auto& file : read) {
        const std::string& name = file.first;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) {
            continue;
        }
        std::vector<char> text(file.second.begin(), file.second.end());
        text.resize(text.size() + Halvex::Utils::Xml::tinyXmlTerminator, 0);
        // The loader has said why already; TinyXML would recurse through every level.
        if (Halvex::Utils::Xml::XmlNestsDeeperThan(text.data(), text.size(), Halvex::Utils::Xml::maxXmlDepth)) {
            continue;
        }
        TiXmlDocument document;
        document.Parse(text.data());
        if (document.Error()) {
            where += "\n" + name + ", line " + std::to_string(document.ErrorRow()) + ", column " +
                     std::to_string(document.ErrorCol()) + ": " + document.ErrorDesc();
        }
    }
    return where;
}

enum class Outcome { Quit, Reload, Failed };

// One build and run of the show over the given files.
Outcome RunShow(const Options& options, Session& session, WatchedFiles* files, bool firstRun,
               Halvex::SDLWindow*& window)
{
    DevHost host(options, session, files, firstRun, window);
    {
        Torvu::Demo demo("demo.xml", files, &host);
        // The script's tracks go with it, whether the run ends or fails: the
        // editor keeps their text, changes included, and nothing keeps a
        // pointer to them.
        struct LetGo {
            Session& session;
            ~LetGo()
            {
                if (session.editor && session.editor->GetTracks()) {
                    session.syncText = session.editor->GetTracks()->Write();
                    session.editor->Detach();
                }
                if (session.rocket) {
                    session.rocket->Detach();
                }
            }
        } letGo{session};
        Parvo::RegisterLayers(demo.GetScript());
        demo.Run();
    }
    // Every program went with the device.
    Halvex::Utils::Transform::ReleaseAllPrograms();
    return host.WantsReload() ? Outcome::Reload : Outcome::Quit;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "parvo-dev: needs a display (set DISPLAY, or run it under xvfb-run)\n");
        return 1;
    }
    Torvu::SetFatalErrorHandler(ThrowFault);
    const std::vector<std::string> roots =
        options.data.empty() ? std::vector<std::string>{PARVO_SOURCE_DIR "/data/archive", PARVO_BINARY_DIR "/generated"}
                             : options.data;
    Session session;
    session.time = options.start;
    if (options.rocket) {
        session.rocket.reset(new App::RocketClient(options.rocketHost, options.rocketPort));
        Say("following the sync editor at %s%s%s:%d", options.rocketHost.find(':') != std::string::npos ? "[" : "",
            options.rocketHost.c_str(), options.rocketHost.find(':') != std::string::npos ? "]" : "",
            options.rocketPort);
    }
    Halvex::SDLWindow* window = nullptr;
    WatchedFiles::Snapshot lastGood;
    bool haveGood = false, first = true, fallback = false;
    for (;;) {
        // After a failure the last good files play on, the error over them,
        // while the disk is watched for the mend.
        WatchedFiles* files = new WatchedFiles(roots, fallback ? &lastGood : nullptr);
        if (!fallback) {
            session.error.clear();
        }
        Outcome outcome;
        try {
            outcome = RunShow(options, session, files, first, window);
            if (!fallback) {
                lastGood = files->Read();
                haveGood = true;
            }
        } catch (const ScriptFault& f) {
            session.error = f.caption + ": " + f.message + WhereXmlBreaks(files->Read());
            outcome = Outcome::Failed;
        } catch (const std::exception& e) {
            // The framework's failures and the standard ones (out of memory
            // too): the last good show plays on under the message.
            session.error = e.what() + WhereXmlBreaks(files->Read());
            outcome = Outcome::Failed;
        }
        Halvex::Utils::Transform::ReleaseAllPrograms();
        first = false;
        session.stale = false;
        auto quit = [&] {
            // Changes never saved are not lost with the player.
            if (session.editor && session.editor->IsDirty() && !session.syncText.empty()) {
                const App::SyncFile file(session.syncPath.empty() ? std::string("sync.xml") : session.syncPath);
                std::string why;
                const std::string kept = file.Recover(session.syncText, &why);
                if (!kept.empty()) {
                    Say("unsaved sync changes written to %s", kept.c_str());
                } else {
                    Say("could not write the unsaved sync changes beside %s: %s", file.GetPath().c_str(), why.c_str());
                }
            }
            files->Release();
            if (window) {
                window->Release();
            }
            return 0;
        };
        if (outcome == Outcome::Quit) {
            return quit();
        }
        if (outcome == Outcome::Failed) {
            Say("%s", session.error.c_str());
            if (!fallback && haveGood) {
                Say("the last good show plays on");
                fallback = true;
                session.stale = true;
                files->Release();
                continue;
            }
            // Nothing good to show: wait for the next change on disk. SDL turns
            // SIGINT and SIGTERM into a quit event, which only a pump sees.
            bool quitRequested = false;
            while (!files->Changed() && !(quitRequested = SDL_QuitRequested())) {
                SDL_Delay(250);
            }
            if (quitRequested) {
                return quit();
            }
        }
        fallback = false;
        files->Release();
    }
}
