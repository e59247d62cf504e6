// The null backend, in sections:
//   resources   surfaces, buffers, textures, layouts, shaders and programs in memory
//   parameters  a program's parameters, every call logged
//   device      the device: clearing, presenting, factories, states, drawing

#include "RecordingDevice.h"

#include "halvex/utils/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace Halvex {
namespace Graphics {

// Keeps a whole graphics device in memory, with nothing drawn: factories hand out objects that
// store the bytes, descriptions and sources given to them, and calls leave lines in the device's
// log. Programs find their parameters by scanning the shader sources, and parameters keep the
// values last set. State is applied lazily, so a draw logs only what changed since the previous
// one. Surfaces, textures, programs and parameters write through a pointer to their device's log.
// This flag is shared by all devices and silences the log lines only: checks, counters and stored
// state work the same without it.
bool RecordingDevice::logging = true;

using Halvex::Exception;
using Halvex::Utils::String;

// ---------------------------------------------------------------- resources

std::map<std::string, int>& RecordingDevice::Deleted()
{
    // Built on first use, so it exists whichever object is destroyed first. All devices share the
    // one tally, and it is not reset here.
    static std::map<std::string, int> deleted;
    return deleted;
}

namespace {

// Adds to a resource interface a count of destroyed objects by kind, so that releases can be
// checked through Deleted(). Creations are not counted.
template <class Base> class Counted : public Base {
public:
    explicit Counted(const char* kind) : kind(kind) {}
    ~Counted() override { ++RecordingDevice::Deleted()[kind]; }

private:
    // Only the pointer is kept and it is read in the destructor, so the text must outlive the
    // object. The classes here pass string literals.
    const char* kind;
};

// Gives the size in bytes of one two-dimensional mip level; TextureStore::SetData() copies that
// much from the caller. A format not in the switch gives 0, so nothing would be copied for it.
int LevelBytes(PixelFormat format, int width, int height)
{
    // Callers shift the base size right by the level, which reaches 0 on the short side of an
    // oblong texture: 8x2 at level 2 is 2x0, counted as 2x1.
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    // DXT formats store blocks of 4x4 pixels, and a partly covered block takes full space. For 5x3
    // this is 2 * 1 = 2 blocks: 16 bytes in DXT1, 32 in DXT5.
    int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format) {
    case PixelFormatR8G8B8A8: return width * height * 4;
    case PixelFormatFloatR16: return width * height * 2;
    case PixelFormatFloatR32: return width * height * 4;
    case PixelFormatFloatR16G16B16A16: return width * height * 8;
    case PixelFormatFloatR32G32B32A32: return width * height * 16;
    case PixelFormatLuminance8: return width * height;
    case PixelFormatDepth24Stencil8: return width * height * 4;
    case PixelFormatDepth16: return width * height * 2;
    case PixelFormatDXT1: return blocks * 8;
    case PixelFormatDXT3:
    case PixelFormatDXT5: return blocks * 16;
    }
    return 0;
}

// Has a size and a renderable flag but no pixels, so a copy is checked and logged and moves
// nothing. The log belongs to the device and must outlive any logged call.
class RecordingSurface : public Counted<Surface> {
public:
    RecordingSurface(int width, int height, bool renderable, std::vector<std::string>* log)
        : Counted<Surface>("Surface"), width(width), height(height), renderable(renderable), log(log)
    {
    }
    void Copy(Surface* source, int sx, int sy, int sw, int sh, int x, int y, int w, int h, FilterMode filter) override
    {
        // Both checks stand before the logging test, so that a bad call throws even while logging
        // is off.
        if (filter < FilterModeNone || filter > FilterModeLinear) {
            throw Exception("Surface::Copy(): invalid filter mode", ErrorEnumOutOfRange);
        }
        // The cast is unchecked: the source must be a surface of this backend.
        if (!renderable || !static_cast<RecordingSurface*>(source)->renderable) {
            throw Exception("Surface::Copy(): both source and destination surfaces must be renderable",
                            ErrorInvalidState);
        }
        if (!RecordingDevice::logging) {
            return;
        }
        // The source rectangle comes first, then the destination, as in "Copy(0,0,64,64 ->
        // 0,0,32,32)". The filter is checked above but not written.
        std::ostringstream s;
        s << "Copy(" << sx << "," << sy << "," << sw << "," << sh << " -> " << x << "," << y << "," << w << "," << h
          << ")";
        log->push_back(s.str());
    }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    int width, height;
    bool renderable;
    std::vector<std::string>* log;
};

// The byte storage shared by vertex and index buffers. A negative size gives an empty buffer.
template <class Base> class RecordingBuffer : public Counted<Base> {
public:
    RecordingBuffer(int size, const char* kind) : Counted<Base>(kind), bytes(size > 0 ? size : 0) {}
    void SetData(const void* data, int offset, int size) override
    {
        // A size of 0 stands for as many bytes as the buffer holds now, and `data` must have that
        // many.
        const size_t count = size ? size_t(size) : bytes.size();
        // A write past the end grows the buffer: 8 bytes at offset 12 of a 16-byte buffer make it
        // 20, which GetSize() then reports. Growing can move the storage, which invalidates a
        // pointer from an earlier Lock().
        if (offset + count > bytes.size()) {
            bytes.resize(offset + count);
        }
        std::memcpy(bytes.data() + offset, data, count);
    }
    // Hands out the storage itself, so writes take effect at once and Unlock() has nothing to do.
    // Mode and size are ignored.
    void* Lock(LockMode mode, int offset, int size) override { return bytes.data() + offset; }
    void Unlock() override {}
    int GetSize() override { return (int)bytes.size(); }
    std::vector<unsigned char> bytes;
};

class RecordingVertexBuffer : public RecordingBuffer<VertexBuffer> {
public:
    RecordingVertexBuffer(int size, int stride) : RecordingBuffer<VertexBuffer>(size, "VertexBuffer"), stride(stride) {}
    int GetStride() override { return stride; }
    int stride;
};

class RecordingIndexBuffer : public RecordingBuffer<IndexBuffer> {
public:
    RecordingIndexBuffer(int size, IndexType type) : RecordingBuffer<IndexBuffer>(size, "IndexBuffer"), type(type) {}
    // Any value other than IndexType16 is reported as 32-bit.
    IndexType GetIndexType() override { return type == IndexType16 ? IndexType16 : IndexType32; }
    IndexType type;
};

// Levels and surfaces of any texture kind; a cube keeps face * 16 + level.
struct TextureStore {
    TextureStore(int width, int height, PixelFormat format, bool renderable, std::vector<std::string>* log)
        : width(width), height(height), format(format), renderable(renderable), log(log)
    {
    }
    ~TextureStore()
    {
        // The store owns the surfaces it hands out, so callers must not delete them. Each one
        // fetched adds to the "Surface" count when its texture dies.
        for (auto& s : surfaces) {
            delete s.second;
        }
    }
    // The key says where the bytes are kept and the level how many there are: level 2 of a 64x64
    // R8G8B8A8 texture is 16 * 16 * 4 = 1024 bytes. The caller's data must hold at least that;
    // setting a level again replaces it.
    void SetData(int key, int level, const void* data)
    {
        if (renderable) {
            throw Exception("SetData() not allowed on renderable textures", ErrorInvalidState);
        }
        int bytes = LevelBytes(format, width >> level, height >> level);
        const unsigned char* p = static_cast<const unsigned char*>(data);
        levels[key].assign(p, p + bytes);
    }
    Surface* GetSurface(int key, int level)
    {
        if (format == PixelFormatLuminance8) {
            throw Exception("Can't get surfaces from PixelFormatLuminance8 textures", ErrorUnsupported);
        }
        // A surface is made on first request and kept, so asking again for the same key gives the
        // same pointer and surfaces can be compared by address.
        auto found = surfaces.find(key);
        if (found != surfaces.end()) {
            return found->second;
        }
        return surfaces[key] = new RecordingSurface(width >> level, height >> level, renderable, log);
    }
    int width, height;
    PixelFormat format;
    bool renderable;
    std::vector<std::string>* log;
    std::map<int, std::vector<unsigned char>> levels;
    std::map<int, Surface*> surfaces;
};

// Forwards to a TextureStore with the level as the key. Mipmaps are not generated, whether by flag
// or by call, so only levels set explicitly have data.
class RecordingTexture2D : public Counted<Texture2D> {
public:
    RecordingTexture2D(int w, int h, PixelFormat f, bool r, std::vector<std::string>* log)
        : Counted<Texture2D>("Texture2D"), store(w, h, f, r, log)
    {
    }
    PixelFormat GetFormat() override { return store.format; }
    TextureType GetType() override { return TextureType2D; }
    void SetData(int level, const void* data, bool generate) override { store.SetData(level, level, data); }
    void GenerateMipmaps() override {}
    Surface* GetSurface(int level) override { return store.GetSurface(level, level); }
    int GetWidth() override { return store.width; }
    int GetHeight() override { return store.height; }
    TextureStore store;
};

class RecordingTexture3D : public Counted<Texture3D> {
public:
    RecordingTexture3D(int w, int h, int d, PixelFormat f, bool r, std::vector<std::string>* log)
        : Counted<Texture3D>("Texture3D"), store(w, h, f, r, log), depth(d)
    {
    }
    PixelFormat GetFormat() override { return store.format; }
    TextureType GetType() override { return TextureType3D; }
    void SetData(int level, const void* data, bool generate) override { store.SetData(level, level, data); }
    void GenerateMipmaps() override {}
    Surface* GetSurface(int level) override { return store.GetSurface(level, level); }
    int GetWidth() override { return store.width; }
    int GetHeight() override { return store.height; }
    int GetDepth() override { return depth; }
    TextureStore store;
    int depth;
};

class RecordingTextureCube : public Counted<TextureCube> {
public:
    RecordingTextureCube(int size, PixelFormat f, bool r, std::vector<std::string>* log)
        : Counted<TextureCube>("TextureCube"), store(size, size, f, r, log)
    {
    }
    PixelFormat GetFormat() override { return store.format; }
    TextureType GetType() override { return TextureTypeCube; }
    void SetData(TextureFace face, int level, const void* data, bool generate) override
    {
        // Sixteen keys a face keep the faces apart as long as levels stay below 16: face 2, level
        // 1 is key 33. DataOf() takes the same key for a cube.
        store.SetData(face * 16 + level, level, data);
    }
    void GenerateMipmaps() override {}
    Surface* GetSurface(TextureFace face, int level) override { return store.GetSurface(face * 16 + level, level); }
    int GetSize() override { return store.width; }
    TextureStore store;
};

// One class for blend, depth-stencil, rasterizer and sampler states. The description is copied, so
// the caller's may go after creation; DescOf() reads the copy back.
template <class Base, class Desc> class RecordingState : public Counted<Base> {
public:
    RecordingState(const Desc& desc, const char* kind) : Counted<Base>(kind), desc(desc) {}
    Desc desc;
};

class RecordingInputLayout : public Counted<InputLayout> {
public:
    RecordingInputLayout(const InputElement* e, int count) : Counted<InputLayout>("InputLayout"), elements(e, e + count)
    {
    }
    int GetElements(int capacity, InputElement* out) override
    {
        // Copies no more than fits and returns the number copied: with 5 elements and a capacity
        // of 3, the first 3 are written and 3 is returned.
        int n = capacity < (int)elements.size() ? capacity : (int)elements.size();
        std::copy(elements.begin(), elements.begin() + n, out);
        return n;
    }
    std::vector<InputElement> elements;
};

class RecordingSemanticMap : public Counted<SemanticMap> {
public:
    explicit RecordingSemanticMap(const char* const* n) : Counted<SemanticMap>("SemanticMap")
    {
        // Reads exactly 16 pointers, so the caller's array must have that many. A null becomes an
        // empty name, which keeps the later names at their own index.
        for (int i = 0; i < 16; ++i) {
            names.push_back(n[i] ? n[i] : "");
        }
    }
    std::vector<std::string> names;
};

// Nothing is compiled. The source is kept for RecordingProgram to scan for uniforms.
class RecordingShader : public Counted<Shader> {
public:
    RecordingShader(ShaderType type, const String& source) : Counted<Shader>("Shader"), type(type), source(source) {}
    ShaderType type;
    String source;
};

struct Uniform {
    std::string name;
    ParameterType type;
    int arraySize;
};

// Matches the type's exact spelling. Any other word gives ParameterTypeNone, and the uniform is
// still listed under that type.
ParameterType TypeNamed(const std::string& name)
{
    static const std::map<std::string, ParameterType> types = {
        {"float", ParameterTypeFloat},       {"int", ParameterTypeInt},           {"bool", ParameterTypeBool},
        {"float2", ParameterTypeFloat2},     {"float3", ParameterTypeFloat3},     {"float4", ParameterTypeFloat4},
        {"float2x2", ParameterTypeFloat2x2}, {"float3x3", ParameterTypeFloat3x3}, {"float4x4", ParameterTypeFloat4x4},
        {"sampler2D", ParameterTypeSampler2D}, {"samplerCUBE", ParameterTypeSamplerCube}};
    auto found = types.find(name);
    return found == types.end() ? ParameterTypeNone : found->second;
}

// Splits the source at white space and takes the two words after each "uniform" as type and name.
// "uniform float4 lights[8];" gives the name "lights[8];", which is cut down to "lights" with an
// array size of 8. A uniform that is not an array has size 1.
void ScanUniforms(const String& source, std::vector<Uniform>& out)
{
    std::istringstream in(source.CStr());
    for (std::string word; in >> word;) {
        if (word != "uniform") {
            continue;
        }
        std::string type, name;
        in >> type >> name;
        if (!name.empty() && name.back() == ';') {
            name.pop_back();
        }
        int arraySize = 1;
        size_t bracket = name.find('[');
        if (bracket != std::string::npos) {
            // atoi() stops at the closing bracket; a size that does not start with a number, such
            // as a macro's name, reads as 0.
            arraySize = std::atoi(name.c_str() + bracket + 1);
            name = name.substr(0, bracket);
        }
        // Both stages are scanned into the same list, so a uniform declared in both appears once,
        // with the type and size of its first declaration.
        bool known = false;
        for (const Uniform& u : out) {
            known = known || u.name == name;
        }
        if (!known) {
            out.push_back(Uniform{name, TypeNamed(type), arraySize});
        }
    }
}

// Makes one parameter for each uniform of its two shaders. The shaders are read only in the
// constructor and no pointer to them is kept.
class RecordingProgram : public Counted<Program> {
public:
    RecordingProgram(RecordingShader* vs, RecordingShader* ps, std::vector<std::string>* log)
        : Counted<Program>("Program"), log(log)
    {
        ScanUniforms(vs->source, uniforms);
        ScanUniforms(ps->source, uniforms);
        // Listed by name, as the Cg backend lists them.
        std::sort(uniforms.begin(), uniforms.end(), [](const Uniform& a, const Uniform& b) { return a.name < b.name; });
        // Runs after the sort, so that parameter indices follow the order of names. `listed` only
        // refers to the parameters; the map owns them.
        for (const Uniform& u : uniforms) {
            listed.push_back(Make(u.name.c_str(), u.type, u.arraySize, true));
        }
    }
    ~RecordingProgram() override
    {
        for (auto& p : parameters) {
            delete p.second;
        }
    }
    int GetParameterCount() override { return (int)listed.size(); }
    Parameter* GetParameter(const String& name) override
    {
        auto found = parameters.find(name.CStr());
        if (found != parameters.end()) {
            return found->second;
        }
        // An unknown name gives an invalid parameter instead of null, so callers can set it
        // without a check. It is kept for later requests and for deletion, but not listed, so the
        // count and the indices stay as they were.
        return Make(name, ParameterTypeNone, 0, false);
    }
    Parameter* GetParameter(int index) override { return listed[index]; }

private:
    // The name must be new to the map, as a second entry would overwrite the first pointer without
    // deleting it. ScanUniforms() drops duplicates and GetParameter() looks first, so this holds.
    Parameter* Make(const String& name, ParameterType type, int arraySize, bool valid)
    {
        RecordingParameter* p = new RecordingParameter(name, type, arraySize, valid, log);
        parameters[name.CStr()] = p;
        return p;
    }
    std::vector<Uniform> uniforms;
    std::vector<Parameter*> listed;
    std::map<std::string, RecordingParameter*> parameters;
    std::vector<std::string>* log;
};

} // namespace

// ---------------------------------------------------------------- parameters

RecordingParameter::RecordingParameter(const String& name, ParameterType type, int arraySize, bool valid,
                                       std::vector<std::string>* log)
    : name(name), type(type), arraySize(arraySize), valid(valid), log(log)
{
}

// Unlike the setters, which ignore an invalid parameter, asking for its type throws.
ParameterType RecordingParameter::GetType()
{
    if (!valid) {
        throw Exception("GetParameterType(): Parameter is not valid", ErrorApiCall);
    }
    return type;
}

// Counts each accepted set, logged or not. The log line has the operation and the name, as in
// "SetSampler diffuse"; the values are kept in the parameter.
void RecordingParameter::Record(const char* op)
{
    ++setCount;
    if (RecordingDevice::logging) {
        log->push_back(std::string(op) + " " + name.CStr());
    }
}

// Takes `count` items of `n` components each: three float4 values are 4 * 3 = 12 floats. They
// replace what an earlier call left, of whatever length.
void RecordingParameter::Floats(const char* op, int n, int count, const float* v)
{
    if (!valid) {
        return;
    }
    values.assign(v, v + n * count);
    Record(op);
}

// Uses the same container as Floats(), so only the latest set of any kind remains, converted to
// the container's element type.
void RecordingParameter::Ints(const char* op, int n, int count, const int32_t* v)
{
    if (!valid) {
        return;
    }
    values.assign(v, v + n * count);
    Record(op);
}

void RecordingParameter::Bools(const char* op, int n, int count, const bool* v)
{
    if (!valid) {
        return;
    }
    values.assign(v, v + n * count);
    Record(op);
}

// Both arrays must have `count` entries, as texture i goes with sampler i.
void RecordingParameter::SetSampler(int count, Texture* const* t, SamplerState* const* s)
{
    if (!valid) {
        return;
    }
    textures.assign(t, t + count);
    samplers.assign(s, s + count);
    Record("SetSampler");
}

void RecordingParameter::SetSampler(int count, Texture* const* t)
{
    if (!valid) {
        return;
    }
    textures.assign(t, t + count);
    // One null for each texture keeps the two lists the same length and drops samplers from an
    // earlier call.
    samplers.assign(count, nullptr);
    Record("SetSampler");
}

// Passes the addresses of its own arguments as arrays of one, which works because the array form
// copies the pointers before it returns.
void RecordingParameter::SetSampler(Texture* t, SamplerState* s) { SetSampler(1, &t, &s); }

void RecordingParameter::SetSampler(Texture* t) { SetSampler(1, &t); }

// ---------------------------------------------------------------- device

RecordingDevice::RecordingDevice(int width, int height, bool originLowerLeft)
    : backBuffer(new RecordingSurface(width, height, true, &log)), originLowerLeft(originLowerLeft)
{
    SetDefaultStates();
    viewport[2] = width;
    viewport[3] = height;
    // Drops whatever the set-up above logged, so that a new device's log starts empty.
    log.clear();
}

// Resources from the factories are not tracked here; their callers delete them. Those with a
// pointer to this device's log must not make a logged call after this.
RecordingDevice::~RecordingDevice()
{
    ReleaseDefaultStates();
    delete backBuffer;
}

void RecordingDevice::Clear(int flags, float r, float g, float b, float a, float depth, int stencil)
{
    if (!logging) {
        return;
    }
    std::ostringstream s;
    s << "Clear(" << flags << "," << r << "," << g << "," << b << "," << a << "," << depth << "," << stencil << ")";
    log.push_back(s.str());
}

bool RecordingDevice::Present()
{
    if (RecordingDevice::logging) {
        log.push_back("Present");
    }
    // A close request is reported once: this call returns false and resets it, and the next
    // returns true unless another has come in.
    bool close = closeRequested;
    closeRequested = false;
    return !close;
}

// The mode goes to the log and is not stored, so the log is the one place to find it.
VertexBuffer* RecordingDevice::CreateVertexBuffer(BufferMode mode, int size, int stride)
{
    if (RecordingDevice::logging) {
        log.push_back("CreateVertexBuffer mode " + std::to_string(mode));
    }
    return new RecordingVertexBuffer(size, stride);
}

IndexBuffer* RecordingDevice::CreateIndexBuffer(BufferMode mode, int size, IndexType type)
{
    if (RecordingDevice::logging) {
        log.push_back("CreateIndexBuffer mode " + std::to_string(mode));
    }
    return new RecordingIndexBuffer(size, type);
}

Surface* RecordingDevice::CreateSurface(int width, int height, PixelFormat format, int multisampleCount)
{
    // Surfaces made directly are always renderable. Format and multisample count are not kept.
    return new RecordingSurface(width, height, true, &log);
}

Texture2D* RecordingDevice::CreateTexture2D(int width, int height, PixelFormat format, bool renderable)
{
    return new RecordingTexture2D(width, height, format, renderable, &log);
}

Texture3D* RecordingDevice::CreateTexture3D(int width, int height, int depth, PixelFormat format, bool renderable)
{
    return new RecordingTexture3D(width, height, depth, format, renderable, &log);
}

TextureCube* RecordingDevice::CreateTextureCube(int size, PixelFormat format, bool renderable)
{
    return new RecordingTextureCube(size, format, renderable, &log);
}

Shader* RecordingDevice::CreateShader(ShaderType type, bool precompiled, const String& entryPoint, int reserved,
                                      const String& source)
{
    if (type == ShaderTypeGeometry) {
        throw Exception("Geometry shaders are not supported by this backend", ErrorUnsupported);
    }
    if (RecordingDevice::logging) {
        log.push_back(std::string("CreateShader ") + entryPoint.CStr());
    }
    return new RecordingShader(type, source);
}

// This overload throws whatever it is given, in line with CreateShader(), which refuses geometry
// shaders.
Program* RecordingDevice::CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader)
{
    throw Exception("Geometry shaders are not supported by this backend", ErrorUnsupported);
}

Program* RecordingDevice::CreateProgram(Shader* vertexShader, Shader* pixelShader)
{
    return new RecordingProgram(static_cast<RecordingShader*>(vertexShader), static_cast<RecordingShader*>(pixelShader),
                                &log);
}

BlendState* RecordingDevice::CreateBlendState(const BlendStateDesc* desc)
{
    return new RecordingState<BlendState, BlendStateDesc>(*desc, "BlendState");
}

DepthStencilState* RecordingDevice::CreateDepthStencilState(const DepthStencilStateDesc* desc)
{
    return new RecordingState<DepthStencilState, DepthStencilStateDesc>(*desc, "DepthStencilState");
}

RasterizerState* RecordingDevice::CreateRasterizerState(const RasterizerStateDesc* desc)
{
    return new RecordingState<RasterizerState, RasterizerStateDesc>(*desc, "RasterizerState");
}

InputLayout* RecordingDevice::CreateInputLayout(const InputElement* elements, int count)
{
    return new RecordingInputLayout(elements, count);
}

SemanticMap* RecordingDevice::CreateSemanticMap(const char* const* names)
{
    return new RecordingSemanticMap(names);
}

SamplerState* RecordingDevice::CreateSamplerState(const SamplerStateDesc* desc)
{
    // Only the mip filter may be FilterModeNone; the other two start at FilterModePoint. The range
    // tests rely on the order of the enum's values.
    if (desc->magFilter < FilterModePoint || desc->magFilter > FilterModeLinear || desc->minFilter < FilterModePoint ||
        desc->minFilter > FilterModeLinear || desc->mipFilter < FilterModeNone || desc->mipFilter > FilterModeLinear) {
        throw Exception("Illegal filter mode enum", ErrorEnumOutOfRange);
    }
    return new RecordingState<SamplerState, SamplerStateDesc>(*desc, "SamplerState");
}

void RecordingDevice::SetViewport(int x, int y, int width, int height)
{
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    if (!logging) {
        return;
    }
    std::ostringstream s;
    s << "SetViewport(" << x << "," << y << "," << width << "," << height << ")";
    log.push_back(s.str());
}

// Stored but not logged, unlike the viewport.
void RecordingDevice::SetScissorRect(int x, int y, int width, int height)
{
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
}

// The OpenGL backend's rules: the back buffer only alone; binding sets the viewport.
void RecordingDevice::SetRenderTargets(int count, Surface* const* colors, Surface* depthStencil)
{
    // Checked before anything is stored, so a refused call leaves the earlier targets and viewport
    // in place.
    for (int i = 0; i < count; ++i) {
        if (colors[i] == backBuffer && count > 1) {
            throw Exception("Can't bind the back buffer as a color buffer unless it is the only color buffer",
                            ErrorUnsupported);
        }
    }
    colorBufferCount = count;
    // Slots past `count` are set to null, so that no target from an earlier, larger set stays
    // bound.
    for (int i = 0; i < maxColorBuffers; ++i) {
        colorBuffers[i] = i < count ? colors[i] : nullptr;
    }
    depthStencilBuffer = depthStencil;
    // The viewport covers the first color target, or the back buffer when there is none: a 256x128
    // target gives 0,0,256,128. The depth buffer's size plays no part.
    Surface* first = count > 0 ? colors[0] : backBuffer;
    viewport[0] = viewport[1] = 0;
    viewport[2] = first->GetWidth();
    viewport[3] = first->GetHeight();
    if (RecordingDevice::logging) {
        log.push_back("SetRenderTargets(" + std::to_string(count) + ")");
    }
}

// Compares the states set with those last applied, by pointer. Changing a state and back between
// two draws logs nothing, while another object with an equal description does log.
void RecordingDevice::ApplyStates()
{
    if (appliedBlendState != blendState) {
        appliedBlendState = blendState;
        if (RecordingDevice::logging) {
            log.push_back("ApplyBlendState");
        }
    }
    if (appliedDepthStencilState != depthStencilState) {
        appliedDepthStencilState = depthStencilState;
        if (RecordingDevice::logging) {
            log.push_back("ApplyDepthStencilState");
        }
    }
    if (appliedRasterizerState != rasterizerState) {
        appliedRasterizerState = rasterizerState;
        if (RecordingDevice::logging) {
            log.push_back("ApplyRasterizerState");
        }
    }
    // Layout and semantic map count as one step: a change of either applies both and logs one
    // line.
    if (appliedInputLayout != inputLayout || appliedSemanticMap != semanticMap) {
        appliedInputLayout = inputLayout;
        appliedSemanticMap = semanticMap;
        if (RecordingDevice::logging) {
            log.push_back("ApplyInputLayout");
        }
    }
}

void RecordingDevice::Draw(int firstVertex, int vertexCount)
{
    // The listeners run before the program check and before ApplyStates(), so a state that one of
    // them sets still counts for this draw.
    CallDrawCallListeners();
    if (!program) {
        throw Exception("Attempting to draw something with no Program set", ErrorInvalidState);
    }
    ApplyStates();
    if (RecordingDevice::logging) {
        log.push_back("Draw(" + std::to_string(firstVertex) + "," + std::to_string(vertexCount) + ")");
    }
}

void RecordingDevice::DrawIndexed(int firstIndex, int indexCount, int lowestVertex, int vertexRangeEnd)
{
    CallDrawCallListeners();
    if (!program) {
        throw Exception("Attempting to draw something with no Program set", ErrorInvalidState);
    }
    ApplyStates();
    if (RecordingDevice::logging) {
        // The vertex range does not appear in the log.
        log.push_back("DrawIndexed(" + std::to_string(firstIndex) + "," + std::to_string(indexCount) + ")");
    }
}

// These accessors show what a state was created with. The casts are unchecked, so the object must
// come from this backend, and the reference is good only while the object lives.
const BlendStateDesc& DescOf(BlendState* s)
{
    return static_cast<RecordingState<BlendState, BlendStateDesc>*>(s)->desc;
}
const DepthStencilStateDesc& DescOf(DepthStencilState* s)
{
    return static_cast<RecordingState<DepthStencilState, DepthStencilStateDesc>*>(s)->desc;
}
const RasterizerStateDesc& DescOf(RasterizerState* s)
{
    return static_cast<RecordingState<RasterizerState, RasterizerStateDesc>*>(s)->desc;
}
const SamplerStateDesc& DescOf(SamplerState* s)
{
    return static_cast<RecordingState<SamplerState, SamplerStateDesc>*>(s)->desc;
}
std::vector<std::string> NamesOf(SemanticMap* map) { return static_cast<RecordingSemanticMap*>(map)->names; }

// Returns the bytes last set for a key: the level for 2D and 3D textures, face * 16 + level for a
// cube. A key never set gets an empty entry, so the result is empty rather than an error.
const std::vector<unsigned char>& DataOf(Texture* texture, int key)
{
    switch (texture->GetType()) {
    case TextureType2D: return static_cast<RecordingTexture2D*>(texture)->store.levels[key];
    case TextureType3D: return static_cast<RecordingTexture3D*>(texture)->store.levels[key];
    default: return static_cast<RecordingTextureCube*>(texture)->store.levels[key];
    }
}

// Nothing is rendered, so the answer is opaque black throughout and row order makes no difference.
// `rgba` must have room for 4 * width * height bytes, 16 for a 2x2 read.
bool RecordingDevice::ReadBackBuffer(int width, int height, unsigned char* rgba, bool bottomFirst)
{
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
        rgba[4 * i + 3] = 255;
    }
    return true;
}

} // namespace Graphics
} // namespace Halvex
