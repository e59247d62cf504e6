// The program entry: opens the data archive, makes the application object and
// plays the show.

#include "torvu/Demo.h"
#include "torvu/archive/RarArchive.h"
#include "torvu/services/FatalError.h"
#include "halvex/platform/ErrorBox.h"
#include "halvex/utils/Exception.h"
#include "parvo/Layers.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include "halvex/platform/WindowsApi.h"
#endif

namespace {

// A message box, or standard error where no display can show one; then exit code 1.
void ReportFatalError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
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

int Play()
{
    Torvu::SetFatalErrorHandler(ReportFatalError);
    try {
        Torvu::RarArchive* archive = new Torvu::RarArchive("baseparvo.tv3", PARVO_ARCHIVE_PASSWORD);
        Torvu::Demo demo("demo.xml", archive);
        Parvo::RegisterLayers(demo.GetScript());
        return demo.Run();
    } catch (const Halvex::Exception& e) {
        Torvu::FatalError(e.GetMessage(), "Unhandled Exception");
    }
}

} // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return Play();
}
#else
int main()
{
    return Play();
}
#endif
