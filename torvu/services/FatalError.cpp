#include "FatalError.h"

#include "halvex/utils/Exception.h"
#ifdef _WIN32
#include "halvex/utils/WindowsApi.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace Torvu {

namespace {

void ToStandardError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.CStr(), message.CStr());
    std::exit(1);
}

FatalErrorHandler handler = ToStandardError;

} // namespace

void FatalError(const Halvex::Utils::String& message, const Halvex::Utils::String& caption)
{
    handler(message, caption);
    // A handler that came back still must not let the program go on.
    std::exit(1);
}

void FatalError(const std::exception& failure, const Halvex::Utils::String& caption)
{
    if (const auto* call = dynamic_cast<const Halvex::CallException*>(&failure)) {
        char line[256];
        std::snprintf(line, sizeof line, "%s failed: %s (0x%08X)\n", call->GetCall(),
                      call->GetResultName() ? call->GetResultName() : "unknown result", unsigned(call->GetResult()));
        std::fputs(line, stderr);
#ifdef _WIN32
        OutputDebugStringA(line);
#endif
    }
    // The message is copied out first: the handler may throw, and the
    // failure it reports goes when the caller's catch block ends.
    FatalError(Halvex::Utils::String(failure.what()), caption);
}

int RunGuardedCall(int (*body)(void* context), void* context)
{
    try {
        return body(context);
    } catch (const std::bad_alloc&) {
        FatalError("Out of memory", "Unhandled Exception");
    } catch (const std::exception& e) {
        FatalError(e, "Unhandled Exception");
    } catch (...) {
        FatalError("An unknown failure", "Unhandled Exception");
    }
}

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler newHandler)
{
    FatalErrorHandler old = handler;
    handler = newHandler ? newHandler : ToStandardError;
    return old;
}

} // namespace Torvu
