#pragma once

// A fixture for engine tests that read demo scripts: an in-memory file
// system with the loading widget's resources, a proxy on the recording
// device, the test services, and fatal errors thrown back to the test as
// Fatal so that it goes on after them.

#include "torvu/script/DemoScript.h"
#include "torvu/services/FatalError.h"
#include "halvex/assets/Proxy.h"
#include "tests/support/MapFileSystem.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Testing {

// What FatalError reported.
struct Fatal {
    std::string message, caption;
};

inline void ThrowFatal(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    throw Fatal{message.CStr(), caption.CStr()};
}

class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() : files(new MapFileSystem), proxy(files, &services.recordingDevice, nullptr, nullptr)
    {
        previous = Torvu::SetFatalErrorHandler(ThrowFatal);
        AddWidgetResources(files);
        services.proxy = &proxy;
    }
    ~ScriptFixture() override
    {
        scripts.clear();
        Torvu::SetFatalErrorHandler(previous);
        files->Release();
    }

    // A script from a main loop's inner text, with optional extra root
    // children. The proxy caches documents by name: every script gets a name
    // of its own.
    Torvu::DemoScript* Script(const std::string& mainloop, const std::string& head = "")
    {
        const std::string name = "demo" + std::to_string(++scriptCount) + ".xml";
        files->files[name] = "<demo>" + head + "<mainloop>" + mainloop + "</mainloop></demo>";
        scripts.emplace_back(new Torvu::DemoScript(name.c_str(), &proxy));
        return scripts.back().get();
    }

    // Runs the script's main loop at a time of the hundred-second show.
    static void RunMain(Torvu::DemoScript* script, float time)
    {
        for (int i = 0; i < script->GetMain().Count(); ++i) {
            script->GetMain()[i]->Run(time, 0, 100);
        }
    }

    MapFileSystem* files;
    TestServices services;
    Halvex::Utils::Assets::Proxy proxy;
    std::vector<std::unique_ptr<Torvu::DemoScript>> scripts;
    Torvu::FatalErrorHandler previous;
    int scriptCount = 0;
};

} // namespace Testing
