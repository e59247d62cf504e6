#pragma once

#include "Framebuffer.h"
#include "torvu/loading/AssetPointer.h"
#include "halvex/render/GeoStream.h"
#include "halvex/utils/Map.h"
#include "halvex/utils/Vector4t.h"

namespace Torvu {

// Told about every full-screen pass and the effects' larger steps, so a
// benchmark can see what they cost. Begin comes before the work is drawn, End
// after, with what it is; the pairs nest.
class PassProbe {
public:
    virtual ~PassProbe() = default;
    virtual void Begin() = 0;
    virtual void End(const char* what, bool fullScreen) = 0;
};

// The full-screen toolkit: the programs that copy, fill, blur and glow whole
// images, the screen quad they draw, three shared sampler states and the
// registry of framebuffers it hands out. One for the process, made by the
// application after Transform and State; lives until the process ends.
class Blitter {
public:
    Blitter();
    ~Blitter();
    Blitter(const Blitter&) = delete;
    Blitter& operator=(const Blitter&) = delete;

    // A new framebuffer with depth; every request gets one of its own.
    Framebuffer* GetFramebuffer(int width, int height);

    void Blit(Halvex::Graphics::Texture* texture, float alpha);
    // texture with added's colour added, in one pass (alpha is texture's).
    void BlitAdded(Halvex::Graphics::Texture* texture, Halvex::Graphics::Texture* added);
    // Into the rectangle (x, y, width, height) of a space of spaceWidth x spaceHeight.
    void BlitPositioned(Halvex::Graphics::Texture* texture, float alpha, float x, float y, float width, float height,
                        float spaceWidth, float spaceHeight);
    void Fill(float red, float green, float blue, float alpha);
    void FillPositioned(float red, float green, float blue, float alpha, float x, float y, float width, float height,
                        float spaceWidth, float spaceHeight);
    void BlitBlur(Halvex::Graphics::Texture* texture, float stepX, float stepY);
    void BlitGlow(Halvex::Graphics::Texture* texture, float stepX, float stepY, float gamma);
    void BlitRadialBlur(Halvex::Graphics::Texture* texture, float c, float z, float offsetX, float offsetY);
    // Depth test off, the screen quad, depth test back on (LessEqual); the
    // program is the caller's. what names the pass for the probe; shape, when
    // not null, is drawn in place of the screen quad (a part of it).
    void DrawQuad(const char* what = "quad", Halvex::Utils::GeoStream* shape = nullptr);
    // Fills shape (room for six vertices) with the part of the screen quad
    // over the texture coordinates (u0, v0) to (u1, v1), positions and
    // coordinates as on the whole quad: a shape for DrawQuad.
    static void SetQuadPart(Halvex::Utils::GeoStream* shape, float u0, float v0, float u1, float v1);
    // Null for none, the default; the probe is the caller's.
    void SetProbe(PassProbe* p) { probe = p; }
    // Around other work worth seeing in a profile (an effect's own passes).
    void BeginPass()
    {
        if (probe) {
            probe->Begin();
        }
    }
    void EndPass(const char* what, bool fullScreen = false)
    {
        if (probe) {
            probe->End(what, fullScreen);
        }
    }

    Halvex::Graphics::SamplerState* GetWrapSampler() const { return samplers[0]; }       // S1
    Halvex::Graphics::SamplerState* GetClampSampler() const { return samplers[1]; }      // S2
    Halvex::Graphics::SamplerState* GetMipmapSampler() const { return samplers[2]; }     // S3
    int GetFramebufferCount() const { return framebuffers.Count(); }

private:
    Halvex::Graphics::SamplerState* BlitSampler(Halvex::Graphics::Texture* texture) const;
    static void Scaled(Halvex::Graphics::Parameter* scale, Halvex::Graphics::Parameter* bias, float x, float y,
                       float width, float height, float spaceWidth, float spaceHeight);

    ProgramPointer blit, blitPositioned, fill, fillPositioned, blitBlur, blitGlow, radialBlur, blitAdded;
    Halvex::Graphics::Parameter *blitTex, *blitAlpha;
    Halvex::Graphics::Parameter *positionedTex, *positionedAlpha, *positionedScale, *positionedBias;
    Halvex::Graphics::Parameter* fillColor;
    Halvex::Graphics::Parameter *fillPositionedColor, *fillPositionedScale, *fillPositionedBias;
    Halvex::Graphics::Parameter *blurTex, *blurStep;
    Halvex::Graphics::Parameter *addedTex, *addedAdded;
    Halvex::Graphics::Parameter *glowTex, *glowStep, *glowGamma;
    Halvex::Graphics::Parameter *radialTex, *radialOffset, *radialC, *radialZ, *radialN;
    Halvex::Utils::GeoStream* quad;
    Halvex::Graphics::SamplerState* samplers[3];
    Halvex::Graphics::SamplerState* copySampler;  // nearest, clamped: blits pixel for pixel
    PassProbe* probe = nullptr;
    // Append-only; owns the framebuffers.
    Halvex::Utils::Map<Halvex::Utils::Vector4t<int>, Framebuffer*> framebuffers;
};

} // namespace Torvu
