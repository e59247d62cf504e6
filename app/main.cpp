// The program entry: plays the show over the data archive beside it.

#include "Startup.h"

#include "torvu/services/FatalError.h"

#ifdef _WIN32
#include "halvex/utils/WindowsApi.h"
#endif

namespace {

int Play()
{
    App::ReportFatalErrors(App::FatalErrors::InABox);
    return Torvu::RunGuarded([] { return App::PlayShow(App::OpenShowArchive(), nullptr); });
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
