/*
 * Shows a modal error box through Windows, where 0 means failure.
 */
#include "ErrorBox.h"

#include "halvex/utils/WindowsApi.h"

namespace Halvex {

bool ShowErrorBox(const char* caption, const char* message)
{
    return MessageBoxA(nullptr, message, caption, MB_OK | MB_ICONERROR) != 0;
}

} // namespace Halvex
