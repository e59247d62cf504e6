#pragma once

// How the show's programs start: the data archive beside the program, the
// application made over it and the show's layers registered, and where
// their fatal errors go. The viewer's program, the capture and the
// benchmark all start this way; the program's body runs in
// Torvu::RunGuarded, so nothing thrown ends it without its message.

#include "torvu/Demo.h"

#include <functional>

namespace App {

// The show's data archive, "baseparvo.tv3" in the working folder, opened with
// the build's password.
Halvex::Utils::FileSystem* OpenShowArchive();

// Makes the application over the archive (it takes it) with the host (null:
// the viewer's launcher and window), registers the show's layers and plays
// it. `ended`, if given, runs after the show while the application is still
// there, and its result is the program's; else the run's is.
int PlayShow(Halvex::Utils::FileSystem* archive, Torvu::DemoHost* host,
             const std::function<int(Torvu::Demo&)>& ended = nullptr);

// Fatal errors in a message box (and on standard error where no display can
// show one, or for a Windows program started from a console): the viewer's
// program. Or on standard error alone: the tools, which nobody may be there
// to close a box for.
enum class FatalErrors { InABox, OnStandardError };
void ReportFatalErrors(FatalErrors where);

} // namespace App
