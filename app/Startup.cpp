#include "Startup.h"

#include "torvu/archive/RarArchive.h"
#include "torvu/services/FatalError.h"
#include "halvex/platform/ErrorBox.h"
#include "parvo/Layers.h"

#include <cstdio>
#include <cstdlib>

namespace App {

namespace {

[[noreturn]] void InABox(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
#ifdef _WIN32
    // A GUI program has no console of its own; when started from one (or
    // under a test), the text goes there too, before the box waits.
    std::fprintf(stderr, "%s: %s\n", caption.CStr(), message.CStr());
    std::fflush(stderr);
    Halvex::ShowErrorBox(caption.CStr(), message.CStr());
#else
    if (!Halvex::ShowErrorBox(caption.CStr(), message.CStr())) {
        std::fprintf(stderr, "%s: %s\n", caption.CStr(), message.CStr());
    }
#endif
    std::exit(1);
}

[[noreturn]] void OnStandardError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    // After a line of progress that did not end.
    std::fprintf(stderr, "\n%s: %s\n", caption.CStr(), message.CStr());
    std::exit(1);
}

} // namespace

Halvex::Utils::FileSystem* OpenShowArchive() { return new Torvu::RarArchive("baseparvo.tv3", PARVO_ARCHIVE_PASSWORD); }

int PlayShow(Halvex::Utils::FileSystem* archive, Torvu::DemoHost* host,
             const std::function<int(Torvu::Demo&)>& ended)
{
    Torvu::Demo demo("demo.xml", archive, host);
    Parvo::RegisterLayers(demo.GetScript());
    const int result = demo.Run();
    return ended ? ended(demo) : result;
}

void ReportFatalErrors(FatalErrors where)
{
    Torvu::SetFatalErrorHandler(where == FatalErrors::InABox ? InABox : OnStandardError);
}

} // namespace App
