// parvo-capture: renders the show to video or to PNG frames, offline and
// deterministically: frame i shows the time start + i / fps, whatever the
// machine's speed, and the spectrum comes from the music at that time.
//
//   parvo-capture [--size WxH] [--fps N] [--start SECONDS] [--end SECONDS]
//                 [--format mp4|png] [--preset X264PRESET] [--output PATH]
//   parvo-capture --sheet FILE.png --every SECONDS [--size WxH] [--start ...] [--end ...]
//
// mp4 streams the frames into ffmpeg with the soundtrack muxed in; png
// writes PATH/frame_000000.png and on; a contact sheet puts one frame every
// few seconds into one labelled grid image. It runs the show's own startup,
// script and frame loop, with these options in place of the launcher.
//
// The capture, in sections:
//   options  the command line
//   sinks    where frames go: PNG files, ffmpeg, a contact sheet
//   host     the host that sets each frame's time and reads it back, and main

#include "FixedLauncher.h"
#include "Startup.h"

#include "torvu/Demo.h"
#include "halvex/graphics/opengl/OpenGLDevice.h"
#include "torvu/timeline/TimelineWindows.h"
#include "halvex/utils/UtilsException.h"
#include "torvu/loading/Loader.h"
#include "torvu/services/FatalError.h"
#include "halvex/sound/Sound.h"
#include "tools/args/Arguments.h"
#include "tools/view/PngFile.h"

#include <png.h>
#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <iterator>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// ---------------------------------------------------------------- options

struct Options {
    int width = 1280;
    int height = 720;
    double fps = 30;
    double start = 0;
    double end = -1;  // the music's end
    std::string format = "mp4";
    // x264's: veryfast keeps the encoder's share of the two cores small; a
    // release can take its time for a smaller file of the same quality.
    std::string preset = "veryfast";
    std::string output = "parvo.mp4";
    double every = 0;  // a contact sheet when set
    // The sheet samples where the script changes instead of every --every
    // seconds: both sides of every window's edges, and the middle of each
    // window shorter than --every.
    bool scriptTimes = false;
    // The OpenGL device's shaders: Cg, or translated to GLSL.
    bool glsl = false;
    // On GLSL, the build's translations only: a shader they lack ends the
    // capture, naming it (what a program without the translator would meet).
    bool packOnly = false;
    // The Windows build draws through Direct3D 9 unless told OpenGL.
    bool openGL = false;
    // --at: the frames' times, in order (the browser's page draws the same).
    std::vector<double> at;
};

[[noreturn]] void Usage(const char* problem)
{
    std::fprintf(stderr,
                 "parvo-capture: %s\n"
                 "usage: parvo-capture [--size WxH] [--fps N] [--start SECONDS] [--end SECONDS]\n"
                 "                     [--format mp4|png] [--preset X264PRESET] [--output PATH] [--shading glsl|cg]\n"
                 "                     [--glsl-pack-only] [--backend d3d9|opengl (Windows)]\n"
                 "       parvo-capture --format png --at SECONDS[,SECONDS...] [--size WxH] [--output FOLDER]\n"
                 "       parvo-capture --sheet FILE.png --every SECONDS [--script-times] [--size WxH] [--start S] [--end S]\n",
                 problem);
    std::exit(2);
}

double Number(const char* text, const char* option)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end || !std::isfinite(value) || value < 0) {
        Usage((std::string("not a number for ") + option + ": " + text).c_str());
    }
    return value;
}

Options Parse(int argc, char** argv)
{
    Options o;
    bool outputGiven = false, sizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--script-times") {
            o.scriptTimes = true;
            continue;
        }
        if (option == "--glsl-pack-only") {
            o.packOnly = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage(("missing value for " + option).c_str());
        }
        const char* value = argv[++i];
        if (option == "--sheet") {
            o.format = "sheet";
            o.output = value;
            outputGiven = true;
        } else if (option == "--every") {
            o.every = Number(value, "--every");
            if (o.every < 0.1) {
                Usage("--every takes 0.1 seconds or more");
            }
        } else if (option == "--size") {
            sizeGiven = true;
            // Each side read whole and within range: "%d" wrapped 4294967312 round to 16.
            if (!Tools::ParseFrameSize(value, &o.width, &o.height)) {
                Usage("the size is WxH, from 16x16 to 7680x4320");
            }
        } else if (option == "--fps") {
            o.fps = Number(value, "--fps");
            if (o.fps < 1 || o.fps > 240) {
                Usage("the frame rate lies between 1 and 240");
            }
        } else if (option == "--start") {
            o.start = Number(value, "--start");
        } else if (option == "--end") {
            o.end = Number(value, "--end");
        } else if (option == "--format") {
            o.format = value;
            if (o.format != "mp4" && o.format != "png") {
                Usage("the format is mp4 or png");
            }
#ifdef _WIN32
            if (o.format == "mp4") {
                Usage("this build writes png frames and sheets only");
            }
#endif
        } else if (option == "--at") {
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');) {
                o.at.push_back(Number(item.c_str(), "--at"));
            }
            if (o.at.empty()) {
                Usage("--at takes seconds, apart by commas");
            }
        } else if (option == "--backend") {
            if (std::string(value) != "d3d9" && std::string(value) != "opengl") {
                Usage("the backend is d3d9 or opengl");
            }
            o.openGL = std::string(value) == "opengl";
#ifndef _WIN32
            if (!o.openGL) {
                Usage("Direct3D 9 belongs to the Windows build");
            }
#endif
        } else if (option == "--shading") {
            if (!Tools::ParseShading(value, &o.glsl)) {
                Usage("the shading is glsl or cg");
            }
#ifndef _WIN32
            if (!o.glsl && !Halvex::Graphics::OpenGLHasCg()) {
                Usage("this build shades in GLSL only");
            }
#endif
        } else if (option == "--preset") {
            static const char* const presets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                  "medium",    "slow",      "slower",   "veryslow"};
            if (std::find(std::begin(presets), std::end(presets), std::string(value)) == std::end(presets)) {
                Usage("the preset is one of x264's, ultrafast to veryslow");
            }
            o.preset = value;
        } else if (option == "--output") {
            o.output = value;
            outputGiven = true;
        } else {
            Usage(("unknown option " + option).c_str());
        }
    }
    if (!outputGiven && o.format == "png") {
        o.output = "frames";
    }
    if ((o.format == "sheet") != (o.every > 0)) {
        Usage("--sheet and --every go together");
    }
    if (o.packOnly && !o.glsl && Halvex::Graphics::OpenGLHasCg()) {
        Usage("--glsl-pack-only goes with --shading glsl");
    }
    if (!o.at.empty() && (o.format != "png" || o.scriptTimes)) {
        Usage("--at goes with --format png");
    }
    if (o.scriptTimes && o.format != "sheet") {
        Usage("--script-times goes with --sheet");
    }
    if (o.format == "sheet" && !sizeGiven) {
        o.width = 320, o.height = 180;
    }
    if (o.end >= 0 && o.end <= o.start) {
        Usage("the end comes after the start");
    }
    return o;
}

// ---------------------------------------------------------------- sinks

// Where frames go.
class FrameSink {
public:
    virtual ~FrameSink() {}
    virtual void Write(const unsigned char* rgba, int width, int height, long index) = 0;
    virtual void Finish() {}
};

class PngSink : public FrameSink {
public:
    explicit PngSink(const std::string& folder) : folder(folder)
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw std::runtime_error("cannot make the folder " + folder);
        }
    }

    void Write(const unsigned char* rgba, int width, int height, long index) override
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06ld.png", index);
        Tools::WriteRgbPng(folder + name, rgba, width, height, true);
    }

private:
    std::string folder;
};

#ifndef _WIN32
// Raw frames into ffmpeg's standard input; the soundtrack from a file beside them.
class VideoSink : public FrameSink {
public:
    VideoSink(const Options& o, const char* soundtrack, int soundtrackSize) : output(o.output)
    {
        char pattern[] = "/tmp/parvo-capture-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) {
            throw std::runtime_error("cannot make a temporary file for the soundtrack");
        }
        audioPath = pattern;
        const bool written = write(fd, soundtrack, soundtrackSize) == soundtrackSize;
        close(fd);
        if (!written) {
            throw std::runtime_error("cannot write the soundtrack for ffmpeg");
        }
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            throw std::runtime_error("cannot make a pipe to ffmpeg");
        }
        char size[32], rate[32], start[32];
        std::snprintf(size, sizeof size, "%dx%d", o.width, o.height);
        std::snprintf(rate, sizeof rate, "%g", o.fps);
        std::snprintf(start, sizeof start, "%.6f", o.start);
        // An argument vector, no shell: the output path is only ever a path.
        std::vector<std::string> args = {"ffmpeg",  "-hide_banner", "-loglevel", "error", "-y",
                                         "-f",      "rawvideo",     "-pix_fmt",  "rgba",  "-s",
                                         size,      "-r",           rate,        "-i",    "pipe:0",
                                         "-ss",     start,          "-i",        audioPath,
                                         "-map",    "0:v",          "-map",      "1:a",
                                         // Frames arrive as OpenGL reads them, bottom row first.
                                         "-vf",     "vflip",        "-c:v",
                                         "libx264", "-preset",      o.preset,    "-crf",  "18",
                                         "-pix_fmt", "yuv420p",     "-c:a",      "aac",   "-b:a",
                                         "192k",    "-shortest",    "-movflags", "+faststart",
                                         // A path that starts like an option is still a path.
                                         output[0] == '-' ? "./" + output : output};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
        const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[0]);
        if (spawned != 0) {
            close(pipeEnds[1]);
            unlink(audioPath.c_str());
            throw std::runtime_error("cannot start ffmpeg");
        }
        input = fdopen(pipeEnds[1], "wb");
        // An ffmpeg that gives up closes the pipe: writing to it then fails
        // with a word of ours instead of a signal that ends us silently.
        std::signal(SIGPIPE, SIG_IGN);
        writer = std::thread([this] { Feed(); });
    }

    ~VideoSink() override
    {
        if (input) {
            try {
                Finish();
            } catch (const std::exception&) {
                // Already reported by the frame that failed; nothing more to do while unwinding.
            }
        }
        unlink(audioPath.c_str());
    }

    // The frame is copied for the feeding thread, which hands it to ffmpeg
    // while the next one renders; this waits only while the copy before is
    // still unsent.
    void Write(const unsigned char* rgba, int width, int height, long) override
    {
        const size_t bytes = size_t(width) * height * 4;
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !full || failed; });
        if (failed) {
            throw std::runtime_error("ffmpeg stopped taking frames");
        }
        pending.assign(rgba, rgba + bytes);
        full = true;
        changed.notify_all();
    }

    void Finish() override
    {
        StopFeeding();
        const bool lost = failed;
        std::fclose(input);
        input = nullptr;
        if (lost) {
            waitpid(pid, nullptr, 0);
            throw std::runtime_error("ffmpeg stopped taking frames");
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error("ffmpeg could not make " + output);
        }
    }

private:
    // The feeding thread: sends each copied frame, its own buffer traded
    // with the pending one, so after the first two frames nothing is allocated.
    void Feed()
    {
        std::vector<unsigned char> frame;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return full || done; });
                if (!full) {
                    return;
                }
                frame.swap(pending);
                full = false;
                changed.notify_all();
            }
            if (std::fwrite(frame.data(), 1, frame.size(), input) != frame.size()) {
                std::lock_guard<std::mutex> lock(mutex);
                failed = true;
                changed.notify_all();
                return;
            }
        }
    }

    void StopFeeding()
    {
        if (!writer.joinable()) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            changed.notify_all();
        }
        writer.join();
    }

    std::string output;
    std::string audioPath;
    pid_t pid = 0;
    FILE* input = nullptr;
    std::thread writer;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<unsigned char> pending;
    bool full = false, done = false, failed = false;
};
#endif

// One frame every few seconds in a labelled grid: six frames a row, each
// with its time (m:ss) under it, written as one PNG at the end.
class SheetSink : public FrameSink {
public:
    static const int columns = 6;
    static const int label = 16;

    // Frame i shows times[i] when given, else start + i * every.
    SheetSink(const Options& o, long frames, const std::vector<double>& times)
        : output(o.output), every(o.every), start(o.start), frames(frames), times(times)
    {
    }

    void Write(const unsigned char* rgba, int width, int height, long index) override
    {
        if (sheet.empty()) {
            cellWidth = width + 4, cellHeight = height + label + 4;
            const int rows = int((frames + columns - 1) / columns);
            sheetWidth = cellWidth * columns;
            sheetHeight = cellHeight * rows;
            sheet.assign(size_t(sheetWidth) * sheetHeight * 4, 40);
        }
        const int x0 = int(index % columns) * cellWidth + 2, y0 = int(index / columns) * cellHeight + 2;
        for (int y = 0; y < height; ++y) {
            std::memcpy(&sheet[(size_t(y0 + y) * sheetWidth + x0) * 4], rgba + size_t(height - 1 - y) * width * 4,
                        size_t(width) * 4);
        }
        const int seconds = int(std::lround(times.empty() ? start + index * every : times[size_t(index)]));
        char text[16];
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
        DrawText(text, x0 + 2, y0 + height + 4);
    }

    void Finish() override { Tools::WriteRgbPng(output, sheet.data(), sheetWidth, sheetHeight); }

private:
    // Digits and the colon in a 3 x 5 pixel font, drawn twice as large.
    void DrawText(const char* text, int x, int y)
    {
        static const char* const glyphs[11] = {"111101101101111", "010110010010111", "111001111100111",
                                               "111001111001111", "101101111001001", "111100111001111",
                                               "111100111101111", "111001001001001", "111101111101111",
                                               "111101111001111", "000010000010000"};
        for (; *text; ++text, x += 8) {
            const char* g = *text == ':' ? glyphs[10] : glyphs[*text - '0'];
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    if (g[row * 3 + col] == '1') {
                        for (int dy = 0; dy < 2; ++dy) {
                            for (int dx = 0; dx < 2; ++dx) {
                                unsigned char* p = &sheet[(size_t(y + row * 2 + dy) * sheetWidth + x + col * 2 + dx) * 4];
                                p[0] = p[1] = p[2] = 230;
                            }
                        }
                    }
                }
            }
        }
    }

    std::string output;
    double every, start;
    long frames;
    std::vector<double> times;
    std::vector<unsigned char> sheet;
    int cellWidth = 0, cellHeight = 0, sheetWidth = 0, sheetHeight = 0;
};

// ---------------------------------------------------------------- host

class CaptureHost : public Torvu::DemoHost {
public:
    explicit CaptureHost(const Options& o) : options(o), pixels(size_t(o.width) * o.height * 4) {}

    Torvu::Launcher* CreateLauncher(const Torvu::LauncherRequest& request) override
    {
        // The options in the launcher's place; the window is the capture's canvas.
#ifdef _WIN32
        return new App::FixedLauncher(options.width, options.height, 0, request.title,
                                      options.openGL ? Torvu::LauncherBackendOpenGL : Torvu::LauncherBackendDirect3D9);
#else
        return new App::FixedLauncher(options.width, options.height, 0, request.title,
                                      (options.glsl ? Halvex::Graphics::DeviceOptionShadingGLSL : 0) |
                                          (options.packOnly ? Halvex::Graphics::DeviceOptionGLSLPackedOnly : 0));
#endif
    }

    void BeforeSound() override { Halvex::Sound::SetManualClock(true); }

    void StartMusic(Torvu::Soundtrack& soundtrack, bool) override
    {
        // For the script's author: how many loading steps the description should weigh.
        if (Torvu::Loader* loader = Torvu::Services::Current()->GetLoader()) {
            std::fprintf(stderr, "loading: %d steps weighed by the loader description's %d intervals\n", loader->steps,
                         loader->intervals.Count());
        }
        soundtrack.Play();
        const double end = options.end >= 0 ? std::min(options.end, (double)soundtrack.GetLength())
                                            : (double)soundtrack.GetLength();
        frames = std::max(1L, (long)std::ceil((end - options.start) * Rate() - 1e-9));
        if (!options.at.empty()) {
            times = options.at;
            frames = long(times.size());
        }
        if (options.scriptTimes) {
            const Halvex::Utils::Array<Torvu::TimelineElement*>& main = Torvu::Demo::Get()->GetScript()->GetMain();
            std::vector<Torvu::TimelineElement*> elements;
            for (int i = 0; i < main.Count(); ++i) {
                elements.push_back(main[i]);
            }
            for (double t : Torvu::ChangeTimes(Torvu::CollectWindows(elements.data(), int(elements.size())),
                                               options.every, end, 1.0 / options.fps)) {
                if (t >= options.start) {
                    times.push_back(t);
                }
            }
            frames = std::max(1L, long(times.size()));
        }
        if (options.format == "sheet") {
            sink.reset(new SheetSink(options, frames, times));
        } else if (options.format == "png") {
            sink.reset(new PngSink(options.output));
        } else {
#ifndef _WIN32
            sink.reset(new VideoSink(options, soundtrack.GetData(), soundtrack.GetSize()));
#endif
        }
        started = std::chrono::steady_clock::now();
    }

    float FrameTime(Torvu::Soundtrack& soundtrack) override
    {
        const float t = float(TimeOf(index));
        soundtrack.SetTime(t);
        return t;
    }

    // The effects' clock runs with the frames, so their random events land on the same frames every run.
    double Clock() override { return TimeOf(index); }

    // Frames are apart by exactly one frame interval of the video, whatever the machine's speed.
    float FrameDelta(Halvex::Utils::Timer& timer) override
    {
        timer.Delta();
        return float(1.0 / options.fps);
    }

    bool FrameDrawn(Halvex::Graphics::Device& device, int width, int height) override
    {
        // Bottom row first: the sinks turn the image round for free on the way out.
        if (!device.ReadBackBuffer(width, height, pixels.data(), true)) {
            throw Halvex::Utils::UtilsException("The frame could not be read back from the device");
        }
        sink->Write(pixels.data(), width, height, index);
        ++index;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "\rframe %ld/%ld  show time %7.2f s  (%.1f frames a second)   ", index, frames,
                     TimeOf(index), seconds > 0 ? index / seconds : 0.0);
        return index < frames;
    }

    void Finish()
    {
        std::fprintf(stderr, "\n");
        if (sink) {
            sink->Finish();
        }
    }

    long Frames() const { return frames; }
    const std::vector<double>& Times() const { return times; }

    // Frames a second of show time: the video's rate, or one frame every few seconds for a sheet.
    double Rate() const { return options.format == "sheet" ? 1.0 / options.every : options.fps; }
    // The show time of frame i.
    double TimeOf(long i) const
    {
        return times.empty() ? options.start + i / Rate() : times[size_t(std::min<long>(i, long(times.size()) - 1))];
    }

private:
    Options options;
    std::vector<unsigned char> pixels;
    std::unique_ptr<FrameSink> sink;
    long frames = 0;
    long index = 0;
    std::vector<double> times;  // with --script-times
    std::chrono::steady_clock::time_point started;
};

} // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    App::ReportFatalErrors(App::FatalErrors::OnStandardError);
    return Torvu::RunGuarded([&] {
        CaptureHost host(options);
        return App::PlayShow(App::OpenShowArchive(), &host, [&](Torvu::Demo&) {
            host.Finish();
            std::printf("wrote %ld frames to %s\n", host.Frames(), options.output.c_str());
            // Which time each frame shows, for whoever compares sheets.
            for (size_t i = 0; i < host.Times().size(); ++i) {
                std::printf("frame %zu shows %.4f s\n", i, host.Times()[i]);
            }
            return 0;
        });
    });
}
