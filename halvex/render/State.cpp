/*
 * Turns individually changed render settings into device state objects just before each draw.
 * Setters edit one of three descriptions and mark it as changed; OnDrawCall has ApplyPending
 * resolve the marked ones through Fetch, then sets all three objects on the device. Fetch searches
 * a cache shared by the States made for one device, so returning to an earlier setup reuses its
 * object. A State keeps a plain pointer to that cache, so ReleaseCache has to come after the
 * State's last use.
 */
#include "State.h"

#include "halvex/utils/Exception.h"

#include "halvex/utils/Array.h"
#include "halvex/utils/Map.h"

namespace Halvex {
namespace Utils {

using namespace Graphics;

namespace {

template <class Desc, class Object> struct Entry {
    Desc* desc;
    Object* object;
};

// Operands count only when blending is on in both. Two disabled descriptions with source operands
// 2 and 8 match if their write masks agree, which keeps leftover operands from making extra
// objects.
bool Matches(const BlendStateDesc& want, const BlendStateDesc& have)
{
    bool operands = (!want.enable && !have.enable) ||
                    (want.enable && have.enable && want.sourceColor == have.sourceColor &&
                     want.destinationColor == have.destinationColor && want.sourceAlpha == have.sourceAlpha &&
                     want.destinationAlpha == have.destinationAlpha);
    return operands && want.writeRed == have.writeRed && want.writeGreen == have.writeGreen &&
           want.writeBlue == have.writeBlue && want.writeAlpha == have.writeAlpha;
}

// Compare function and write flag are ignored when both depth tests are off, and the stencil
// fields when both stencil tests are off. A match can therefore return an object made from a
// description that differs in such ignored fields.
bool Matches(const DepthStencilStateDesc& want, const DepthStencilStateDesc& have)
{
    bool depth = (!want.depthTestEnable && !have.depthTestEnable) ||
                 (want.depthTestEnable && have.depthTestEnable && want.depthCompare == have.depthCompare &&
                  want.depthWriteEnable == have.depthWriteEnable);
    if (!depth) {
        return false;
    }
    if (!want.stencilEnable) {
        return !have.stencilEnable;
    }
    return have.stencilEnable && want.stencilCompare == have.stencilCompare &&
           want.stencilReference == have.stencilReference && want.stencilReadMask == have.stencilReadMask &&
           want.stencilWriteMask == have.stencilWriteMask && want.stencilFail == have.stencilFail &&
           want.stencilDepthFail == have.stencilDepthFail && want.stencilPass == have.stencilPass;
}

bool Matches(const RasterizerStateDesc& want, const RasterizerStateDesc& have)
{
    return want.frontFace == have.frontFace && want.cullFace == have.cullFace && want.pointSize == have.pointSize &&
           want.lineWidth == have.lineWidth && want.scissorTestEnable == have.scissorTestEnable;
}

BlendState* Create(Device* device, const BlendStateDesc* d) { return device->CreateBlendState(d); }
DepthStencilState* Create(Device* device, const DepthStencilStateDesc* d) { return device->CreateDepthStencilState(d); }
RasterizerState* Create(Device* device, const RasterizerStateDesc* d) { return device->CreateRasterizerState(d); }

// First matching entry, or a new one made from a heap copy of the description.
template <class Desc, class Object> Object* Fetch(Device* device, Array<Entry<Desc, Object>>& table, const Desc& want)
{
    for (int i = 0; i < table.Count(); ++i) {
        if (Matches(want, *table[i].desc)) {
            return table[i].object;
        }
    }
    // Created before anything is stored, so a failed creation caches nothing.
    Object* object = Create(device, &want);
    // The copy is needed because want refers to the State's own description, which later setters
    // change; the stored key must stay as it was when the object was made.
    table.Add(Entry<Desc, Object>{new Desc(want), object});
    return object;
}

} // namespace

// The state objects made for one device; never emptied.
struct State::Cache {
    Array<Entry<BlendStateDesc, BlendState>> blend;
    Array<Entry<DepthStencilStateDesc, DepthStencilState>> depthStencil;
    Array<Entry<RasterizerStateDesc, RasterizerState>> rasterizer;
};

namespace {

Map<Device*, State::Cache*>& Caches()
{
    static Map<Device*, State::Cache*> caches;
    return caches;
}

Map<Device*, State*>& Registered()
{
    static Map<Device*, State*> registered;
    return registered;
}

} // namespace

// Joins the device's cache, or makes it for the first State there, then takes over as draw
// listener. A State registered earlier is taken off first, so that two of them don't both set
// state at a draw.
State::State(Device* device) : device(device)
{
    Cache*& record = Caches()[device];
    if (!record) {
        record = new Cache;
    }
    cache = record;
    SetDefaults();
    State*& current = Registered()[device];
    if (current) {
        device->RemoveDrawCallListener(current);
    }
    device->AddDrawCallListener(this);
    current = this;
}

State::~State()
{
    State*& current = Registered()[device];
    if (current) {
        device->RemoveDrawCallListener(current);
        current = nullptr;
    }
}

template <class Entries> void DeleteEntries(Entries& table)
{
    for (int i = 0; i < table.Count(); ++i) {
        delete table[i].desc;
        delete table[i].object;
    }
}

void State::ReleaseCache(Device* device)
{
    Map<Device*, Cache*>& caches = Caches();
    // IndexOf adds nothing for a device without a cache, whereas indexing the map, as the
    // constructor does, creates a record.
    const int index = caches.keys.IndexOf(device);
    if (index < 0) {
        return;
    }
    Cache* cache = caches.values[index];
    DeleteEntries(cache->blend);
    DeleteEntries(cache->depthStencil);
    DeleteEntries(cache->rasterizer);
    delete cache;
    caches.keys.RemoveAt(index);
    caches.values.RemoveAt(index);
}

// Each description is first replaced whole, so fields not named here lose their earlier values
// too. With all three flags up, the next ApplyPending looks up every object again. The viewport
// conform setting is left alone.
void State::SetDefaults()
{
    blend = BlendStateDesc{};
    blend.sourceColor = blend.sourceAlpha = BlendOperandSourceAlpha;
    blend.destinationColor = blend.destinationAlpha = BlendOperandOneMinusSourceAlpha;
    blend.writeRed = blend.writeGreen = blend.writeBlue = blend.writeAlpha = true;

    depthStencil = DepthStencilStateDesc{};
    depthStencil.depthTestEnable = true;
    depthStencil.depthCompare = CompareFunctionLess;
    depthStencil.depthWriteEnable = true;
    depthStencil.stencilCompare = CompareFunctionAlways;
    depthStencil.stencilReadMask = depthStencil.stencilWriteMask = 0xFFFFFFFF;
    depthStencil.stencilFail = depthStencil.stencilDepthFail = depthStencil.stencilPass = StencilOperationKeep;

    rasterizer = RasterizerStateDesc{};
    rasterizer.pointSize = 1.0f;
    rasterizer.lineWidth = 1.0f;
    rasterizer.frontFace = FrontFaceCounterClockwise;
    rasterizer.cullFace = CullFaceBack;

    blendChanged = depthStencilChanged = rasterizerChanged = true;
}

void State::EnableBlending(int source, int destination)
{
    EnableBlending(source, destination, source, destination);
}

// Marks the change without comparing old and new operands; repeating the same call costs a search
// of the cache but makes no new object.
void State::EnableBlending(int sourceColor, int destinationColor, int sourceAlpha, int destinationAlpha)
{
    blend.enable = true;
    blend.sourceColor = sourceColor;
    blend.destinationColor = destinationColor;
    blend.sourceAlpha = sourceAlpha;
    blend.destinationAlpha = destinationAlpha;
    blendChanged = true;
}

namespace {

// Operand pairs of the blend modes, in the BlendOperand numbering.
const int blendModeOperands[5][2] = {
    {0, 1},  // 0 none: Zero, One (never applied: users skip blending)
    {2, 1},  // 1 add: SrcAlpha, One
    {2, 3},  // 2 replace: SrcAlpha, InvSrcAlpha
    {8, 0},  // 3 multiply: DstColor, Zero
    {9, 5},  // 4 subtract: InvDstColor, InvSrcColor
};

} // namespace

void State::GetBlendOperands(int mode, int* source, int* destination)
{
    if (mode < 0 || mode > 4) {
        throw Exception("GetBlendOperands(): Invalid blend mode");
    }
    *source = blendModeOperands[mode][0];
    *destination = blendModeOperands[mode][1];
}

// Both lookups finish before any setting changes, so an invalid mode throws with the current
// blending intact. Modes 1 and 2, for example, give colour operands 2 and 1 and alpha operands 2
// and 3. Mode 0 also turns blending on, with operands 0 and 1.
void State::SetBlendModes(int colourMode, int alphaMode)
{
    int colourSource, colourDestination, alphaSource, alphaDestination;
    GetBlendOperands(colourMode, &colourSource, &colourDestination);
    GetBlendOperands(alphaMode, &alphaSource, &alphaDestination);
    EnableBlending(colourSource, colourDestination, alphaSource, alphaDestination);
}

void State::SetReplaceBlending() { SetBlendModes(2, 2); }

void State::DisableBlending()
{
    blend.enable = false;
    blendChanged = true;
}

void State::SetColorWriteMask(bool red, bool green, bool blue, bool alpha)
{
    blend.writeRed = red;
    blend.writeGreen = green;
    blend.writeBlue = blue;
    blend.writeAlpha = alpha;
    blendChanged = true;
}

void State::EnableDepthTest(int compare)
{
    depthStencil.depthTestEnable = true;
    depthStencil.depthCompare = compare;
    depthStencilChanged = true;
}

void State::DisableDepthTest()
{
    depthStencil.depthTestEnable = false;
    depthStencilChanged = true;
}

// While the depth test is off, Matches ignores this flag; the stored value counts again after
// EnableDepthTest, which leaves it as it is.
void State::SetDepthWrite(bool enable)
{
    depthStencil.depthWriteEnable = enable;
    depthStencilChanged = true;
}

// The write mask is not among the arguments: it keeps the value last given to SetStencilWriteMask,
// or all 32 bits after SetDefaults.
void State::EnableStencil(int compare, int reference, unsigned readMask, int failOperation, int depthFailOperation,
                          int passOperation)
{
    depthStencil.stencilEnable = true;
    depthStencil.stencilCompare = compare;
    depthStencil.stencilReference = reference;
    depthStencil.stencilReadMask = readMask;
    depthStencil.stencilFail = failOperation;
    depthStencil.stencilDepthFail = depthFailOperation;
    depthStencil.stencilPass = passOperation;
    depthStencilChanged = true;
}

void State::DisableStencil()
{
    depthStencil.stencilEnable = false;
    depthStencilChanged = true;
}

void State::SetStencilWriteMask(unsigned mask)
{
    depthStencil.stencilWriteMask = mask;
    depthStencilChanged = true;
}

// The setters for size, width, winding and culling compare first, so an unchanged value causes no
// new search at the next draw.
void State::SetPointSize(float size)
{
    if (rasterizer.pointSize != size) {
        rasterizer.pointSize = size;
        rasterizerChanged = true;
    }
}

void State::SetLineWidth(float width)
{
    if (rasterizer.lineWidth != width) {
        rasterizer.lineWidth = width;
        rasterizerChanged = true;
    }
}

void State::SetFrontFace(int value)
{
    if (rasterizer.frontFace != value) {
        rasterizer.frontFace = value;
        rasterizerChanged = true;
    }
}

void State::SetCullFace(int value)
{
    if (rasterizer.cullFace != value) {
        rasterizer.cullFace = value;
        rasterizerChanged = true;
    }
}

void State::EnableScissor()
{
    rasterizer.scissorTestEnable = true;
    rasterizerChanged = true;
}

void State::DisableScissor()
{
    rasterizer.scissorTestEnable = false;
    rasterizerChanged = true;
}

// Each flag is cleared only after its Fetch returns, so if creation throws, the flag stays up and
// the next call tries again.
void State::ApplyPending()
{
    if (blendChanged) {
        blendState = Fetch(device, cache->blend, blend);
        blendChanged = false;
    }
    if (depthStencilChanged) {
        depthStencilState = Fetch(device, cache->depthStencil, depthStencil);
        depthStencilChanged = false;
    }
    if (rasterizerChanged) {
        rasterizerState = Fetch(device, cache->rasterizer, rasterizer);
        rasterizerChanged = false;
    }
}

void State::OnDrawCall()
{
    // Rendering into textures with the origin at the top, the transform flips
    // the picture vertically; the winding flips with it for this draw only.
    const bool flip = viewportConform && !device->IsTextureOriginLowerLeft() && device->GetColorBufferCount() > 0;
    // Transform::OnDrawCall flips on the same test with its own viewport conform setting. The two
    // settings need to agree, or face culling would drop the wrong side.
    if (flip) {
        // The literals rely on FrontFaceClockwise being 0 and the other winding 1: 0 becomes 1
        // here, and the second toggle below turns 1 back into 0.
        rasterizer.frontFace = rasterizer.frontFace == FrontFaceClockwise ? 1 : 0;
        rasterizerChanged = true;
    }
    ApplyPending();
    // All three are set at every draw, changed or not, which overrides state that other code has
    // set on the device in between.
    device->SetBlendState(blendState);
    device->SetDepthStencilState(depthStencilState);
    device->SetRasterizerState(rasterizerState);
    if (flip) {
        rasterizer.frontFace = rasterizer.frontFace == FrontFaceClockwise ? 1 : 0;
        // rasterizerState still points to the flipped object. Without this flag the next unflipped
        // draw would go on using the wrong winding.
        rasterizerChanged = true;
    }
}

// Settles pending changes first, so the result fits settings made since the last draw. The cache
// owns the object; callers must not delete it.
BlendState* State::CurrentBlendState()
{
    ApplyPending();
    return blendState;
}

DepthStencilState* State::CurrentDepthStencilState()
{
    ApplyPending();
    return depthStencilState;
}

// Gives the unflipped winding even right after a flipped draw, because OnDrawCall has restored the
// description and raised its flag.
RasterizerState* State::CurrentRasterizerState()
{
    ApplyPending();
    return rasterizerState;
}

} // namespace Utils
} // namespace Halvex
