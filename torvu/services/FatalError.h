#pragma once

#include "halvex/utils/String.h"

#include <exception>

namespace Torvu {

// Reports an error the show cannot go on from, with a caption naming the
// phase, and ends the process with exit code 1. The application installs
// the handler that shows a message box; until then it goes to standard error.
[[noreturn]] void FatalError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption);
// The same for a failure: its message goes in the box. When it came from a
// platform call, which call and what it returned go first to standard error
// (and a debugger's output on Windows), where a developer looks.
[[noreturn]] void FatalError(const std::exception& failure, const Halvex::Utils::String& caption);

int RunGuardedCall(int (*body)(void* context), void* context);
// Runs a program's body and gives back its result; any failure that reaches
// it (the framework's, a standard one, out of memory, anything thrown) ends
// the program through FatalError with the caption "Unhandled Exception".
template <class Body> int RunGuarded(Body body)
{
    int (*call)(void*) = [](void* b) { return (*static_cast<Body*>(b))(); };
    return RunGuardedCall(call, &body);
}

// A handler must not return (it ends the process or throws).
using FatalErrorHandler = void (*)(const Halvex::Utils::String& message, const Halvex::Utils::String& caption);
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);

} // namespace Torvu
