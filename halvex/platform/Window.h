#pragma once

#include "halvex/utils/Object.h"
#include "halvex/utils/String.h"

namespace Halvex {

// The application window. Made by the launcher before the device, which
// renders into it and pumps its messages; deleted after the device.
class Window : public Object {
public:
    virtual void SetPosition(int x, int y) = 0;
    virtual void SetTitle(const Utils::String& text) = 0;
    // The native window (an SDL_Window* here).
    virtual void* GetHandle() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
};

} // namespace Halvex
