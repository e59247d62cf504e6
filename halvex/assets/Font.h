#pragma once

#include "Asset.h"
#include "halvex/graphics/Texture2D.h"
#include "halvex/render/GeoStream.h"
#include "halvex/utils/Vector2t.h"
#include "halvex/utils/Vector4t.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// A bitmap font: 256 glyphs in one texture atlas, laid out as text into its
// own stream. Screen y grows downward; a line is cellSize high. Owns its
// stream and its texture.
class Font : public Asset {
public:
    static const int glyphCount = 256;
    static const int streamCapacity = 24576;  // 4096 glyphs

    explicit Font(Graphics::Device* device);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int GetType() override { return AssetFont; }

    void Begin();
    void End();

    // From the baseline (x, y), clipped to the right of x and below y - cellSize, no wrapping.
    Vector2t<float>& DrawText(Vector2t<float>& out, const String& text, float x, float y);
    // From the top-left of the rectangle.
    Vector2t<float>& DrawText(Vector2t<float>& out, const String& text, float left, float top, float right,
                              float bottom, bool wrap);
    Vector2t<float>& DrawText(Vector2t<float>& out, const String& text, float x, float y, float left, float top,
                              float right, float bottom, bool wrap);
    Vector2t<float>& MeasureText(Vector2t<float>& out, const String& text, float x, float y);
    Vector2t<float>& MeasureText(Vector2t<float>& out, const String& text, float left, float top, float right,
                                 float bottom, bool wrap);
    Vector2t<float>& MeasureText(Vector2t<float>& out, const String& text, float x, float y, float left, float top,
                                 float right, float bottom, bool wrap);

    Graphics::Texture2D* GetTexture() const { return texture; }
    // Takes over the texture.
    void SetTexture(Graphics::Texture2D* atlas);
    float GetCellSize() const { return cellSize; }
    void SetCellSize(float size) { cellSize = size; }
    const Vector4t<float>& GetColor() const { return color; }
    void SetColor(float r, float g, float b, float a) { color = Vector4t<float>(r, g, b, a); }
    void SetTexCoords(int code, const Vector2t<float>& min, const Vector2t<float>& max);
    void SetOffset(int code, float left, float top);
    void SetAdvance(int code, float value);

    const Vector4t<float>& GetTexCoords(int code) const { return rectangles[code & 255]; }
    const GeoStream* GetStream() const { return stream; }

private:
    Vector2t<float>& Layout(Vector2t<float>& out, const String& text, float x, float y, float left, float top,
                            float right, float bottom, bool wrap, bool draw);

    Vector4t<float> rectangles[glyphCount];
    Vector2t<float> offsets[glyphCount];
    float advances[glyphCount] = {};
    GeoStream* stream;
    Graphics::Texture2D* texture = nullptr;
    float cellSize = 0;
    Vector4t<float> color = Vector4t<float>(1, 1, 1, 1);
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
