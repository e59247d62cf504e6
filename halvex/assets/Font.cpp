/*
 * Lays out text from a glyph atlas and sends it to a vertex stream as textured triangles. Tables
 * indexed by character code hold each glyph's atlas rectangle, offset and advance, and must be
 * filled before text is laid out. The DrawText and MeasureText forms all end in Layout, which
 * walks a pen through the string and reports where it stops. DrawText calls belong between Begin
 * and End, which open and close the triangle list.
 */
#include "Font.h"

namespace Halvex {
namespace Utils {
namespace Assets {

namespace {

// Right and bottom of the clip rectangle when the caller gives none.
const float unbounded = 2147483648.0f;

} // namespace

Font::Font(Graphics::Device* device) : stream(new GeoStream(device, streamCapacity)) {}

Font::~Font()
{
    stream->Release();
    if (texture) {
        texture->Release();
    }
}

// Takes over the caller's reference: none is added here, and the destructor or the next call
// releases it.
void Font::SetTexture(Graphics::Texture2D* atlas)
{
    if (texture) {
        texture->Release();
    }
    texture = atlas;
}

// Codes wrap to the 256 table entries, so 321 lands on 65.
void Font::SetTexCoords(int code, const Vector2t<float>& min, const Vector2t<float>& max)
{
    rectangles[code & 255] = Vector4t<float>(min.x, min.y, max.x, max.y);
}

void Font::SetOffset(int code, float left, float top) { offsets[code & 255] = Vector2t<float>(left, top); }

void Font::SetAdvance(int code, float value) { advances[code & 255] = value; }

void Font::Begin() { stream->Begin(Graphics::PrimitiveTypeTriangleList); }

void Font::End() { stream->End(true); }

Vector2t<float>& Font::DrawText(Vector2t<float>& out, const String& text, float x, float y)
{
    // The pen starts on the baseline. Putting the top one cell above it lets the first line pass
    // Layout's top test.
    return Layout(out, text, x, y, x, y - cellSize, unbounded, unbounded, false, true);
}

Vector2t<float>& Font::DrawText(Vector2t<float>& out, const String& text, float left, float top, float right,
                                float bottom, bool wrap)
{
    return Layout(out, text, left, top + cellSize, left, top, right, bottom, wrap, true);
}

Vector2t<float>& Font::DrawText(Vector2t<float>& out, const String& text, float x, float y, float left, float top,
                                float right, float bottom, bool wrap)
{
    return Layout(out, text, x, y, left, top, right, bottom, wrap, true);
}

// Runs the same layout as DrawText with drawing off, so it gives the same end position.
Vector2t<float>& Font::MeasureText(Vector2t<float>& out, const String& text, float x, float y)
{
    return Layout(out, text, x, y, x, y - cellSize, unbounded, unbounded, false, false);
}

Vector2t<float>& Font::MeasureText(Vector2t<float>& out, const String& text, float left, float top, float right,
                                   float bottom, bool wrap)
{
    return Layout(out, text, left, top + cellSize, left, top, right, bottom, wrap, false);
}

Vector2t<float>& Font::MeasureText(Vector2t<float>& out, const String& text, float x, float y, float left, float top,
                                   float right, float bottom, bool wrap)
{
    return Layout(out, text, x, y, left, top, right, bottom, wrap, false);
}

Vector2t<float>& Font::Layout(Vector2t<float>& out, const String& text, float cx, float cy, float left, float top,
                              float right, float bottom, bool wrap, bool draw)
{
    stream->Color(color);
    // Without an atlas glyphs have no size, but the pen still advances.
    const float atlasWidth = texture ? (float)texture->GetWidth() : 0.0f;
    const float atlasHeight = texture ? (float)texture->GetHeight() : 0.0f;
    const int length = text.Length();
    for (int i = 0; i < length; ++i) {
        // The cast keeps characters above 127 from becoming negative table indices.
        const unsigned char c = (unsigned char)text[i];
        if (c == 0) {
            break;
        }
        if (c == '\n') {
            cx = left;
            cy += cellSize;
            continue;
        }
        if (c == '\r') {
            continue;
        }
        const Vector4t<float>& r = rectangles[c];
        float gx = cx + offsets[c].x;
        const float w = atlasWidth * (r.z - r.x);
        const float h = atlasHeight * (r.w - r.y);
        // With right at 100, a glyph 12 wide at 90 would reach 102 and does not fit. Wrapping
        // breaks at this character, not at a word, and is not tested again, so a glyph wider than
        // the box is still placed.
        if (gx + w > right) {
            if (!wrap) {
                // The rest of this line is clipped; the next line feed is handled as usual.
                while (i + 1 < length && text[i + 1] != '\n' && text[i + 1] != 0) {
                    ++i;
                }
                continue;
            }
            cx = left;
            cy += cellSize;
            gx = left + offsets[c].x;
        }
        const float gy = cy - offsets[c].y;
        if (cy > bottom) {
            break;
        }
        // Glyphs left of or above the box are not drawn but still move the pen.
        if (draw && cx >= left && cy - cellSize >= top && c != ' ' && c != '\t') {
            // Two triangles share the diagonal from lower right to upper left. Here y grows
            // downwards, so the rectangle's minimum v goes to the lower edge, gy + h.
            stream->TexCoord(r.x, r.y);
            stream->Vertex(gx, gy + h, 0, 1);
            stream->TexCoord(r.z, r.y);
            stream->Vertex(gx + w, gy + h, 0, 1);
            stream->TexCoord(r.z, r.w);
            stream->Vertex(gx + w, gy, 0, 1);
            stream->TexCoord(r.x, r.y);
            stream->Vertex(gx, gy + h, 0, 1);
            stream->TexCoord(r.z, r.w);
            stream->Vertex(gx + w, gy, 0, 1);
            stream->TexCoord(r.x, r.w);
            stream->Vertex(gx, gy, 0, 1);
        }
        cx += advances[c];
    }
    out = Vector2t<float>(cx, cy);
    return out;
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
