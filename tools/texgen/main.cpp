// texgen: makes the show's images from recipe files.
//
//   texgen RECIPE OUTPUT [--fonts DIR]
//
// A recipe sets the size and the format, then paints layers one after the
// other onto an RGBA canvas (see data/textures/README.md for the commands).
// For a sky cube the OUTPUT holds a '*', which becomes px, py, pz, nx, ny
// and nz, the faces the cube-texture loader looks for. The same recipe
// always gives the same bytes. A bad recipe gives its file and line, exit
// code 1, and leaves no output behind.
//
// texgen, in sections:
//   noise    colours and the noises the layers paint with
//   canvas   the canvas, colours by name, the sky and studio cubes
//   layers   text, the pen's path, normal maps, blur, the painting commands
//   files    PNG and JPEG output
//   recipes  one image from its recipe, and main

#include "Recipe.h"
#include "tools/view/PngFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <queue>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tools;

namespace {

// ---------------------------------------------------------------- noise

struct Color {
    // Channels are plain floats that may pass 1 while layers are painted: an add can overshoot and
    // a later mul bring it back. Byte clamps them on output.
    float r = 0, g = 0, b = 0, a = 1;
};

Color Mix(const Color& x, const Color& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float Smooth(float v)
{
    v = Clamp01(v);
    return v * v * (3 - 2 * v);
}

// A hash of integer lattice points: the same numbers on every machine.
float Hash(int x, int y, int z, unsigned seed)
{
    // Unsigned arithmetic wraps by definition, so negative lattice points and overflowing products
    // are fine here; with int they would be undefined.
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + unsigned(z) * 2147483647u + seed * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits is what a float holds exactly, so the result runs from 0 to 1 with both ends
    // possible.
    return (h & 0xFFFFFF) / float(0xFFFFFF);
}

// The second % is for negative values, because C++ keeps the sign: with period 8, -1 % 8 is -1,
// plus 8 is 7. A period of 0 leaves the value alone.
int Wrap(int v, int period) { return period > 0 ? ((v % period) + period) % period : v; }

// Value noise on a lattice that repeats every `period` cells (0: no repeat).
float ValueNoise(float x, float y, float z, int period, unsigned seed)
{
    // floor rather than a plain cast, so negative positions work: -0.3 lies in cell -1 at fraction
    // 0.7, where a cast would give cell 0.
    const int xi = int(std::floor(x)), yi = int(std::floor(y)), zi = int(std::floor(z));
    // Smooth is flat at 0 and 1, so slopes agree where two cells meet and the lattice does not
    // show as creases.
    const float fx = Smooth(x - xi), fy = Smooth(y - yi), fz = Smooth(z - zi);
    auto h = [&](int dx, int dy, int dz) {
        return Hash(Wrap(xi + dx, period), Wrap(yi + dy, period), period ? zi + dz : zi + dz, seed);
    };
    // Blends the eight corners along x (a to d), then y (e and f), then z.
    const float a = h(0, 0, 0) + (h(1, 0, 0) - h(0, 0, 0)) * fx;
    const float b = h(0, 1, 0) + (h(1, 1, 0) - h(0, 1, 0)) * fx;
    const float c = h(0, 0, 1) + (h(1, 0, 1) - h(0, 0, 1)) * fx;
    const float d = h(0, 1, 1) + (h(1, 1, 1) - h(0, 1, 1)) * fx;
    const float e = a + (b - a) * fy, f = c + (d - c) * fy;
    return e + (f - e) * fz;
}

// Fractal sum of octaves, 0..1; tileable over the unit square when tile is set.
float Fbm(float u, float v, float w, float scale, int octaves, float gain, unsigned seed, bool tile)
{
    float sum = 0, amplitude = 1, total = 0, frequency = scale;
    for (int o = 0; o < octaves; ++o) {
        // The lattice has to repeat after as many cells as the image spans, so a clean join needs
        // a whole scale: scale 4 gives periods 4, 8, 16 and so on.
        const int period = tile ? int(std::round(frequency)) : 0;
        // Shifting the seed gives the octaves different lattices; with one lattice their values
        // would line up around the origin.
        sum += ValueNoise(u * frequency, v * frequency, w * frequency, period, seed + o * 31) * amplitude;
        total += amplitude;
        amplitude *= gain;
        frequency *= 2;
    }
    // Dividing by the summed amplitudes keeps the range at 0..1: three octaves at gain 0.5 add up
    // to 1.75. At least one octave is needed, or this is 0 / 0; the noise command enforces that.
    return sum / total;
}

// Distance to the nearest of `scale` x `scale` jittered points, tileable, 0..~1.
float Cells(float u, float v, int scale, unsigned seed)
{
    const float x = u * scale, y = v * scale;
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    // Larger than any distance in the 3 x 3 block, which is at most 2 along each axis, about 2.83.
    float best = 10;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = xi + dx, cy = yi + dy;
            // The hash takes the wrapped cell but the position keeps the unwrapped one. With scale
            // 4, cell 4 repeats the point of cell 0 yet sits past the right edge, so distances
            // stay true across the seam.
            const float px = cx + Hash(Wrap(cx, scale), Wrap(cy, scale), 0, seed);
            const float py = cy + Hash(Wrap(cx, scale), Wrap(cy, scale), 1, seed);
            best = std::min(best, std::hypot(x - px, y - py));
        }
    }
    return best;
}

// ---------------------------------------------------------------- canvas

struct Canvas {
    int width = 0, height = 0;
    std::vector<Color> pixels;
    // Rows follow one another in memory. The caller keeps x and y inside the canvas, by loop
    // bounds or by Wrap.
    Color& At(int x, int y) { return pixels[size_t(y) * width + x]; }
};

Color ParseColor(const Words& w, const std::string& key, const Color& fallback)
{
    const std::string t = w.OptionText(key, "");
    if (t.empty()) {
        return fallback;
    }
    // Alpha starts at 1, so three numbers give an opaque colour.
    float c[4] = {0, 0, 0, 1};
    int n = 0;
    size_t start = 0;
    // start may equal the length: after the trailing comma of "1,0," the last part is empty,
    // strtof reads nothing, and the colour is refused.
    while (n < 4 && start <= t.size()) {
        const size_t comma = t.find(',', start);
        const std::string part = t.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        c[n++] = std::strtof(part.c_str(), &end);
        if (end == part.c_str() || *end) {
            w.Fail(key + "=\"" + t + "\" is not a colour (r,g,b or r,g,b,a)");
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (n < 3) {
        w.Fail(key + "=\"" + t + "\" is not a colour (r,g,b or r,g,b,a)");
    }
    return {c[0], c[1], c[2], c[3]};
}

// The direction the cube map samples at (u, v) of a face (v = 0 at the
// bottom row of the image, where the loaded bitmap starts).
void CubeDirection(const std::string& face, float u, float v, float* d)
{
    // Moves 0..1 to -1..1 across the face. The centre of px, u = v = 0.5, gives s = t = 0 and the
    // direction (1, 0, 0).
    const float s = 2 * u - 1, t = 2 * v - 1;
    if (face == "px") d[0] = 1, d[1] = -t, d[2] = -s;
    else if (face == "nx") d[0] = -1, d[1] = -t, d[2] = s;
    else if (face == "py") d[0] = s, d[1] = 1, d[2] = t;
    else if (face == "ny") d[0] = s, d[1] = -1, d[2] = -t;
    else if (face == "pz") d[0] = s, d[1] = -t, d[2] = 1;
    else d[0] = -s, d[1] = -t, d[2] = -1;
    // One component is always 1 or -1, so the length cannot be zero.
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    d[0] /= l, d[1] /= l, d[2] /= l;
}

// The open-sea sky for a direction with z up: a deep blue top, a pale haze
// at the horizon, a sun, soft clouds; below the horizon the dark sea.
Color SkyColor(const float* d, unsigned seed, const Words& w)
{
    const float up = d[2];
    const float sun[3] = {w.Option("sunx", 0.5f), w.Option("suny", 0.6f), w.Option("sunz", 0.25f)};
    // The sun options need not have length 1, since the dot product is divided by their length,
    // but they must not all be zero.
    const float sl = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    const float toSun = (d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2]) / sl;
    const Color zenith{0.12f, 0.3f, 0.62f, 1}, haze{0.72f, 0.8f, 0.86f, 1}, sea{0.05f, 0.12f, 0.18f, 1};
    Color c;
    if (up >= 0) {
        // A power below 1 keeps the haze in a thin band: at up = 0.1 the colour is already about
        // 35% of the way to the zenith.
        c = Mix(haze, zenith, std::pow(up, 0.45f));
        // Clouds: noise on the sky dome, thinning towards the horizon.
        const float px = d[0] / (up + 0.15f), py = d[1] / (up + 0.15f);
        // The 0.15 added to up bounds the dome coordinates: at the horizon they reach about 6.7
        // instead of growing without end.
        const float n = Fbm(px * 0.5f + 10, py * 0.5f + 10, 0, 2, 5, 0.5f, seed, false);
        // Noise of 0.5 or less is clear sky, and 0.6 gives about 0.28 cover. The second factor is
        // 0 at the horizon and full from up = 1/6.
        const float cloud = Smooth((n - 0.5f) * 3.5f) * Smooth(up * 6);
        c = Mix(c, Color{0.95f, 0.95f, 0.97f, 1}, cloud * 0.85f);
    } else {
        // Starts from the same haze as the upper half, so the two meet without a step at up = 0,
        // and is full sea colour from up = -1/8.
        c = Mix(haze, sea, Smooth(-up * 8));
    }
    // A tight disc plus a wide halo; 5 degrees from the sun they give about 0.41 and 0.33. The max
    // is needed because both powers are even: without it a negative dot product would light a
    // second sun on the opposite side.
    const float glow = std::pow(std::max(0.0f, toSun), 600.0f) * 4 + std::pow(std::max(0.0f, toSun), 12.0f) * 0.35f;
    c.r = std::min(1.0f, c.r + glow);
    c.g = std::min(1.0f, c.g + glow * 0.92f);
    c.b = std::min(1.0f, c.b + glow * 0.75f);
    return c;
}

// A studio for reflections, y up: a dark floor, a grey horizon, big soft light boxes.
Color StudioColor(const float* d)
{
    const float up = d[1];
    // The two halves start from slightly different greys, which leaves an edge at the horizon.
    Color c = up > 0 ? Mix(Color{0.35f, 0.36f, 0.4f, 1}, Color{0.08f, 0.08f, 0.1f, 1}, Smooth(up * 1.5f))
                     : Mix(Color{0.3f, 0.28f, 0.26f, 1}, Color{0.05f, 0.05f, 0.05f, 1}, Smooth(-up * 3));
    const float boxes[3][3] = {{0.6f, 0.6f, 0.5f}, {-0.7f, 0.4f, 0.4f}, {0.0f, 0.9f, -0.4f}};
    for (const auto& b : boxes) {
        const float l = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const float dot = (d[0] * b[0] + d[1] * b[1] + d[2] * b[2]) / l;
        // A box begins where the dot product passes 0.93, about 21.6 degrees from its centre, and
        // is full from 0.955, about 17.3 degrees.
        const float light = Smooth((dot - 0.93f) * 40);
        c.r = std::min(1.0f, c.r + light), c.g = std::min(1.0f, c.g + light), c.b = std::min(1.0f, c.b + light);
    }
    return c;
}

// ---------------------------------------------------------------- layers

std::vector<float> RenderText(const Words& w, int width, int height, const std::string& fonts)
{
    std::string font = w.OptionText("font", "Carlito-Bold.ttf");
    // A name without a slash is looked up in the fonts folder; one with a slash is used as a path
    // of its own.
    if (font.find('/') == std::string::npos) {
        font = fonts + "/" + font;
    }
    const int pixels = int(w.Option("size", height * 0.5f));
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        w.Fail("FreeType does not start");
    }
    if (FT_New_Face(library, font.c_str(), 0, &face)) {
        // Fail throws, so the library has to be released before it is called.
        FT_Done_FreeType(library);
        w.Fail("cannot read the font " + font);
    }
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, pixels);
    const std::string text = w.Text(1);
    // Measure, then draw centred on (x, y) in 0..1 of the image.
    int advance = 0;
    // unsigned char keeps bytes above 127 from becoming negative character codes.
    for (unsigned char c : text) {
        if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT)) {
            // FreeType counts advances in 1/64 pixel, so 832 is 13 pixels. The drawing loop drops
            // the fraction in the same way, so the text is as wide as measured and stays centred.
            advance += int(face->glyph->advance.x >> 6);
        }
    }
    std::vector<float> coverage(size_t(width) * height, 0);
    int penX = int(w.Option("x", 0.5f) * width) - advance / 2;
    // The baseline goes 0.35 of the size below y, so the body of the letters rather than their
    // foot sits around y. With height 100, y 0.5 and size 50 it is row 67.
    const int baseline = int(w.Option("y", 0.5f) * height + pixels * 0.35f);
    for (unsigned char c : text) {
        // Glyphs that do not load are left out here as they were in the measuring loop.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) {
            continue;
        }
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned row = 0; row < b.rows; ++row) {
            for (unsigned col = 0; col < b.width; ++col) {
                const int x = penX + face->glyph->bitmap_left + int(col);
                // bitmap_top counts upwards from the baseline while image rows count downwards,
                // hence the minus.
                const int y = baseline - face->glyph->bitmap_top + int(row);
                if (x >= 0 && x < width && y >= 0 && y < height) {
                    float& v = coverage[size_t(y) * width + x];
                    // Glyph boxes can overlap, and taking the larger value keeps an empty corner
                    // of one from erasing its neighbour. Bitmap rows are pitch bytes apart, which
                    // may be more than the width.
                    v = std::max(v, b.buffer[row * b.pitch + col] / 255.0f);
                }
            }
        }
        penX += int(face->glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return coverage;
}

// The moment the pen reaches each pixel of the shape (alpha above one half),
// walking from (x, y) through the shape: 0 at the start, 1 at the farthest
// point; pixels the walk never reaches (and the background) get 1. Shapes
// with several pieces are entered at the piece nearest the last one drawn.
void Path(Canvas& canvas, const Words& w)
{
    const int width = canvas.width, height = canvas.height;
    // -1 marks a pixel not yet reached; the flood below and the final colouring both rely on it.
    std::vector<int> distance(size_t(width) * height, -1);
    // A new canvas is opaque, so the whole of it counts as the shape until a layer with mode set,
    // mul or alpha lowers the alpha around it.
    auto inside = [&](int x, int y) { return canvas.At(x, y).a > 0.5f; };
    int sx = int(w.Number(1) * (width - 1)), sy = int(w.Number(2) * (height - 1));
    int reached = 0, total = 0, base = 0;
    for (int i = 0; i < width * height; ++i) {
        // The outer loop runs until this many pixels are reached. A pass reaches at least its own
        // starting pixel, so the loop ends.
        total += inside(i % width, i / width);
    }
    while (reached < total) {
        // The unreached shape pixel nearest the start point (or the last piece's end).
        int best = -1;
        double bestDistance = 1e30;
        for (int i = 0; i < width * height; ++i) {
            if (distance[i] < 0 && inside(i % width, i / width)) {
                const double d = std::hypot(double(i % width - sx), double(i / width - sy));
                if (d < bestDistance) {
                    bestDistance = d, best = i;
                }
            }
        }
        std::queue<int> queue;
        // best is a real pixel here, because reached < total means some shape pixel is still at
        // -1.
        distance[best] = base;
        queue.push(best);
        int last = best;
        // A breadth-first flood in steps of one pixel to the four sides. Distances leave the queue
        // in rising order, so the last pixel taken out is the farthest of this piece.
        while (!queue.empty()) {
            const int i = queue.front();
            queue.pop();
            ++reached;
            last = i;
            const int x = i % width, y = i / width;
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& n : next) {
                if (n[0] >= 0 && n[0] < width && n[1] >= 0 && n[1] < height && inside(n[0], n[1])) {
                    int& d = distance[size_t(n[1]) * width + n[0]];
                    if (d < 0) {
                        // Set when the pixel is queued, not when it is taken out, so it enters the
                        // queue once and reached counts it once.
                        d = distance[i] + 1;
                        queue.push(n[1] * width + n[0]);
                    }
                }
            }
        }
        // The next piece carries on where this one ends: if the last distance is 40, it starts at
        // 41, and the search for it begins at that last pixel.
        base = distance[last] + 1;
        sx = last % width, sy = last / width;
    }
    // base is one more than the last distance, so five pixels in a row become 0, 0.2, 0.4, 0.6 and
    // 0.8. The max keeps an empty shape from dividing by zero.
    const float longest = float(std::max(1, base));
    for (int i = 0; i < width * height; ++i) {
        Color& c = canvas.pixels[i];
        const float moment = distance[i] < 0 ? 1 : distance[i] / longest;
        // Alpha becomes 1 everywhere, so the shape can no longer be read from it by later
        // commands.
        c = Color{moment, moment, moment, 1};
    }
}

void NormalMap(Canvas& canvas, float strength, bool fromAlpha)
{
    const int width = canvas.width, height = canvas.height;
    // Heights are copied out first because the loop below overwrites the colours that neighbouring
    // pixels still need.
    std::vector<float> h(size_t(width) * height);
    for (int i = 0; i < width * height; ++i) {
        const Color& c = canvas.pixels[i];
        h[i] = fromAlpha ? c.a : (c.r + c.g + c.b) / 3;
    }
    // Wrapping both ways makes the edge pixels lean on the opposite edge, so a tiling image gives
    // a tiling normal map.
    auto at = [&](int x, int y) { return h[size_t(Wrap(y, height)) * width + Wrap(x, width)]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float dx = (at(x + 1, y) - at(x - 1, y)) * strength;
            const float dy = (at(x, y + 1) - at(x, y - 1)) * strength;
            // The normal leans away from the rising side. A rise of 0.1 between the left and right
            // neighbours at strength 4 gives (-0.4, 0, 1), stored as a red of about 0.31; flat
            // ground is 0.5, 0.5, 1.
            float n[3] = {-dx, -dy, 1};
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
            Color& c = canvas.At(x, y);
            // Alpha is left as it was, so a height or mask kept there survives.
            c.r = (n[0] / l) * 0.5f + 0.5f, c.g = (n[1] / l) * 0.5f + 0.5f, c.b = (n[2] / l) * 0.5f + 0.5f;
        }
    }
}

void Blur(Canvas& canvas, int radius)
{
    // A row pass followed by a column pass gives the same mean as a full square for far fewer
    // reads: radius 2 takes 5 + 5 instead of 25. Wrapping keeps tiling images tiling.
    for (int pass = 0; pass < 2; ++pass) {
        // Results go to a second buffer because later pixels still need the unblurred values.
        std::vector<Color> out(canvas.pixels.size());
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                // Alpha has to be given as 0 here; the default of 1 would be added to the sum.
                Color sum{0, 0, 0, 0};
                for (int k = -radius; k <= radius; ++k) {
                    const Color& c = pass == 0 ? canvas.At(Wrap(x + k, canvas.width), y)
                                               : canvas.At(x, Wrap(y + k, canvas.height));
                    sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
                }
                const float n = 2.0f * radius + 1;
                out[size_t(y) * canvas.width + x] = Color{sum.r / n, sum.g / n, sum.b / n, sum.a / n};
            }
        }
        canvas.pixels = out;
    }
}

// The shared end of most painting commands: field gives a strength for each pixel, which picks a
// colour between color0 and color, and the mode merges that colour into the canvas. A new pattern
// needs just a field to gain these options.
void Apply(Canvas& canvas, const Words& w, const std::function<float(float, float, int, int)>& field)
{
    const Color high = ParseColor(w, "color", Color{1, 1, 1, 1});
    // Without color0 the low end is transparent, so an over layer leaves a pixel alone where the
    // field is 0. A color0 of three numbers is opaque and covers it.
    const Color low = ParseColor(w, "color0", Color{0, 0, 0, w.Has("color0") ? 1.0f : 0.0f});
    const std::string mode = w.OptionText("mode", "over");
    // Checked before the first pixel, so the last branch below can stand for alpha alone.
    if (mode != "over" && mode != "set" && mode != "add" && mode != "mul" && mode != "alpha" && mode != "max") {
        w.Fail("mode=" + mode + " is not one of over, set, add, mul, alpha, max");
    }
    const float power = w.Option("power", 1);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            // Samples at pixel centres. The clamp must come before pow, which gives NaN for a
            // negative base with a fractional power.
            float v = Clamp01(field((x + 0.5f) / canvas.width, (y + 0.5f) / canvas.height, x, y));
            v = std::pow(v, power);
            Color& d = canvas.At(x, y);
            const Color c = Mix(low, high, v);
            if (mode == "set") {
                d = c;
            } else if (mode == "over") {
                // Without color0 the colour and its alpha both fall with the field, so a white
                // layer at 0.5 over black gives 0.25, not 0.5.
                d.r += (c.r - d.r) * c.a, d.g += (c.g - d.g) * c.a, d.b += (c.b - d.b) * c.a;
                // Over can raise the canvas alpha but not lower it; set, mul and alpha can.
                d.a = std::max(d.a, c.a);
            } else if (mode == "add") {
                d.r += c.r * c.a, d.g += c.g * c.a, d.b += c.b * c.a;
            } else if (mode == "mul") {
                d.r *= c.r, d.g *= c.g, d.b *= c.b, d.a *= c.a;
            } else if (mode == "max") {
                d.r = std::max(d.r, c.r), d.g = std::max(d.g, c.g), d.b = std::max(d.b, c.b), d.a = std::max(d.a, c.a);
            } else {
                // Writes the field itself and leaves the colour channels as they are, which is how
                // a layer becomes a mask.
                d.a = v;
            }
        }
    }
}

// ---------------------------------------------------------------- files

unsigned char Byte(float v) { return (unsigned char)std::lround(Clamp01(v) * 255); }

void WritePng(const std::string& path, const Canvas& canvas)
{
    std::vector<unsigned char> rgba(size_t(canvas.width) * canvas.height * 4);
    for (size_t i = 0; i < size_t(canvas.width) * canvas.height; ++i) {
        const Color& c = canvas.pixels[i];
        rgba[i * 4] = Byte(c.r), rgba[i * 4 + 1] = Byte(c.g), rgba[i * 4 + 2] = Byte(c.b), rgba[i * 4 + 3] = Byte(c.a);
    }
    try {
        Tools::WriteRgbaPng(path, rgba.data(), canvas.width, canvas.height);
    } catch (const std::runtime_error& e) {
        // main catches RecipeError, so the PNG writer's own error is passed on as one.
        throw RecipeError(e.what());
    }
}

void WriteJpeg(const std::string& path, const Canvas& canvas, int quality)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw RecipeError("cannot write " + path);
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before the compressor is created, since creating it can
    // already report errors.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = canvas.width;
    info.image_height = canvas.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they include a quality, so the
    // recipe's own quality has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(canvas.width) * 3);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Color& c = canvas.pixels[size_t(y) * canvas.width + x];
            // JPEG has no alpha, so it is dropped without blending.
            row[x * 3] = Byte(c.r), row[x * 3 + 1] = Byte(c.g), row[x * 3 + 2] = Byte(c.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes what is still buffered, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        throw RecipeError("cannot write " + path);
    }
}
// ---------------------------------------------------------------- recipes


// What a painting command is given: the canvas, its recipe line, the seed
// and scale in effect, the cube face being made and the fonts' folder.
struct Painting {
    Canvas& canvas;
    const Words& w;
    unsigned s;
    float scale;
    const std::string& face;
    const std::string& fonts;
};

void Fill(Painting& p)
{
    // With a constant 1, power has no effect and color0 is not seen; color and mode decide the
    // result.
    Apply(p.canvas, p.w, [](float, float, int, int) { return 1.0f; });
}

void Noise(Painting& p)
{
    const Words& w = p.w;
    const int octaves = w.IntegerOption("octaves", 5, 1, 16);
    const float gain = w.Option("gain", 0.5f);
    const float stretch = w.Option("stretch", 1);
    Apply(p.canvas, w, [&](float u, float v, int, int) {
        // The join between top and bottom needs a whole stretch, just as both joins need a whole
        // scale.
        const float n = Fbm(u, v * stretch, 0, p.scale, octaves, gain, p.s, true);
        // Contrast turns around 0.5: a contrast of 2 moves 0.6 to 0.7. Apply clamps what leaves
        // 0..1.
        return (n - 0.5f) * w.Option("contrast", 1) + 0.5f;
    });
}

void CellsCommand(Painting& p)
{
    Apply(p.canvas, p.w, [&](float u, float v, int, int) {
        // Brightest at the points; with the default falloff it reaches 0 about 0.67 of a cell
        // away. A scale of 4.7 counts as 4, since the cells must be whole to repeat.
        return 1 - Cells(u, v, int(p.scale), p.s) * p.w.Option("falloff", 1.5f);
    });
}

void Gradient(Painting& p)
{
    const Words& w = p.w;
    const float x0 = w.Number(1), y0 = w.Number(2), x1 = w.Number(3), y1 = w.Number(4);
    const float dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    // Projects the pixel onto the line between the two points: 0 at the first, 1 at the second,
    // clamped beyond them by Apply. The points must differ, because the squared length divides.
    Apply(p.canvas, w, [&](float u, float v, int, int) { return ((u - x0) * dx + (v - y0) * dy) / l2; });
}

void Radial(Painting& p)
{
    const Words& w = p.w;
    const float cx = w.Number(1), cy = w.Number(2), r = w.Number(3), soft = w.Option("soft", 0.5f);
    Apply(p.canvas, w, [&](float u, float v, int, int) {
        const float d = std::hypot(u - cx, v - cy) / r;
        // soft is the share of the radius that fades: at 0.5 the disc is full out to half the
        // radius, half strength at three quarters and gone at the edge. The lower limit lets
        // soft=0 mean a hard edge instead of a division by zero.
        return Smooth((1 - d) / std::max(soft, 0.0001f));
    });
}

void Rect(Painting& p)
{
    const Words& w = p.w;
    const float x0 = w.Number(1), y0 = w.Number(2), x1 = w.Number(3), y1 = w.Number(4);
    Apply(p.canvas, w, [&](float u, float v, int, int) { return u >= x0 && u <= x1 && v >= y0 && v <= y1 ? 1.0f : 0.0f; });
}

void Stripes(Painting& p)
{
    const bool vertical = p.w.OptionText("axis", "y") == "x";
    Apply(p.canvas, p.w, [&](float u, float v, int, int) {
        const float at = (vertical ? u : v) * p.scale;
        // The scale is the number of waves across the image, so a whole number joins at the edges.
        return 0.5f + 0.5f * std::sin(at * 6.2831853f);
    });
}

// A glowing band along x: bright core, soft falloff above and below.
void Strip(Painting& p)
{
    const float width = p.w.Option("width", 0.12f);
    Apply(p.canvas, p.w, [&](float, float v, int, int) {
        // At the middle the sum below is 1.6, which Apply cuts to 1, giving the core a flat top;
        // one width away it is still about 0.92.
        const float d = (v - 0.5f) / width;
        return std::exp(-d * d) + 0.6f * std::exp(-d * d * 0.08f);
    });
}

// A soft, lumpy smoke puff: a radial falloff broken up by noise.
void Puff(Painting& p)
{
    Apply(p.canvas, p.w, [&](float u, float v, int, int) {
        // d is 1 at the middle of each side and more in the corners, so the puff fades out before
        // the image ends and its square does not show.
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        const float n = Fbm(u, v, 0, 4, 5, 0.55f, p.s, true);
        return Smooth(1 - d) * (0.45f + 0.9f * n);
    });
}

void Brushed(Painting& p)
{
    // The noise runs 40 times faster down the image than across it, which draws it out into
    // horizontal streaks.
    Apply(p.canvas, p.w, [&](float u, float v, int, int) { return Fbm(u, v * 40, 0, 8, 4, 0.5f, p.s, true); });
}

void Text(Painting& p)
{
    Canvas& canvas = p.canvas;
    // The text is rendered once at canvas size and then looked up per pixel, so it takes colours,
    // power and modes like other layers.
    const std::vector<float> coverage = RenderText(p.w, canvas.width, canvas.height, p.fonts);
    Apply(canvas, p.w, [&](float, float, int x, int y) { return coverage[size_t(y) * canvas.width + x]; });
}

// An environment image: u around (0 at -z), v from straight up to straight down.
void LatLong(Painting& p)
{
    const Words& w = p.w;
    Canvas& canvas = p.canvas;
    const std::string kind = w.Text(1);
    if (kind != "sky" && kind != "studio") {
        w.Fail("latlong is sky or studio");
    }
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const float u = (x + 0.5f) / canvas.width, v = (y + 0.5f) / canvas.height;
            const float phi = (u - 0.5f) * 6.2831853f, theta = v * 3.14159265f;
            // y is up here. The middle of the image has phi = 0 and theta at a quarter turn, which
            // gives -z.
            const float d[3] = {std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi)};
            // SkyColor expects z up and StudioColor y up, so the two axes trade places for the
            // sky.
            const float zUp[3] = {d[0], d[2], d[1]};
            const Color c = kind == "sky" ? SkyColor(zUp, p.s, w) : StudioColor(d);
            Color& to = canvas.At(x, y);
            // This command does not go through Apply: add puts in half the light, capped at 1, and
            // other mode words replace the pixel.
            if (w.OptionText("mode", "set") == "add") {
                to.r = std::min(1.0f, to.r + c.r * 0.5f), to.g = std::min(1.0f, to.g + c.g * 0.5f);
                to.b = std::min(1.0f, to.b + c.b * 0.5f);
            } else {
                to = c;
            }
        }
    }
}

void SkyCube(Painting& p)
{
    Canvas& canvas = p.canvas;
    // face is empty when the output name has no '*'.
    if (p.face.empty()) {
        p.w.Fail("makes six faces: give an output name with a '*'");
    }
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            float d[3];
            // Bitmaps keep their bottom row first, and that row is where the cube map's t starts.
            CubeDirection(p.face, (x + 0.5f) / canvas.width, 1 - (y + 0.5f) / canvas.height, d);
            // The direction is passed on unswapped, so z is up in the cube and the pz face holds
            // the zenith. The colour depends on the direction, not the face, so neighbouring faces
            // agree along their edges.
            canvas.At(x, y) = SkyColor(d, p.s, p.w);
        }
    }
}

void NormalMapCommand(Painting& p)
{
    NormalMap(p.canvas, p.w.Option("strength", 4), p.w.OptionText("from", "luminance") == "alpha");
}

void PathCommand(Painting& p) { Path(p.canvas, p.w); }

void BlurCommand(Painting& p) { Blur(p.canvas, p.w.IntegerIn(1, 0, 256)); }

// The painting commands of a recipe (see data/textures/README.md).
struct Command {
    const char* name;
    void (*paint)(Painting& p);
};
// A new painting command needs a function taking Painting& and a row here. The words size, format
// and seed are not listed because Make handles them itself.
const Command commands[] = {
    {"fill", Fill},         {"noise", Noise},     {"cells", CellsCommand}, {"gradient", Gradient},
    {"radial", Radial},     {"rect", Rect},       {"stripes", Stripes},    {"strip", Strip},
    {"puff", Puff},         {"brushed", Brushed}, {"text", Text},          {"latlong", LatLong},
    {"skycube", SkyCube},   {"normalmap", NormalMapCommand}, {"path", PathCommand}, {"blur", BlurCommand},
};

const Command* FindCommand(const std::string& name)
{
    for (const Command& command : commands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// Runs the recipe for one image (a cube face when face is set) and writes it.
void Make(const std::string& recipe, const std::vector<RecipeLine>& lines, const std::string& output,
          const std::string& face, const std::string& fonts)
{
    // Lines run in order, and a seed line affects the layers after it. For a cube the whole recipe
    // runs again for each face, with a new canvas and fresh settings.
    Canvas canvas;
    std::string format = "png";
    int quality = 90;
    unsigned seed = 1;
    for (const RecipeLine& line : lines) {
        const Words w(recipe, line);
        const std::string& c = w.Command();
        if (c == "size") {
            canvas.width = w.Integer(1);
            canvas.height = w.Integer(2);
            // The limit also keeps width * height at or below 16777216, so the int pixel loops
            // cannot overflow.
            if (canvas.width < 1 || canvas.height < 1 || canvas.width > 4096 || canvas.height > 4096) {
                w.Fail("sizes run from 1 to 4096");
            }
            // A second size line therefore clears what was painted before it.
            canvas.pixels.assign(size_t(canvas.width) * canvas.height, Color{0, 0, 0, 1});
            continue;
        }
        if (c == "format") {
            format = w.Text(1);
            if (format != "png" && format != "jpg") {
                w.Fail("the format is png or jpg");
            }
            quality = int(w.Option("quality", 90));
            continue;
        }
        if (c == "seed") {
            seed = unsigned(w.Integer(1));
            continue;
        }
        if (canvas.width == 0) {
            w.Fail("comes before size");
        }
        // A seed or scale option on the line holds for that layer alone. Painting refers to w and
        // the canvas, so it must not outlive this pass of the loop.
        Painting p{canvas, w, unsigned(w.Option("seed", float(seed))), w.Option("scale", 4), face, fonts};
        const Command* command = FindCommand(c);
        if (!command) {
            // Fail does not return, so command is not null below.
            w.Fail("is not a command");
        }
        command->paint(p);
    }
    if (canvas.width == 0) {
        throw RecipeError(recipe + ": has no size");
    }
    // Written beside the target and renamed, so a failure leaves nothing half-written.
    const std::string temporary = output + ".part";
    try {
        if (format == "png") {
            WritePng(temporary, canvas);
        } else {
            WriteJpeg(temporary, canvas, quality);
        }
    } catch (...) {
        std::remove(temporary.c_str());
        // Rethrown unchanged, so main still sees a RecipeError and prints its message.
        throw;
    }
    // The target name gets its new content here, once the file has been written and closed.
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw RecipeError("cannot write " + output);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string fonts = "/usr/share/fonts/truetype/crosextra";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        // A --fonts with no folder after it counts as a file name, so with two files given the
        // count is three and the usage text appears.
        if (std::strcmp(argv[i], "--fonts") == 0 && i + 1 < argc) {
            fonts = argv[++i];
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: texgen RECIPE OUTPUT [--fonts DIR]\n");
        return 2;
    }
    try {
        // The recipe is read once, and the six faces share these lines.
        const std::vector<RecipeLine> lines = ReadRecipe(files[0]);
        const std::string& output = files[1];
        const size_t star = output.find('*');
        if (star == std::string::npos) {
            Make(files[0], lines, output, "", fonts);
        } else {
            for (const char* face : {"px", "py", "pz", "nx", "ny", "nz"}) {
                // The face name takes the place of the first '*': sky_*.png becomes sky_px.png and
                // so on.
                Make(files[0], lines, output.substr(0, star) + face + output.substr(star + 1), face, fonts);
            }
        }
    } catch (const RecipeError& e) {
        std::fprintf(stderr, "texgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
