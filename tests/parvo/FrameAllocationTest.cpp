// The frame loop allocates nothing: the show's own script - every layer,
// filter and overlay - run frame by frame at 30 frames a second of show time
// against the headless device, with every heap allocation counted.

#include "torvu/archive/DirectoryFileSystem.h"
#include "torvu/render/Blitter.h"
#include "torvu/script/DemoScript.h"
#include "torvu/services/FatalError.h"
#include "halvex/addons/SuperShader.h"
#include "parvo/Layers.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::thread::id countedThread;

void Count()
{
    if (counting.load(std::memory_order_relaxed) && std::this_thread::get_id() == countedThread) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    Count();
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void ThrowFatal(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    ADD_FAILURE() << caption.CStr() << ": " << message.CStr();
    throw std::runtime_error(message.CStr());
}

} // namespace

TEST(FrameLoop, TheWholeShowAllocatesNothingPerFrame)
{
    Torvu::FatalErrorHandler previous = Torvu::SetFatalErrorHandler(ThrowFatal);
    Testing::TestServices services;
    Torvu::DirectoryFileSystem* files = new Torvu::DirectoryFileSystem;
    files->AddRoot(PARVO_ARCHIVE_FOLDER);
    files->AddRoot(PARVO_GENERATED_FOLDER);
    Halvex::Utils::Assets::Proxy proxy(files, &services.recordingDevice, nullptr, nullptr);
    files->Release();
    services.proxy = &proxy;
    services.windowViewportSize = services.scriptViewportSize = {1280, 720};
    services.loading = false;
    Halvex::AddOns::SuperShader shader(&proxy);
    services.superShader = &shader;
    Torvu::Blitter blitter;
    services.blitter = &blitter;
    Torvu::DemoScript script("demo.xml", &proxy);
    services.script = &script;
    Parvo::RegisterLayers(&script);
    script.BuildTimeline();
    services.running = true;
    Halvex::Graphics::RecordingDevice::logging = false;

    // Every frame of the show at 30 frames a second: the first time through
    // programs and state objects are still made for settings seen the first
    // time; the second time through, nothing may be.
    const Halvex::Utils::Array<Torvu::TimelineElement*>& main = script.GetMain();
    long firstPass = 0;
    for (int pass = 0; pass < 2; ++pass) {
        countedThread = std::this_thread::get_id();
        allocations = 0;
        counting = true;
        for (int frame = 0; frame < 150 * 30; ++frame) {
            const float t = frame / 30.0f;
            services.time = t;
            services.clock = t;
            services.frameDelta = 1.0f / 30;
            for (int i = 0; i < main.Count(); ++i) {
                main[i]->Run(t, 0, 150);
            }
        }
        counting = false;
        if (pass == 0) {
            firstPass = allocations;
        }
    }
    Halvex::Graphics::RecordingDevice::logging = true;
    std::printf("allocations: %ld on the first pass through the show, %ld on the second\n", firstPass,
                long(allocations));
    EXPECT_EQ(allocations, 0);
    Torvu::SetFatalErrorHandler(previous);
}
