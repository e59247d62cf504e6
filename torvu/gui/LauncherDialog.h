#pragma once

#include "Launcher.h"
#include "halvex/utils/FileSystem.h"
#include "halvex/utils/String.h"

namespace Torvu {

// What the launcher needs from the show: its title and file names, and the
// archive the soundtrack is saved from.
struct LauncherRequest {
    Halvex::Utils::String title;
    Halvex::Utils::String nfo;
    Halvex::Utils::String soundtrack;
    Halvex::Utils::FileSystem* files = nullptr;
};

// Readies the platform's dialog toolkit (GTK on the display, keeping the
// process in the C locale every text format of the show is read and written
// in). False without a display.
bool InitLauncherToolkit();

// "Save Soundtrack" once the viewer chose where: the soundtrack, read whole
// from the archive, written to path. A soundtrack that cannot be read and a
// path that cannot be written are not reported (the dialog says nothing
// either way); the result tells whether the file was written.
bool WriteSoundtrack(const LauncherRequest& request, const char* path);

// The launcher dialog (the Win32 dialog resource on Windows, GTK elsewhere).
// It returns only after the viewer confirmed, with the application window
// made; cancelling or closing it ends the process with exit code 0. Throws
// when no display can be reached.
Launcher* ShowLauncherDialog(const LauncherRequest& request);

} // namespace Torvu
