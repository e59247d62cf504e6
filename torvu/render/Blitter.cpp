/*
 * Draws whole-screen passes, each along the same path: make a program current, set its parameters
 * and samplers, then call DrawQuad, which draws one shared quad of six vertices unless it is given
 * another shape. The constructor loads the programs and looks up their parameters once, so a pass
 * only has to set values. Passes draw into whatever target and viewport are current and leave the
 * blend state alone, so both must be set up before the call.
 */
#include "Blitter.h"

#include "torvu/services/FatalError.h"
#include "torvu/services/Services.h"
#include "halvex/render/State.h"

namespace Torvu {

using Halvex::Graphics::Parameter;
using Halvex::Graphics::Program;
using Halvex::Graphics::Texture;

Blitter::Blitter()
{
    using namespace Halvex::Graphics;
    // p is reused for one program after another, so each group of lookups must stay between its
    // own Load and the next. Names such as Tex and Alpha occur in several programs and would
    // otherwise be looked up in the wrong one.
    Program* p = blit.Load("Shaders/Blit.cg");
    blitTex = p->GetParameter("Tex");
    blitAlpha = p->GetParameter("Alpha");
    p = blitPositioned.Load("Shaders/BlitPositioned.cg");
    positionedTex = p->GetParameter("Tex");
    positionedAlpha = p->GetParameter("Alpha");
    positionedScale = p->GetParameter("Scale");
    positionedBias = p->GetParameter("Bias");
    p = fill.Load("Shaders/Fill.cg");
    fillColor = p->GetParameter("Color");
    p = fillPositioned.Load("Shaders/FillPositioned.cg");
    fillPositionedColor = p->GetParameter("Color");
    fillPositionedScale = p->GetParameter("Scale");
    fillPositionedBias = p->GetParameter("Bias");
    p = blitBlur.Load("Shaders/BlitBlur.cg");
    blurTex = p->GetParameter("Tex");
    blurStep = p->GetParameter("PixelStep");
    p = blitGlow.Load("Shaders/BlitGlow.cg");
    glowTex = p->GetParameter("Tex");
    glowStep = p->GetParameter("PixelStep");
    glowGamma = p->GetParameter("Gamma");
    p = blitAdded.Load("Shaders/BlitAdded.cg");
    addedTex = p->GetParameter("Tex");
    addedAdded = p->GetParameter("Added");
    p = radialBlur.Load("Shaders/RadialBlur.cg");
    radialTex = p->GetParameter("Tex");
    radialOffset = p->GetParameter("Offset");
    radialC = p->GetParameter("C");
    radialZ = p->GetParameter("Z");
    radialN = p->GetParameter("N");
    // An invalid Offset parameter is reported here, at construction, rather than at the first
    // radial blur.
    if (!radialOffset->IsValid()) {
        FatalError("Invalid LOLZOR", "RadialBlur.cg");
    }

    Device* device = Services::Current()->GetDevice();
    quad = new Halvex::Utils::GeoStream(device, 6);
    SetQuadPart(quad, 0, 0, 1, 1);

    // The order is fixed by the getters in the header: 0 wraps, 1 clamps, 2 wraps and also filters
    // between mipmaps. The passes use the clamped one, so filtering at an image's border does not
    // pull in colour from the opposite edge.
    const SamplerStateDesc descs[3] = {
        {FilterModeLinear, FilterModeLinear, FilterModeNone, AddressModeWrap, AddressModeWrap, AddressModeWrap},
        {FilterModeLinear, FilterModeLinear, FilterModeNone, AddressModeClamp, AddressModeClamp, AddressModeClamp},
        {FilterModeLinear, FilterModeLinear, FilterModeLinear, AddressModeWrap, AddressModeWrap, AddressModeWrap}};
    for (int i = 0; i < 3; ++i) {
        samplers[i] = device->CreateSamplerState(&descs[i]);
    }
    const SamplerStateDesc nearest = {FilterModePoint, FilterModePoint, FilterModeNone,
                                      AddressModeClamp, AddressModeClamp, AddressModeClamp};
    copySampler = device->CreateSamplerState(&nearest);
}

Blitter::~Blitter()
{
    // The map owns the framebuffers, so pointers handed out by GetFramebuffer are invalid from
    // here on.
    for (int i = 0; i < framebuffers.Count(); ++i) {
        delete framebuffers.GetValue(i);
    }
    for (auto* s : samplers) {
        delete s;
    }
    delete copySampler;
    quad->Release();
}

Framebuffer* Blitter::GetFramebuffer(int width, int height)
{
    Framebuffer* f = new Framebuffer(true, width, height);
    // Registered so that the destructor can delete it; the caller must not.
    framebuffers.Add(Halvex::Utils::Vector4t<int>(width, height, 1, 1), f);
    return f;
}

void Blitter::SetQuadPart(Halvex::Utils::GeoStream* shape, float u0, float v0, float u1, float v1)
{
    shape->Begin(Halvex::Graphics::PrimitiveTypeTriangleList);
    // Two triangles that share the diagonal from (u0, v0) to (u1, v1).
    const float corners[6][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}};
    for (const auto& c : corners) {
        shape->TexCoord(c[0], c[1]);
        // Texture coordinates 0 to 1 become positions -1 to 1, so a part keeps the place it has on
        // the whole quad. The part (0.5, 0) to (1, 1) gets x from 0 to 1, the right half of the
        // screen.
        shape->Vertex(2 * c[0] - 1, 2 * c[1] - 1, 0, 1);
    }
    shape->End(false);
}

// The caller has already set the program and its parameters. Begin and End enclose just the draw,
// so a probe does not count the parameter setup.
void Blitter::DrawQuad(const char* what, Halvex::Utils::GeoStream* shape)
{
    Halvex::Utils::State* state = Services::Current()->GetState();
    state->DisableDepthTest();
    BeginPass();
    (shape ? shape : quad)->Draw();
    EndPass(what, true);
    // The previous depth state is not saved: whatever it was, the test is on with LessEqual
    // afterwards. A caller that wants it otherwise has to set it again after each pass.
    state->EnableDepthTest(Halvex::Graphics::CompareFunctionLessEqual);
}

void Blitter::Scaled(Parameter* scale, Parameter* bias, float x, float y, float width, float height,
                     float spaceWidth, float spaceHeight)
{
    // The scale is the rectangle's share of the space, and the bias is its corner on the -1 to 1
    // range. With x 160 and width 320 in a space 640 wide, the scale is 0.5 and the bias 2 * 160 /
    // 640 - 1 = -0.5. Neither space dimension may be zero.
    const float s[2] = {width / spaceWidth, height / spaceHeight};
    const float b[2] = {2 * x / spaceWidth - 1, 2 * y / spaceHeight - 1};
    scale->SetFloat2(1, s);
    bias->SetFloat2(1, b);
}

// A blit onto a viewport of the image's own size samples every texel at its
// centre, where the nearest texel and the blend of four are the same colour;
// the nearest costs a software rasteriser one fetch instead of four.
Halvex::Graphics::SamplerState* Blitter::BlitSampler(Texture* texture) const
{
    // The size comparison below needs a Texture2D, so the type is checked before the cast; other
    // types get the linear clamped sampler.
    if (texture->GetType() != Halvex::Graphics::TextureType2D) {
        return samplers[1];
    }
    auto* image = static_cast<Halvex::Graphics::Texture2D*>(texture);
    int x, y, width, height;
    Services::Current()->GetDevice()->GetViewport(&x, &y, &width, &height);
    // The viewport is read at each call, so it must be final before the blit. A 640x360 image
    // takes copySampler on a 640x360 viewport and linear filtering on a 1280x720 one.
    return image->GetWidth() == width && image->GetHeight() == height ? copySampler : samplers[1];
}

void Blitter::Blit(Texture* texture, float alpha)
{
    Services::Current()->GetDevice()->SetProgram(blit.Get());
    blitTex->SetSampler(texture, BlitSampler(texture));
    blitAlpha->SetFloat(1, &alpha);
    DrawQuad("blit");
}

void Blitter::BlitAdded(Texture* texture, Texture* added)
{
    Services::Current()->GetDevice()->SetProgram(blitAdded.Get());
    addedTex->SetSampler(texture, BlitSampler(texture));
    // Only the base image can take the nearest sampler; the added one is always filtered, so it
    // may have a different size.
    addedAdded->SetSampler(added, samplers[1]);
    DrawQuad("blit added");
}

void Blitter::BlitPositioned(Texture* texture, float alpha, float x, float y, float width, float height,
                             float spaceWidth, float spaceHeight)
{
    Services::Current()->GetDevice()->SetProgram(blitPositioned.Get());
    positionedTex->SetSampler(texture, samplers[1]);
    positionedAlpha->SetFloat(1, &alpha);
    Scaled(positionedScale, positionedBias, x, y, width, height, spaceWidth, spaceHeight);
    DrawQuad("blit positioned");
}

void Blitter::Fill(float red, float green, float blue, float alpha)
{
    Services::Current()->GetDevice()->SetProgram(fill.Get());
    const float color[4] = {red, green, blue, alpha};
    fillColor->SetFloat4(1, color);
    DrawQuad("fill");
}

void Blitter::FillPositioned(float red, float green, float blue, float alpha, float x, float y, float width,
                             float height, float spaceWidth, float spaceHeight)
{
    Services::Current()->GetDevice()->SetProgram(fillPositioned.Get());
    const float color[4] = {red, green, blue, alpha};
    fillPositionedColor->SetFloat4(1, color);
    Scaled(fillPositionedScale, fillPositionedBias, x, y, width, height, spaceWidth, spaceHeight);
    DrawQuad("fill positioned");
}

void Blitter::BlitBlur(Texture* texture, float stepX, float stepY)
{
    Services::Current()->GetDevice()->SetProgram(blitBlur.Get());
    const float step[2] = {stepX, stepY};
    // The step is passed on as given, not divided by the texture's size, so the caller must supply
    // it in the units the shader expects.
    blurStep->SetFloat2(1, step);
    blurTex->SetSampler(texture, samplers[1]);
    DrawQuad("blur");
}

void Blitter::BlitGlow(Texture* texture, float stepX, float stepY, float gamma)
{
    Services::Current()->GetDevice()->SetProgram(blitGlow.Get());
    const float step[2] = {stepX, stepY};
    glowStep->SetFloat2(1, step);
    glowTex->SetSampler(texture, samplers[1]);
    glowGamma->SetFloat(1, &gamma);
    DrawQuad("glow");
}

void Blitter::BlitRadialBlur(Texture* texture, float c, float z, float offsetX, float offsetY)
{
    Services::Current()->GetDevice()->SetProgram(radialBlur.Get());
    radialTex->SetSampler(texture, samplers[1]);
    const float offset[2] = {offsetX, offsetY};
    radialOffset->SetFloat2(1, offset);
    const float c2 = c * c, c4 = c2 * c2;
    // The first three powers are worked out once here and passed as a vector, for c and likewise
    // for z.
    const float cs[3] = {c, c2, c2 * c};
    const float z2 = z * z;
    const float zs[3] = {z, z2, z2 * z};
    radialC->SetFloat3(1, cs);
    radialZ->SetFloat3(1, zs);
    // The reciprocal of 1 + c + c2 + c3 in closed form, so four weights falling by a factor of c
    // add up to 1 once multiplied by n. For c = 0.5 it is 0.5 / 0.9375, about 0.533, which is 1 /
    // 1.875. The formula holds for c other than 1 and -1.
    const float n = (1 - c) / (1 - c4);
    radialN->SetFloat(1, &n);
    DrawQuad("radial blur");
}

} // namespace Torvu
