#include "TrueTypeFontLoader.h"

#include "halvex/assets/Font.h"
#include "halvex/assets/Proxy.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <memory>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

namespace {

// Pixel sizes beyond this would make an atlas larger than any texture the
// device takes (16 cells of it a side).
const int maxPixelSize = 256;

FT_Library Library()
{
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        throw Exception("Error initializing FreeType 2");
    }
    return library;
}

// A glyph's bitmap is at most this many cells a side.
const int maxGlyphCells = 4;

bool Drawable(FT_GlyphSlot glyph, int p)
{
    const FT_Pos limit = FT_Pos(maxGlyphCells) * p;
    if (glyph->format == FT_GLYPH_FORMAT_BITMAP) {
        return glyph->bitmap.width <= (unsigned)limit && glyph->bitmap.rows <= (unsigned)limit;
    }
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&glyph->outline, &box);
    // In 26.6 pixels; the differences are taken apart so a wild point cannot overflow.
    const double w = (double)box.xMax - (double)box.xMin, h = (double)box.yMax - (double)box.yMin;
    return w <= double(limit) * 64 && h <= double(limit) * 64;
}

} // namespace

Asset* TrueTypeFontLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetFont) {
        return nullptr;
    }
    Array<String> pieces;
    name.Split(':', pieces);
    if (pieces.Count() < 2) {
        throw Exception("You must specify both filename and fontsize (ex. \"verdana.ttf:12\")");
    }
    FT_Library library = Library();

    std::vector<unsigned char> file;
    {
        Ref<InputStream> stream(proxy->OpenFile(pieces[0]));
        file.resize(stream->GetSize());
        stream->Read(file.data(), 1, (int)file.size());
    }
    // The face reads the bytes in place; they outlive it.
    FT_Face opening = nullptr;
    const FT_Error opened = FT_New_Memory_Face(library, file.data(), (FT_Long)file.size(), 0, &opening);
    const std::unique_ptr<FT_FaceRec, FT_Error (*)(FT_Face)> face(opening, FT_Done_Face);
    if (opened == FT_Err_Unknown_File_Format) {
        throw Exception("Unknown file format");
    }
    if (opened != 0) {
        throw Exception("Error loading font");
    }
    const int p = pieces[1].ToInt();
    if (p < 1 || p > maxPixelSize || FT_Set_Pixel_Sizes(face.get(), 0, p) != 0) {
        throw Exception("Error setting font pixel size");
    }

    const int n = 16 * p;
    const float s = (float(n) / float(n + 1)) * (1.0f / float(n));
    std::vector<unsigned char> atlas(size_t(n) * n * 4, 0);
    Ref<Font> font(new Font(proxy->GetDevice()));
    int x = 0, y = 0;
    for (int c = 0; c < Font::glyphCount; ++c) {
        int width = 0, rows = 0, left = 0, top = 0;
        float advance = 0;
        const unsigned char* bitmap = nullptr;
        int pitch = 0;
        // A code the face has no glyph for stays an empty cell with no advance.
        // So does a glyph more than a few cells a side: no sound face draws a
        // character several ems wide at its em size, and a damaged one can
        // ask for bitmaps of millions of pixels, of which a cell keeps p x p.
        if (FT_Load_Char(face.get(), c, FT_LOAD_DEFAULT) == 0 && Drawable(face->glyph, p) &&
            (face->glyph->format == FT_GLYPH_FORMAT_BITMAP ||
             FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)) {
            FT_GlyphSlot g = face->glyph;
            // What overhangs the cell is not kept, so the rectangle stops at its edge.
            width = std::min((int)g->bitmap.width, p);
            rows = std::min((int)g->bitmap.rows, p);
            left = g->bitmap_left;
            top = g->bitmap_top;
            advance = g->advance.x / 64.0f;
            bitmap = g->bitmap.buffer;
            pitch = g->bitmap.pitch;
        }
        font->SetTexCoords(c, Vector2t<float>((x - 1) * s, (n - y - rows) * s),
                           Vector2t<float>((x + 1 + width + 0.5f) * s, (n - y + 1) * s));
        font->SetAdvance(c, advance);
        font->SetOffset(c, (float)left, (float)top);
        for (int r = 0; r < p; ++r) {
            for (int k = 0; k < p; ++k) {
                const unsigned char coverage = (bitmap && k < width && r < rows) ? bitmap[r * pitch + k] : 0;
                if (coverage) {
                    unsigned char* texel = &atlas[(size_t(n - 1 - y - r) * n + (x + k)) * 4];
                    texel[0] = texel[1] = texel[2] = 255;
                    texel[3] = coverage;
                }
            }
        }
        x += p;
        if (c % 16 == 15) {
            y += p;
            x = 0;
        }
    }
    Graphics::Texture2D* texture =
        proxy->GetDevice()->CreateTexture2D(n, n, Graphics::PixelFormatR8G8B8A8, false);
    font->SetTexture(texture);
    texture->SetData(0, atlas.data(), true);
    font->SetCellSize((float)p);
    return font.Take();
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
