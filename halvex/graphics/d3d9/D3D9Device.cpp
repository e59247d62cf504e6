// The Direct3D 9 device, in sections:
//   states     blend, depth-stencil and rasterizer state objects
//   layouts    semantic maps and input layouts
//   device     creation, presentation, clearing
//   factories  what the device creates
//   drawing    targets, streams, programs, applying states and drawing

#include "D3D9Check.h"
#include "D3D9Compiler.h"
#include "D3D9Device.h"

#include "D3D9Shading.h"
#include "D3D9Translations.h"
#include "halvex/platform/Win32Window.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <cstring>

namespace Halvex {
namespace Graphics {

using namespace D3D9;

// ---------------------------------------------------------------- states

D3D9BlendState::D3D9BlendState(const BlendStateDesc& desc)
    : writeMask((desc.writeRed ? 1 : 0) | (desc.writeGreen ? 2 : 0) | (desc.writeBlue ? 4 : 0) |
                (desc.writeAlpha ? 8 : 0)),
      sourceColor(TranslateBlendOperand(desc.sourceColor)),
      destinationColor(TranslateBlendOperand(desc.destinationColor)),
      sourceAlpha(TranslateBlendOperand(desc.sourceAlpha)),
      destinationAlpha(TranslateBlendOperand(desc.destinationAlpha)), enable(desc.enable)
{
}

// Everything is translated once, here, so that ApplyStates can hand the stored values straight to
// SetRenderState.
D3D9DepthStencilState::D3D9DepthStencilState(const DepthStencilStateDesc& desc)
    : depthEnable(desc.depthTestEnable), depthFunction(TranslateCompareFunction(desc.depthCompare)),
      depthWrite(desc.depthWriteEnable), stencilEnable(desc.stencilEnable),
      stencilFunction(TranslateCompareFunction(desc.stencilCompare)), reference(DWORD(desc.stencilReference)),
      writeMask(desc.stencilWriteMask), readMask(desc.stencilReadMask),
      fail(TranslateStencilOperation(desc.stencilFail)), depthFail(TranslateStencilOperation(desc.stencilDepthFail)),
      pass(TranslateStencilOperation(desc.stencilPass))
{
}

// Direct3D 9 has no front-face state, only a winding to cull, so the culled face and the
// front-face winding are combined into one value.
D3D9RasterizerState::D3D9RasterizerState(const RasterizerStateDesc& desc)
    : pointSize(desc.pointSize), lineWidth(desc.lineWidth), cullMode(TranslateCullFace(desc.cullFace, desc.frontFace)),
      scissorEnable(desc.scissorTestEnable)
{
}

// ---------------------------------------------------------------- layouts

D3D9SemanticMap::D3D9SemanticMap(const char* const* names)
{
    // The slot number is the attribute index that input elements refer to. A null name skips its
    // slot, and D3D9InputLayout refuses an element whose slot is not marked as named.
    for (int i = 0; i < 16; ++i) {
        if (names[i]) {
            int index = 0;
            TranslateSemantic(names[i], &usages[i], &index);
            indices[i] = BYTE(index);
            named[i] = true;
        }
    }
}

// Builds a vertex declaration by looking up each element's attribute index in the semantic map. At
// most 16 elements are used: 20 given leave a count of 16.
D3D9InputLayout::D3D9InputLayout(IDirect3DDevice9* device, const InputElement* given, int elementCount,
                                 D3D9SemanticMap* map)
    : declaration(nullptr), count(elementCount > 16 ? 16 : elementCount)
{
    // One entry more than the 16 elements, for the end marker that tells Direct3D where the
    // declaration stops.
    D3DVERTEXELEMENT9 d3dElements[17];
    for (int i = 0; i < count; ++i) {
        const InputElement& e = given[i];
        // The caller's description is kept as well, because GetElements returns it untranslated.
        elements[i] = e;
        d3dElements[i].Stream = WORD(e.stream);
        d3dElements[i].Offset = WORD(e.offset);
        d3dElements[i].Type = BYTE(TranslateElementType(e.type, e.componentCount, e.normalize != 0));
        d3dElements[i].Method = D3DDECLMETHOD_DEFAULT;
        // Attribute 3, for instance, takes its usage from usages[3] and its index from indices[3].
        // A missing map, an index outside 0 to 15 or an unnamed slot is refused here, before any
        // Direct3D object exists that would have to be released.
        const int a = e.attributeIndex;
        if (!map || a < 0 || a > 15 || !map->named[a]) {
            throw Exception("Error creating input layout");
        }
        d3dElements[i].Usage = BYTE(map->usages[a]);
        d3dElements[i].UsageIndex = map->indices[a];
    }
    d3dElements[count] = D3DDECL_END();
    D3D9Check(device->CreateVertexDeclaration(d3dElements, &declaration),
              "IDirect3DDevice9::CreateVertexDeclaration", "Error creating input layout");
}

D3D9InputLayout::~D3D9InputLayout()
{
    // No null test is needed: the constructor throws when the declaration cannot be created, and
    // then this destructor does not run.
    declaration->Release();
}

int D3D9InputLayout::GetElements(int capacity, InputElement* out)
{
    // Copies no more than the caller has room for but returns the full count. With 5 elements and
    // a capacity of 2, two are written and 5 is returned, so a call with capacity 0 asks for the
    // size needed.
    const int n = capacity < count ? capacity : count;
    for (int i = 0; i < n; ++i) {
        out[i] = elements[i];
    }
    return count;
}

// ---------------------------------------------------------------- device

namespace {

IDirect3D9* Direct3D()
{
    // One interface serves the whole process. A failed creation is remembered as null, so each
    // later call throws again rather than retrying.
    static IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3D) {
        throw Exception("Unable to create the Direct3D 9 interface", ErrorDeviceCreation);
    }
    return direct3D;
}

D3DFORMAT DepthFormat(DepthStencilFormat format)
{
    switch (format) {
    case DepthStencilFormatD16: return D3DFMT_D16;
    case DepthStencilFormatD24S8: return D3DFMT_D24S8;
    case DepthStencilFormatD32F: return D3DFMT_D32F_LOCKABLE;
    case DepthStencilFormatReserved: throw Exception("Depth stencil format not supported by the device", ErrorUnsupported);
    }
    // Reached only by a value outside the enumeration; the reserved value above is a known one and
    // gets a different error code.
    throw Exception("Invalid depth stencil format", ErrorEnumOutOfRange);
}

} // namespace

// Fills in the presentation parameters, creates the device, then sets the default states, fetches
// the default surfaces and opens the first scene. The parameters stay in a member because
// GetSampleCount reads them later.
D3D9Device::D3D9Device(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options)
    : device(nullptr), window(static_cast<HWND>(window->GetHandle())), presentParameters(),
      d3dPrimitiveType(D3DPT_TRIANGLELIST), ownDepthStencil(nullptr), ownBackBuffer(nullptr), backBuffer(nullptr),
      windowObject(window)
{
    const bool fullscreen = (options & DeviceOptionFullscreen) != 0;
    RECT outer;
    GetWindowRect(this->window, &outer);
    IDirect3D9* direct3D = Direct3D();
    D3DDISPLAYMODE mode;
    direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    D3DPRESENT_PARAMETERS& p = presentParameters;
    // Fullscreen takes the window's outer size as the display size. Zeros in windowed mode make
    // Direct3D use the size of the client area.
    p.BackBufferWidth = fullscreen ? UINT(outer.right - outer.left) : 0;
    p.BackBufferHeight = fullscreen ? UINT(outer.bottom - outer.top) : 0;
    p.BackBufferFormat = mode.Format;
    p.BackBufferCount = 1;
    // The enumeration's values from 2 up equal their sample counts, so 4 means four samples. A
    // count of 1 must become 0, since the value 1 stands for a different, nonmaskable mode.
    p.MultiSampleType = D3DMULTISAMPLE_TYPE(multisampleCount > 1 ? multisampleCount : 0);
    p.MultiSampleQuality = 0;
    // Direct3D refuses a multisampled back buffer with any other swap effect.
    p.SwapEffect = fullscreen || p.MultiSampleType != D3DMULTISAMPLE_NONE ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_FLIP;
    p.hDeviceWindow = this->window;
    p.Windowed = fullscreen ? FALSE : TRUE;
    // Direct3D creates this depth buffer along with the device; it is fetched below as
    // ownDepthStencil, which SetRenderTargets puts back with the back buffer.
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = DepthFormat(depthFormat);
    p.Flags = 0;
    p.FullScreen_RefreshRateInHz = 0;
    p.PresentationInterval = (options & DeviceOptionVerticalSync) ? D3DPRESENT_INTERVAL_DEFAULT
                                                                   : D3DPRESENT_INTERVAL_IMMEDIATE;

    UINT adapter = D3DADAPTER_DEFAULT;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    if (options & DeviceOptionPerformanceAdapter) {
        // The first adapter whose description contains the searched word wins and is opened with
        // the reference device type. Without a match, the default adapter and hardware type stay.
        for (UINT a = 0; a < direct3D->GetAdapterCount(); ++a) {
            D3DADAPTER_IDENTIFIER9 identifier;
            if (SUCCEEDED(direct3D->GetAdapterIdentifier(a, 0, &identifier)) &&
                std::strstr(identifier.Description, "PerfHUD")) {
                adapter = a;
                type = D3DDEVTYPE_REF;
                break;
            }
        }
    }
    const HRESULT created = direct3D->CreateDevice(adapter, type, this->window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                                   &device);
    // Only the wording is chosen here. A success also passes through the default case, and
    // D3D9Check then throws for failures alone.
    const char* failure = "Unable to create the Direct3D 9 device";
    switch (created) {
    case D3DERR_NOTAVAILABLE: failure = "'Not available error' during device init"; break;
    case D3DERR_OUTOFVIDEOMEMORY: failure = "Out of video memory during init"; break;
    case D3DERR_DEVICELOST: failure = "Device lost during init"; break;
    case D3DERR_INVALIDCALL: failure = "Unsupported device parameters"; break;
    default: break;
    }
    D3D9Check(created, "IDirect3D9::CreateDevice", failure, ErrorDeviceCreation);
    RECT client;
    GetClientRect(this->window, &client);
    viewport[2] = client.right - client.left;
    viewport[3] = client.bottom - client.top;
    // The device exists from here on, but a constructor that throws does not get its destructor
    // run, so the catch block has to undo the work by hand.
    try {
        SetDefaultStates();
        D3D9Check(device->GetDepthStencilSurface(&ownDepthStencil), "IDirect3DDevice9::GetDepthStencilSurface",
                  "Unable to extract default surfaces", ErrorIncompatibleData);
        D3D9Check(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &ownBackBuffer),
                  "IDirect3DDevice9::GetBackBuffer", "Unable to extract default surfaces", ErrorIncompatibleData);
        ownBackBuffer->AddRef();  // one reference stays with the device, one with its wrapper
        backBuffer = new D3D9Surface(device, ownBackBuffer, true);
    } catch (...) {
        ReleaseDefaultStates();
        // The failure may have come before either surface was fetched, hence the null tests. The
        // surfaces go before the device they belong to.
        if (ownDepthStencil) {
            ownDepthStencil->Release();
        }
        if (ownBackBuffer) {
            ownBackBuffer->Release();
        }
        device->Release();
        throw;
    }
    // A scene stays open between frames: it is opened here, closed and reopened around each
    // Present, and closed for good in the destructor. The draw methods rely on this and do not
    // open one themselves.
    device->BeginScene();
}

D3D9Device::~D3D9Device()
{
    device->EndScene();
    ReleaseDefaultStates();
    // The wrapper and this object hold separate references to the back buffer, so both are
    // released, and the device last.
    backBuffer->Release();
    ownBackBuffer->Release();
    ownDepthStencil->Release();
    device->Release();
}

bool D3D9Device::Present()
{
    // Direct3D wants presentation outside a scene, so the open one is closed first and a new one
    // is begun for the next frame.
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    device->BeginScene();
    // False means that the message pump returned false or that the window was asked to close. When
    // the pump has already returned false, the close request is not consumed.
    return PumpWindowMessages() && !ConsumeCloseRequest(windowObject);
}

void D3D9Device::Clear(int flags, float red, float green, float blue, float alpha, float depth, int stencil)
{
    // Scales to 0 to 255, clamps and cuts off the fraction: 0.5 gives 127.5 and so 127, -0.2 gives
    // 0 and 2.0 gives 255.
    auto channel = [](float v) {
        const float scaled = v * 255.0f;
        return DWORD(scaled < 0 ? 0 : scaled > 255 ? 255 : int(scaled));
    };
    const DWORD d3dFlags = ((flags & ClearColor) ? D3DCLEAR_TARGET : 0) | ((flags & ClearDepth) ? D3DCLEAR_ZBUFFER : 0) |
                           ((flags & ClearStencil) ? D3DCLEAR_STENCIL : 0);
    // A D3DCOLOR holds alpha in its top byte, then red, green and blue: opaque red is 0xFFFF0000.
    const D3DCOLOR color = (channel(alpha) << 24) | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
    // Direct3D clears only the viewport; the whole target is meant, so the
    // viewport is widened to the first target for the clear and put back.
    D3DVIEWPORT9 current;
    device->GetViewport(&current);
    D3DVIEWPORT9 whole = current;
    IDirect3DSurface9* target = nullptr;
    if (SUCCEEDED(device->GetRenderTarget(0, &target))) {
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        target->Release();
        whole.X = 0;
        whole.Y = 0;
        whole.Width = desc.Width;
        whole.Height = desc.Height;
    }
    // When the viewport already covers the target, or the target could not be read, both viewports
    // are equal and the two extra calls are skipped.
    const bool widened = whole.Width != current.Width || whole.Height != current.Height || current.X || current.Y;
    if (widened) {
        device->SetViewport(&whole);
    }
    // The result is checked only after the viewport has been put back, so a throw cannot leave the
    // widened one in place.
    const HRESULT result = device->Clear(0, nullptr, d3dFlags, color, depth, DWORD(stencil));
    if (widened) {
        device->SetViewport(&current);
    }
    D3D9Check(result, "IDirect3DDevice9::Clear", "Clear operation failed");
}

void D3D9Device::SetViewport(int x, int y, int width, int height)
{
    // The depth range is fixed at 0 to 1. The remembered rectangle changes only after Direct3D has
    // accepted the new one, so a refused viewport leaves it as it was.
    D3DVIEWPORT9 v = {DWORD(x), DWORD(y), DWORD(width), DWORD(height), 0.0f, 1.0f};
    D3D9Check(device->SetViewport(&v), "IDirect3DDevice9::SetViewport", "Unable to set viewport", ErrorUnsupported);
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
}

void D3D9Device::GetViewport(int* x, int* y, int* width, int* height)
{
    D3DVIEWPORT9 v;
    // Asks Direct3D rather than reading the remembered rectangle, so the answer is what the device
    // really uses.
    device->GetViewport(&v);
    *x = int(v.X);
    *y = int(v.Y);
    *width = int(v.Width);
    *height = int(v.Height);
}

void D3D9Device::SetScissorRect(int x, int y, int width, int height)
{
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    // Direct3D takes edges rather than a size: x 10 and width 100 give left 10 and right 110. The
    // rectangle has an effect only while the applied rasterizer state enables the scissor test.
    const RECT r = {x, y, x + width, y + height};
    device->SetScissorRect(&r);
}

// ---------------------------------------------------------------- factories

VertexBuffer* D3D9Device::CreateVertexBuffer(BufferMode mode, int size, int stride)
{
    return new D3D9VertexBuffer(device, mode, size, stride);
}

IndexBuffer* D3D9Device::CreateIndexBuffer(BufferMode mode, int size, IndexType type)
{
    return new D3D9IndexBuffer(device, mode, size, type);
}

Surface* D3D9Device::CreateSurface(int width, int height, PixelFormat format, int multisampleCount)
{
    const D3DFORMAT d3dFormat = TranslatePixelFormat(format);
    const D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_TYPE(multisampleCount > 1 ? multisampleCount : 0);
    IDirect3DSurface9* surface = nullptr;
    // Direct3D 9 creates depth surfaces and colour targets with different calls, so the format
    // decides. Both kinds are made unlockable, with the same rule for sample counts as the back
    // buffer.
    const bool depth = format == PixelFormatDepth24Stencil8 || format == PixelFormatDepth16;
    const HRESULT result =
        depth ? device->CreateDepthStencilSurface(UINT(width), UINT(height), d3dFormat, samples, 0, FALSE, &surface,
                                                  nullptr)
              : device->CreateRenderTarget(UINT(width), UINT(height), d3dFormat, samples, 0, FALSE, &surface, nullptr);
    // Throws before the wrapper is made, so a D3D9Surface is built here only around a surface that
    // exists.
    D3D9Check(result, depth ? "IDirect3DDevice9::CreateDepthStencilSurface" : "IDirect3DDevice9::CreateRenderTarget",
              "Unable to create surface", ErrorUnsupported);
    return new D3D9Surface(device, surface, true);
}

Texture2D* D3D9Device::CreateTexture2D(int width, int height, PixelFormat format, bool renderable)
{
    return new D3D9Texture2D(device, width, height, format, renderable);
}

Texture3D* D3D9Device::CreateTexture3D(int width, int height, int depth, PixelFormat format, bool renderable)
{
    return new D3D9Texture3D(device, width, height, depth, format, renderable);
}

TextureCube* D3D9Device::CreateTextureCube(int size, PixelFormat format, bool renderable)
{
    return new D3D9TextureCube(device, size, format, renderable);
}

Shader* D3D9Device::CreateShader(ShaderType type, bool, const Utils::String& entryPoint, int,
                                 const Utils::String& source)
{
    return new D3D9Shader(device, type, entryPoint, source);
}

Program* D3D9Device::CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader)
{
    if (geometryShader) {
        throw Exception("D3D9 does not support geometry shaders.");
    }
    return CreateProgram(vertexShader, pixelShader);
}

Program* D3D9Device::CreateProgram(Shader* vertexShader, Shader* pixelShader)
{
    // Both stages are required because ApplyStates reads a shader out of each without a null test.
    // The casts below expect shaders made by this backend.
    if (!vertexShader || !pixelShader) {
        throw Exception("CreateProgram(): a program needs a vertex and a pixel shader", ErrorInvalidState);
    }
    return new D3D9Program(device, static_cast<D3D9Shader*>(vertexShader), static_cast<D3D9Shader*>(pixelShader));
}

BlendState* D3D9Device::CreateBlendState(const BlendStateDesc* desc) { return new D3D9BlendState(*desc); }

DepthStencilState* D3D9Device::CreateDepthStencilState(const DepthStencilStateDesc* desc)
{
    return new D3D9DepthStencilState(*desc);
}

RasterizerState* D3D9Device::CreateRasterizerState(const RasterizerStateDesc* desc)
{
    return new D3D9RasterizerState(*desc);
}

InputLayout* D3D9Device::CreateInputLayout(const InputElement* elements, int count)
{
    // The layout is resolved against the semantic map set on the device at this moment, so the map
    // has to be set before the layout is created.
    return new D3D9InputLayout(device, elements, count, static_cast<D3D9SemanticMap*>(semanticMap));
}

SemanticMap* D3D9Device::CreateSemanticMap(const char* const* names) { return new D3D9SemanticMap(names); }

SamplerState* D3D9Device::CreateSamplerState(const SamplerStateDesc* desc) { return new D3D9SamplerState(*desc); }

// ---------------------------------------------------------------- drawing

void D3D9Device::SetVertexBuffer(int stream, VertexBuffer* buffer)
{
    DeviceImpl::SetVertexBuffer(stream, buffer);
    D3D9VertexBuffer* b = static_cast<D3D9VertexBuffer*>(buffer);
    // A null buffer unbinds the stream, with a stride of 0. Otherwise the stride comes from the
    // buffer itself.
    D3D9Check(device->SetStreamSource(UINT(stream), b ? b->GetD3DBuffer() : nullptr, 0, b ? UINT(b->GetStride()) : 0),
              "IDirect3DDevice9::SetStreamSource", "Error setting vertex buffer");
}

void D3D9Device::SetIndexBuffer(IndexBuffer* buffer)
{
    indexBuffer = buffer;
    D3D9IndexBuffer* b = static_cast<D3D9IndexBuffer*>(buffer);
    D3D9Check(device->SetIndices(b ? b->GetD3DBuffer() : nullptr),
              "IDirect3DDevice9::SetIndices", "Error setting index buffer");
}

void D3D9Device::SetPrimitiveType(PrimitiveType type)
{
    // Both forms are kept: the draw calls need Direct3D's value, while PrimitiveCount works from
    // the engine's own.
    d3dPrimitiveType = TranslatePrimitiveType(type);
    primitiveType = type;
}

void D3D9Device::SetProgram(Program* p)
{
    // Only records the program; the shaders reach the device in ApplyStates, at the next draw.
    program = p;
    // Textures bound for another program's samplers must not leak into this one.
    if (p != appliedProgram) {
        // The test is against the program last applied, so setting a new program twice before a
        // draw clears the textures twice. A program's textures must therefore be bound after this
        // call.
        for (DWORD stage = 0; stage < 8; ++stage) {
            device->SetTexture(stage, nullptr);
        }
        // Vertex texture samplers have a number range of their own, apart from the pixel stages,
        // and need a second loop.
        for (DWORD stage = D3DVERTEXTEXTURESAMPLER0; stage <= D3DVERTEXTEXTURESAMPLER3; ++stage) {
            device->SetTexture(stage, nullptr);
        }
    }
}

void D3D9Device::SetRenderTargets(int count, Surface* const* colors, Surface* depthStencil)
{
    // The back buffer alone, without a depth surface, means the default targets, so it is treated
    // as an empty list and gets the device's own depth buffer back.
    if (count == 1 && colors[0] == backBuffer && !depthStencil) {
        count = 0;
    }
    // Uses the count from the previous call: going from three targets to one detaches slots 1 and
    // 2. Slot 0 is left out because Direct3D 9 does not allow it to be null.
    for (int i = 1; i < colorBufferCount; ++i) {
        device->SetRenderTarget(DWORD(i), nullptr);
        colorBuffers[i] = nullptr;
    }
    if (count == 0 && !depthStencil) {
        colorBufferCount = 0;
        colorBuffers[0] = nullptr;
        depthStencilBuffer = nullptr;
        device->SetDepthStencilSurface(ownDepthStencil);
        device->SetRenderTarget(0, ownBackBuffer);
    } else {
        colorBufferCount = count;
        for (int i = 0; i < count; ++i) {
            colorBuffers[i] = colors[i];
            device->SetRenderTarget(DWORD(i), static_cast<D3D9Surface*>(colors[i])->GetD3DSurface());
        }
        depthStencilBuffer = depthStencil;
        // Detached first, so that the earlier depth buffer does not stay in use when the caller
        // gives none.
        device->SetDepthStencilSurface(nullptr);
        if (depthStencil) {
            D3D9Check(device->SetDepthStencilSurface(static_cast<D3D9Surface*>(depthStencil)->GetD3DSurface()),
                      "IDirect3DDevice9::SetDepthStencilSurface", "Failed to set depth/stencil target",
                      ErrorUnsupported);
        }
    }
    // Direct3D has reset the viewport to the whole first target.
    D3DVIEWPORT9 v;
    device->GetViewport(&v);
    viewport[0] = int(v.X);
    viewport[1] = int(v.Y);
    viewport[2] = int(v.Width);
    viewport[3] = int(v.Height);
}

// Sends the chosen state objects to Direct3D just before a draw, skipping those whose pointer
// equals the one last applied. Each applied pointer is updated after its calls have gone through,
// so when a check throws, the next draw tries that part again. A state object that differs from
// the applied one must not be null.
void D3D9Device::ApplyStates()
{
    if (blendState != appliedBlendState) {
        const D3D9BlendState* b = static_cast<const D3D9BlendState*>(blendState);
        // Set outside the blend test, because the colour write mask matters with blending off as
        // well.
        device->SetRenderState(D3DRS_COLORWRITEENABLE, b->writeMask);
        if (!b->enable) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        } else {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, b->sourceColor);
            device->SetRenderState(D3DRS_DESTBLEND, b->destinationColor);
            // Without this, Direct3D would use the colour factors for alpha too and ignore the two
            // set below.
            device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLENDALPHA, b->sourceAlpha);
            device->SetRenderState(D3DRS_DESTBLENDALPHA, b->destinationAlpha);
        }
        appliedBlendState = blendState;
    }
    if (depthStencilState != appliedDepthStencilState) {
        const D3D9DepthStencilState* d = static_cast<const D3D9DepthStencilState*>(depthStencilState);
        device->SetRenderState(D3DRS_ZENABLE, d->depthEnable ? D3DZB_TRUE : D3DZB_FALSE);
        // With the depth test off Direct3D neither compares nor writes depth, so these two may
        // keep old values; the next state that enables the test sets them again.
        if (d->depthEnable) {
            device->SetRenderState(D3DRS_ZFUNC, d->depthFunction);
            device->SetRenderState(D3DRS_ZWRITEENABLE, d->depthWrite);
        }
        device->SetRenderState(D3DRS_STENCILENABLE, d->stencilEnable);
        if (d->stencilEnable) {
            device->SetRenderState(D3DRS_STENCILFUNC, d->stencilFunction);
            device->SetRenderState(D3DRS_STENCILREF, d->reference);
            device->SetRenderState(D3DRS_STENCILWRITEMASK, d->writeMask);
            device->SetRenderState(D3DRS_STENCILMASK, d->readMask);
            device->SetRenderState(D3DRS_STENCILFAIL, d->fail);
            device->SetRenderState(D3DRS_STENCILZFAIL, d->depthFail);
            device->SetRenderState(D3DRS_STENCILPASS, d->pass);
        }
        appliedDepthStencilState = depthStencilState;
    }
    if (rasterizerState != appliedRasterizerState) {
        const D3D9RasterizerState* r = static_cast<const D3D9RasterizerState*>(rasterizerState);
        DWORD pointSize;
        // The render state takes the float's bit pattern in a DWORD: 1.0 must arrive as
        // 0x3F800000, where a plain conversion would send 1.
        std::memcpy(&pointSize, &r->pointSize, sizeof(pointSize));
        device->SetRenderState(D3DRS_POINTSIZE, pointSize);
        device->SetRenderState(D3DRS_CULLMODE, r->cullMode);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, r->scissorEnable);
        appliedRasterizerState = rasterizerState;
    }
    if (inputLayout != appliedInputLayout) {
        D3D9Check(device->SetVertexDeclaration(static_cast<D3D9InputLayout*>(inputLayout)->declaration),
                  "IDirect3DDevice9::SetVertexDeclaration", "Error setting vertex declaration");
        appliedInputLayout = inputLayout;
    }
    if (program != appliedProgram) {
        D3D9Program* p = static_cast<D3D9Program*>(program);
        D3D9Check(device->SetVertexShader(p->vertexShader->vertexShader),
                  "IDirect3DDevice9::SetVertexShader", "Error setting vertex shader");
        D3D9Check(device->SetPixelShader(p->pixelShader->pixelShader),
                  "IDirect3DDevice9::SetPixelShader", "Error setting pixel shader");
        // Recorded only once both shaders are set, so a failure at the second does not make the
        // pair count as applied.
        appliedProgram = program;
    }
}

void D3D9Device::Draw(int firstVertex, int vertexCount)
{
    CheckDrawable("Attempting to draw something with no program set");
    // The listeners run before ApplyStates, so a state they change on this device still takes
    // effect in this draw.
    CallDrawCallListeners();
    ApplyStates();
    // Direct3D counts primitives, not vertices: 36 vertices of a triangle list are 12 primitives.
    D3D9Check(device->DrawPrimitive(d3dPrimitiveType, UINT(firstVertex),
                                    UINT(PrimitiveCount(primitiveType, vertexCount))),
              "IDirect3DDevice9::DrawPrimitive", "Error drawing unindexed primitives");
}

void D3D9Device::DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd)
{
    CheckDrawable("Attempting to draw something with no program set");
    CallDrawCallListeners();
    ApplyStates();
    // The range's end is exclusive: lowest vertex 10 and end 50 announce 40 vertices. The base
    // vertex is 0, so indices are used exactly as stored.
    D3D9Check(device->DrawIndexedPrimitive(d3dPrimitiveType, 0, UINT(lowestVertex), UINT(vertexRangeEnd - lowestVertex),
                                           UINT(firstIndex), UINT(PrimitiveCount(primitiveType, indexCount))),
              "IDirect3DDevice9::DrawIndexedPrimitive", "Error drawing indexed primitives");
}

void D3D9Device::Finish()
{
    // An event query is done when every command before it is.
    IDirect3DQuery9* query = nullptr;
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query))) {
        return;  // a driver without event queries: nothing to wait on
    }
    query->Issue(D3DISSUE_END);
    // S_FALSE means still pending; success or an error, such as a lost device, ends the loop. The
    // flush flag sends the queued commands to the driver, without which the wait might not end.
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    query->Release();
}

Halvex::Utils::String D3D9Device::GetRendererName()
{
    D3DDEVICE_CREATION_PARAMETERS creation;
    D3DADAPTER_IDENTIFIER9 identifier;
    // Looks up the adapter the device was created on, since that need not be the default one. If
    // either call fails, a fixed name is returned.
    if (SUCCEEDED(device->GetCreationParameters(&creation)) &&
        SUCCEEDED(Direct3D()->GetAdapterIdentifier(creation.AdapterOrdinal, 0, &identifier))) {
        return identifier.Description;
    }
    return "Direct3D 9";
}

int D3D9Device::GetSampleCount()
{
    // The enumeration's value is the sample count itself, so four samples return 4; a plain back
    // buffer returns 0, not 1.
    return presentParameters.MultiSampleType == D3DMULTISAMPLE_NONE ? 0 : int(presentParameters.MultiSampleType);
}

bool D3D9Device::ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst)
{
    // A multisampled back buffer is resolved into a plain target first.
    D3DSURFACE_DESC desc;
    ownBackBuffer->GetDesc(&desc);
    IDirect3DSurface9* resolved = nullptr;
    IDirect3DSurface9* copy = nullptr;
    // The chain stops at the first failure, and pointers not reached stay null for the releases at
    // the end. The detour through a plain target is needed because GetRenderTargetData refuses a
    // multisampled source and copies only into system memory of the same size and format.
    bool ok = SUCCEEDED(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                   &resolved, nullptr)) &&
              SUCCEEDED(device->StretchRect(ownBackBuffer, nullptr, resolved, nullptr, D3DTEXF_NONE)) &&
              SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                            &copy, nullptr)) &&
              SUCCEEDED(device->GetRenderTargetData(resolved, copy));
    D3DLOCKED_RECT locked;
    if (ok && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // Only the part common to the request and the back buffer is copied; the rest of the
        // caller's memory is left untouched. The rgba buffer must hold width * height * 4 bytes.
        const int w = width < int(desc.Width) ? width : int(desc.Width);
        const int h = height < int(desc.Height) ? height : int(desc.Height);
        for (int y = 0; y < h; ++y) {
            // Rows are stepped by the pitch, which may be larger than four bytes times the width.
            const unsigned char* from = static_cast<const unsigned char*>(locked.pBits) + size_t(y) * locked.Pitch;
            // The caller's buffer is tightly packed. With bottomFirst and a height of 4, source
            // row 0 goes to row 3 and row 3 to row 0.
            unsigned char* to = rgba + size_t(bottomFirst ? height - 1 - y : y) * width * 4;
            for (int x = 0; x < w; ++x) {
                // Source pixels are read as four bytes in the order blue, green, red and one
                // ignored; red and blue change places and alpha is always written as opaque.
                to[4 * x] = from[4 * x + 2];
                to[4 * x + 1] = from[4 * x + 1];
                to[4 * x + 2] = from[4 * x];
                to[4 * x + 3] = 255;
            }
        }
        copy->UnlockRect();
    } else {
        ok = false;
    }
    if (copy) {
        copy->Release();
    }
    if (resolved) {
        resolved->Release();
    }
    return ok;
}

namespace {

// The shaders are compiled by Windows' own d3dcompiler_47.dll (Windows 8.1
// and newer have it; Windows 7 has it with an update): its absence is found
// here, before the show loads, rather than at the first shader.
void RequireCompiler()
{
    std::string missing;
    if (!D3D9Compiler::Available(&missing)) {
        throw Utils::UtilsException(("The \"Direct3D 9\" backend compiles its shaders with " + missing +
                                     ", which could not be loaded. Windows 8.1 and newer have it; on Windows 7 "
                                     "install update KB4019990. Or choose \"OpenGL 2\".")
                                        .c_str(),
                                    ErrorDeviceCreation);
    }
}

} // namespace

Device* CreateD3D9Device(Window* window, DepthStencilFormat depthFormat, int multisampleCount, int options)
{
    // Comes before the device is made, so a missing compiler throws with nothing to undo.
    RequireCompiler();
    return new D3D9Device(window, depthFormat, multisampleCount, options);
}

} // namespace Graphics
} // namespace Halvex
