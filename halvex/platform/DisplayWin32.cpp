/*
 * Lists the primary display's modes and screen size through the Windows API. Modes are appended,
 * so entries already in the array stay.
 */
#include "Display.h"

#include "halvex/utils/WindowsApi.h"

namespace Halvex {

bool GetDisplayModes(Utils::Array<Utils::Vector2t<int>>& modes, int* screenWidth, int* screenHeight)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    // The call returns zero once the index passes the last mode.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        modes.Add(Utils::Vector2t<int>(int(mode.dmPelsWidth), int(mode.dmPelsHeight)));
    }
    *screenWidth = GetSystemMetrics(SM_CXSCREEN);
    *screenHeight = GetSystemMetrics(SM_CYSCREEN);
    return *screenWidth > 0 && *screenHeight > 0;
}

} // namespace Halvex
