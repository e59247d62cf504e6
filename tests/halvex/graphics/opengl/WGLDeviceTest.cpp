// The OpenGL device on a Win32 window through WGL, under Wine (whose OpenGL
// is the host's). Programs are fixed-function here: Wine has no Cg runtime.

#include "halvex/graphics/opengl/WINGLDevice.h"
#include "halvex/platform/Win32Window.h"
#include "tests/support/FixedFunctionContext.h"
#include "tests/support/ReadPixel.h"

#include <gtest/gtest.h>

using namespace Halvex;
using namespace Halvex::Graphics;

TEST(WGLDevice, ClearsPresentsAndReportsTheClose)
{
    // Without and with multisampling (the second chooses its pixel format
    // through a temporary window and the WGL extension).
    for (int samples : {0, 4}) {
        Win32Window* window = new Win32Window(64, 64, "WGLDeviceTest", true);
        WINGLDevice* device =
            new WINGLDevice(window, DepthStencilFormatD24S8, samples, 0, Testing::FixedFunctionContext::Make);
        device->Clear(ClearColor, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 0);
        EXPECT_NEAR(int(ReadPixel(10, 10) >> 16), 255, 1) << samples;
        EXPECT_NEAR(int((ReadPixel(10, 10) >> 8) & 255), 128, 1) << samples;
        EXPECT_TRUE(device->Present()) << samples;
        SendMessageA(static_cast<HWND>(window->GetHandle()), WM_CLOSE, 0, 0);
        EXPECT_FALSE(device->Present()) << samples;
        device->Release();
        window->Release();
    }
}
