// parvo-bench: plays the show on the real device, offscreen with no
// read-back, and reports where the time and memory go as Markdown.
//
//   parvo-bench [--size WxH] [--multisample N] [--step SECONDS] [--start S] [--end S]
//               [--check-allocations]
//
// With --check-allocations it prints only the allocation count and exits 1
// when our own code allocated during the timed pass: the frame loop must not.
//
// Every frame's show time is set like the capture's, so each run draws the
// same frames: a warm-up pass over the whole show (one frame a second) lets
// every program compile and every lazy object appear, then the timed pass
// draws one frame every --step seconds. The effects are told that --step
// passed between frames, so the default, 1/30 s, plays the show as a viewer
// at 30 frames a second sees it: effects that follow their targets over time
// (the slime, the smoke) take the shapes they take in playback, and those
// shapes decide how much there is to draw. A frame's time runs from the start
// of the frame to the end of the GPU's work on it (the device's Finish).
//
// Heap allocations during the timed pass are counted by interposing the C
// allocator and operator new, and split by the caller's module: this
// program (our code, linked in statically, and the C++ library it calls) or
// any other shared library (the OpenGL driver, X11, LLVM's shader compiler).
//
// The benchmark, in sections:
//   allocations  counting the heap allocations by module
//   options      the clock, the command line and the report's numbers
//   timing       the pass profile and the host that times every frame
//   tracks       the sync tracks' benchmark, and main

#include "FixedLauncher.h"
#include "Startup.h"
#include "tools/args/Arguments.h"

#include "torvu/Demo.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#include "torvu/sync/SyncTracks.h"
#include "torvu/archive/RarArchive.h"
#include "torvu/render/Blitter.h"
#include "torvu/services/FatalError.h"
#include "torvu/services/Services.h"
#include "torvu/timeline/Timeline.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/sound/Sound.h"
#include "halvex/utils/Exception.h"

#include <link.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
}

namespace {

// ---------------------------------------------------------------- allocations

// Address ranges of the code we count as ours.
struct Range {
    uintptr_t low = 0, high = 0;
    bool Holds(uintptr_t a) const { return a >= low && a < high; }
};
Range ourCode, cppLibrary;
std::atomic<bool> counting{false};
std::atomic<long> ourAllocations{0}, otherAllocations{0};

void Count(void* caller)
{
    if (!counting.load(std::memory_order_relaxed)) {
        return;
    }
    const uintptr_t a = reinterpret_cast<uintptr_t>(caller);
    if (ourCode.Holds(a) || cppLibrary.Holds(a)) {
        ourAllocations.fetch_add(1, std::memory_order_relaxed);
    } else {
        otherAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

int FindModules(dl_phdr_info* info, size_t, void*)
{
    const bool executable = !info->dlpi_name || !*info->dlpi_name;
    const bool cpp = info->dlpi_name && std::strstr(info->dlpi_name, "libstdc++");
    if (!executable && !cpp) {
        return 0;
    }
    Range& range = executable ? ourCode : cppLibrary;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X)) {
            range.low = info->dlpi_addr + h.p_vaddr;
            range.high = range.low + h.p_memsz;
        }
    }
    return 0;
}

} // namespace

extern "C" {
void* malloc(size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    Count(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}

void* operator new(size_t size)
{
    Count(__builtin_return_address(0));
    if (void* p = __libc_malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    Count(__builtin_return_address(0));
    if (void* p = __libc_malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    Count(__builtin_return_address(0));
    return __libc_malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }

namespace {

// ---------------------------------------------------------------- options

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Options {
    int width = 1280, height = 720, multisample = 0;
    double step = 1.0 / 30;
    double start = 0, end = 1e9;  // the timed pass's window of show time
    bool checkAllocations = false;
    bool profile = false;
    bool syncTracks = false;
    bool glsl = false;
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: parvo-bench [--size WxH] [--multisample N] [--step SECONDS] [--start S] [--end S] "
                         "[--check-allocations] [--profile] [--shading glsl|cg]\n       parvo-bench --sync-tracks\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check-allocations") {
            o.checkAllocations = true;
            continue;
        }
        if (a == "--profile") {
            o.profile = true;
            continue;
        }
        if (a == "--sync-tracks") {
            o.syncTracks = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
        }
        const char* v = argv[++i];
        if (a == "--size") {
            if (!Tools::ParseFrameSize(v, &o.width, &o.height)) {
                Usage();
            }
        } else if (a == "--shading") {
            if (!Tools::ParseShading(v, &o.glsl)) {
                Usage();
            }
            if (!o.glsl && !Halvex::Graphics::OpenGLHasCg()) {
                Usage();
            }
        } else if (a == "--multisample") {
            o.multisample = std::atoi(v);
        } else if (a == "--start") {
            o.start = std::atof(v);
        } else if (a == "--end") {
            o.end = std::atof(v);
        } else if (a == "--step") {
            o.step = std::atof(v);
            if (o.step < 0.01) {
                Usage();
            }
        } else {
            Usage();
        }
    }
    return o;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

std::string MinSec(double seconds)
{
    char text[16];
    const int s = int(seconds + 0.5);
    std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
    return text;
}

// ---------------------------------------------------------------- timing

// Finishes the GPU's work before and after every pass it is told of, so each
// pass's time is its own; children's time is taken from their parent's.
// Serialising the work this way slows the frame, so a profiled run's frame
// times are not the show's.
class Profile : public Torvu::PassProbe {
public:
    struct Entry {
        double time;  // show time of the frame
        const char* what;
        double seconds;
        bool fullScreen;
    };

    explicit Profile(size_t capacity) { entries.reserve(capacity); }

    void SetFrame(double t) { frame = t; }

    void Begin() override
    {
        Torvu::Services::Current()->GetDevice()->Finish();
        if (depth < maxDepth) {
            open[depth] = {Clock::now(), 0};
        }
        ++depth;
    }

    void End(const char* what, bool fullScreen) override
    {
        Torvu::Services::Current()->GetDevice()->Finish();
        if (depth == 0 || --depth >= maxDepth) {
            return;
        }
        const double elapsed = Since(open[depth].start);
        if (entries.size() < entries.capacity()) {
            entries.push_back({frame, what, elapsed - open[depth].children, fullScreen});
        }
        if (depth > 0) {
            open[depth - 1].children += elapsed;
        }
    }

    const std::vector<Entry>& GetEntries() const { return entries; }

private:
    static constexpr int maxDepth = 16;
    struct Open {
        Clock::time_point start;
        double children;
    };
    Open open[maxDepth];
    int depth = 0;
    double frame = 0;
    std::vector<Entry> entries;
};

class BenchHost : public Torvu::DemoHost {
public:
    BenchHost(const Options& o, Clock::time_point start) : options(o), programStart(start) {}

    Torvu::Launcher* CreateLauncher(const Torvu::LauncherRequest& request) override
    {
        scriptRead = Since(programStart);
        const Clock::time_point before = Clock::now();
        Torvu::Launcher* launcher =
            new App::FixedLauncher(options.width, options.height, options.multisample, request.title,
                                   options.glsl ? Halvex::Graphics::DeviceOptionShadingGLSL : 0);
        window = Since(before);
        deviceStart = Clock::now();
        return launcher;
    }

    void BeforeSound() override
    {
        device = Since(deviceStart);
        loadStart = Clock::now();
        Halvex::Sound::SetManualClock(true);
    }

    void StartMusic(Torvu::Soundtrack& soundtrack, bool) override
    {
        load = Since(loadStart);
        length = soundtrack.GetLength();
        soundtrack.Play();
        for (double t = 0; t < length; t += 1) {
            times.push_back(t);
        }
        warmFrames = times.size();
        for (double t = options.start; t < std::min(length, options.end); t += options.step) {
            times.push_back(t);
        }
        frameTimes.reserve(times.size());
        if (options.profile) {
            profile = new Profile(times.size() * 64);
            Torvu::Services::Current()->GetBlitter()->SetProbe(profile);
        }
    }

    float FrameTime(Torvu::Soundtrack& soundtrack) override
    {
        if (index == warmFrames) {
            counting = true;
        }
        frameStart = Clock::now();
        const float t = float(times[index]);
        if (profile) {
            profile->SetFrame(index >= warmFrames ? t : -1.0);
        }
        soundtrack.SetTime(t);
        return t;
    }

    // Loading sees the clock at the show's start, as the capture's does.
    double Clock() override { return index < times.size() ? times[index] : 0; }

    float FrameDelta(Halvex::Utils::Timer& timer) override
    {
        timer.Delta();
        return float(index < warmFrames ? 1.0 : options.step);
    }

    bool FrameDrawn(Halvex::Graphics::Device& device, int, int) override
    {
        device.Finish();
        if (renderer.empty()) {
            renderer = device.GetRendererName().CStr();
            samples = device.GetSampleCount();
        }
        if (index >= warmFrames) {
            frameTimes.push_back(Since(frameStart));
        }
        ++index;
        if (index == times.size()) {
            counting = false;
            return false;
        }
        return true;
    }

    void Report(Torvu::DemoScript* script, double archiveOpen)
    {
        const long timed = long(times.size() - warmFrames);
        std::printf("### Frames at %dx%d, %s\n\n", options.width, options.height,
                    options.multisample ? (std::to_string(options.multisample) + "x antialiasing").c_str()
                                        : "no antialiasing");
        std::printf("Renderer %s, %d samples a pixel. One frame every %g s of show time after a warm-up pass; frame "
                    "time to the end of the GPU's work.\n\n",
                    renderer.c_str(), samples, options.step);
        std::printf("| section | frames | median ms | 95th pct ms | median fps |\n|---|---|---|---|---|\n");
        std::vector<double> all;
        const Halvex::Utils::Array<Torvu::TimelineElement*>& main = script->GetMain();
        for (int i = 0; i < main.Count(); ++i) {
            auto* window = dynamic_cast<Torvu::Timeline*>(main[i]);
            if (!window) {
                continue;
            }
            std::vector<double> section;
            for (size_t k = 0; k < frameTimes.size(); ++k) {
                const double t = times[warmFrames + k];
                if (window->from <= t && t < window->to) {
                    section.push_back(frameTimes[k] * 1000);
                }
            }
            const double median = Percentile(section, 0.5);
            std::printf("| %s–%s | %zu | %.1f | %.1f | %.1f |\n", MinSec(window->from).c_str(),
                        MinSec(std::min<double>(window->to, length)).c_str(), section.size(), median,
                        Percentile(section, 0.95), median > 0 ? 1000 / median : 0);
        }
        for (double f : frameTimes) {
            all.push_back(f * 1000);
        }
        const double median = Percentile(all, 0.5);
        std::printf("| whole show | %zu | %.1f | %.1f | %.1f |\n\n", all.size(), median, Percentile(all, 0.95),
                    median > 0 ? 1000 / median : 0);

        if (profile) {
            ReportProfile(main);
        }

        std::printf("Heap allocations per frame in the timed pass: %.2f by our code and the C++ library, %.2f by "
                    "other libraries (driver, X11, shader compiler).\n\n",
                    double(ourAllocations) / timed, double(otherAllocations) / timed);

        if (options.multisample) {
            return;
        }
        std::printf("### Start-up\n\n| step | seconds |\n|---|---|\n");
        std::printf("| archive opened | %.3f |\n", archiveOpen);
        std::printf("| script read | %.3f |\n", scriptRead - archiveOpen);
        std::printf("| window | %.3f |\n", window);
        std::printf("| device | %.3f |\n", device);
        const Halvex::Utils::Array<Torvu::DemoScript::LayerLoad>& loads = script->GetLayerLoads();
        double layers = 0;
        for (int i = 0; i < loads.Count(); ++i) {
            std::printf("| layer %s (its shaders included) | %.3f |\n", loads[i].name.CStr(), loads[i].seconds);
            layers += loads[i].seconds;
        }
        std::printf("| soundtrack, filters, overlays, the rest of the timeline | %.3f |\n",
                    std::max(0.0, load - layers - 1.0));
        std::printf("| the loader's fade (specified) | 1.000 |\n");
        std::printf("| **to the first frame** | **%.3f** |\n\n", scriptRead + window + device + load);
        std::printf("The uber-shader made %d programs.\n\n",
                    Torvu::Demo::GetSuperShader() ? Torvu::Demo::GetSuperShader()->GetProgramCount() : 0);
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        std::printf("Peak memory of this run: %.0f MB.\n\n", usage.ru_maxrss / 1024.0);
    }

private:
    // Per section: the mean frame, the share of it in full-screen passes, and
    // the passes and steps that took longest, as mean ms a frame.
    void ReportProfile(const Halvex::Utils::Array<Torvu::TimelineElement*>& main)
    {
        std::printf("Profile: each pass finished before the next began, so these frames run slower than the show's."
                    "\n\n| section | mean frame ms | full-screen passes | largest parts, mean ms a frame |\n"
                    "|---|---|---|---|\n");
        for (int i = 0; i < main.Count(); ++i) {
            auto* window = dynamic_cast<Torvu::Timeline*>(main[i]);
            if (!window) {
                continue;
            }
            const auto inside = [&](double t) { return t >= 0 && window->from <= t && t < window->to; };
            double total = 0;
            size_t frames = 0;
            for (size_t k = 0; k < frameTimes.size(); ++k) {
                if (inside(times[warmFrames + k])) {
                    total += frameTimes[k];
                    ++frames;
                }
            }
            if (!frames) {
                continue;
            }
            std::vector<std::pair<std::string, double>> parts;
            double fullScreen = 0;
            for (const Profile::Entry& e : profile->GetEntries()) {
                if (!inside(e.time)) {
                    continue;
                }
                if (e.fullScreen) {
                    fullScreen += e.seconds;
                }
                auto at = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.first == e.what; });
                if (at == parts.end()) {
                    parts.emplace_back(e.what, 0.0);
                    at = parts.end() - 1;
                }
                at->second += e.seconds;
            }
            double listed = 0;
            for (const auto& p : parts) {
                listed += p.second;
            }
            parts.emplace_back("the rest (scenes, clears, state)", total - listed);
            std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            std::string largest;
            for (size_t k = 0; k < parts.size() && k < 6; ++k) {
                char text[96];
                std::snprintf(text, sizeof text, "%s%s %.1f", k ? ", " : "", parts[k].first.c_str(),
                              parts[k].second * 1000 / frames);
                largest += text;
            }
            std::printf("| %s–%s | %.1f | %.0f %% | %s |\n", MinSec(window->from).c_str(),
                        MinSec(std::min<double>(window->to, length)).c_str(), total * 1000 / frames,
                        100 * fullScreen / total, largest.c_str());
        }
        std::printf("\n");
    }

    Profile* profile = nullptr;
    Options options;
    Clock::time_point programStart, deviceStart, loadStart, frameStart;
    double scriptRead = 0, window = 0, device = 0, load = 0, length = 0;
    std::vector<double> times, frameTimes;
    std::string renderer;  // read while the context lives
    int samples = 0;
    size_t warmFrames = 0, index = 0;
};

} // namespace

// ---------------------------------------------------------------- tracks

// A thousand sync tracks of a key every beat over the whole show, read once
// a frame as the show plays at 60 frames a second, and read at a random row
// each time (a seek every frame): the cost of the tracks a frame.
int SyncTracksBenchmark()
{
    const int trackCount = 1000, rows = 1280, frames = 9000;
    Torvu::SyncTracks tracks;
    tracks.SetGrid(128, 4);
    std::vector<Torvu::SyncTrack*> all;
    unsigned seed = 1;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int t = 0; t < trackCount; ++t) {
        std::vector<Torvu::SyncKey> keys;
        for (int row = 0; row < rows; row += 4) {
            keys.push_back({row, float(next() % 1000) / 100, Torvu::SyncInterpolation(next() % 5)});
        }
        Torvu::SyncTrack* track = tracks.Add("track" + std::to_string(t));
        track->SetKeys(keys);
        all.push_back(track);
    }
    volatile float sink = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool seeking = pass == 1;
        const long before = ourAllocations.load();
        counting = true;
        const Clock::time_point begin = Clock::now();
        for (int f = 0; f < frames; ++f) {
            const double row = seeking ? double(next() % (rows * 100)) / 100 : tracks.RowAt(f / 60.0);
            float sum = 0;
            for (Torvu::SyncTrack* track : all) {
                sum += track->ValueAt(row);
            }
            sink = sink + sum;
        }
        const double seconds = Since(begin);
        counting = false;
        std::printf("sync tracks, %s: %d tracks of %d keys, %.1f us a frame (%.0f ns a track), %ld allocations\n",
                    seeking ? "a seek every frame" : "playing at 60 frames a second", trackCount, rows / 4,
                    seconds / frames * 1e6, seconds / frames / trackCount * 1e9, ourAllocations.load() - before);
    }
    return 0;
}

int main(int argc, char** argv)
{
    const Clock::time_point start = Clock::now();
    dl_iterate_phdr(FindModules, nullptr);
    const Options options = Parse(argc, argv);
    if (options.syncTracks) {
        return SyncTracksBenchmark();
    }
    App::ReportFatalErrors(App::FatalErrors::OnStandardError);
    return Torvu::RunGuarded([&] {
        BenchHost host(options, start);
        Halvex::Utils::FileSystem* archive = App::OpenShowArchive();
        const double archiveOpen = Since(start);
        return App::PlayShow(archive, &host, [&](Torvu::Demo& demo) {
            if (options.checkAllocations) {
                std::printf("allocations in the frame loop: %ld by our code, %ld by other libraries\n",
                            ourAllocations.load(), otherAllocations.load());
                return ourAllocations ? 1 : 0;
            }
            host.Report(demo.GetScript(), archiveOpen);
            return 0;
        });
    });
}
