/*
 * Builds the chain of engine objects a tool draws with, each step using the ones before: window,
 * device, proxy over the content folders, then the drawing helpers. The destructor releases them
 * in the opposite order. A caller draws through the public members first, then saves the picture,
 * which is read from the device's back buffer.
 */
#include "OffscreenView.h"

#include "PngFile.h"
#include "torvu/archive/DirectoryFileSystem.h"
#ifdef HALVEX_HAVE_CG
#include "halvex/graphics/opengl/CGShadingContext.h"
#endif
#include "halvex/graphics/opengl/GLSLShadingContext.h"

namespace Tools {

OffscreenView::OffscreenView(int width, int height, const std::vector<std::string>& contentFolders, bool visible,
                             bool glsl)
    : width(width), height(height)
{
    window = new Halvex::SDLWindow(width, height, "view", visible);
    // GLSL is the default; Cg replaces it only in a build that has it and when glsl is false.
    Halvex::Graphics::SDLGLDevice::ShadingContextFactory shading = Halvex::Graphics::GLSLShadingContext::Make;
#ifdef HALVEX_HAVE_CG
    if (!glsl) {
        shading = Halvex::Graphics::CGShadingContext::Make;
    }
#endif
    device = new Halvex::Graphics::SDLGLDevice(window, Halvex::Graphics::DepthStencilFormatD24S8, 0, 0, shading);
    Torvu::DirectoryFileSystem* files = new Torvu::DirectoryFileSystem;
    for (const std::string& folder : contentFolders) {
        files->AddRoot(folder.c_str());
    }
    proxy = new Halvex::Utils::Assets::Proxy(files, device, nullptr, nullptr);
    // Ends this function's own reference, so files must not be used below.
    files->Release();
    transform = new Halvex::Utils::Transform(device);
    state = new Halvex::Utils::State(device);
    superShader = new Halvex::AddOns::SuperShader(proxy);
}

OffscreenView::~OffscreenView()
{
    superShader->Release();
    delete state;
    delete transform;
    proxy->Release();
    device->Release();
    window->Release();
}

void OffscreenView::SavePng(const std::string& path)
{
    // Four bytes per pixel; the cast comes first so the whole product is computed in size_t.
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    device->ReadBackBuffer(width, height, pixels.data());
    WriteRgbPng(path, pixels.data(), width, height);
}

} // namespace Tools
