// imagediff A.png B.png [--cells WxH] [--min-ssim S] [--max-mean D]
//
// Compares two pictures of the same size: the mean absolute difference of
// the colour channels (0-255), the share of pixels off by more than 32 in
// any channel, and the structural similarity (SSIM) of their luma over 8 x 8
// windows. With --cells, the pictures are contact sheets of frames W x H
// (laid out as parvo-capture lays them) and every frame is compared on its
// own. Exits 1 when a frame falls below --min-ssim or above --max-mean.

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

bool Read(const char* path, Picture& p)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr) != 0;
}

struct Figures {
    double mean = 0, off = 0, ssim = 0;
};

double Luma(const Picture& p, int x, int y)
{
    const unsigned char* c = &p.rgba[(size_t(y) * p.width + x) * 4];
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}

Figures Compare(const Picture& a, const Picture& b, int x0, int y0, int w, int h)
{
    Figures f;
    double sum = 0;
    long off = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const unsigned char* p = &a.rgba[(size_t(y) * a.width + x) * 4];
            const unsigned char* q = &b.rgba[(size_t(y) * b.width + x) * 4];
            int worst = 0;
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int(p[k]) - int(q[k]));
                sum += d;
                worst = d > worst ? d : worst;
            }
            off += worst > 32;
        }
    }
    f.mean = sum / (3.0 * w * h);
    f.off = double(off) / (double(w) * h);
    // SSIM with the usual constants for 8-bit values, averaged over windows.
    const double c1 = 6.5025, c2 = 58.5225;
    double total = 0;
    int windows = 0;
    for (int wy = y0; wy + 8 <= y0 + h; wy += 8) {
        for (int wx = x0; wx + 8 <= x0 + w; wx += 8) {
            double ma = 0, mb = 0;
            for (int y = wy; y < wy + 8; ++y) {
                for (int x = wx; x < wx + 8; ++x) {
                    ma += Luma(a, x, y);
                    mb += Luma(b, x, y);
                }
            }
            ma /= 64, mb /= 64;
            double va = 0, vb = 0, cov = 0;
            for (int y = wy; y < wy + 8; ++y) {
                for (int x = wx; x < wx + 8; ++x) {
                    const double da = Luma(a, x, y) - ma, db = Luma(b, x, y) - mb;
                    va += da * da, vb += db * db, cov += da * db;
                }
            }
            va /= 63, vb /= 63, cov /= 63;
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    }
    f.ssim = windows ? total / windows : 1.0;
    return f;
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: imagediff A.png B.png [--cells WxH] [--min-ssim S] [--max-mean D]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        Usage();
    }
    int cellWidth = 0, cellHeight = 0;
    double minSsim = 0, maxMean = 255;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) {
            Usage();
        }
        const std::string option = argv[i];
        if (option == "--cells") {
            if (std::sscanf(argv[i + 1], "%dx%d", &cellWidth, &cellHeight) != 2 || cellWidth < 8 || cellHeight < 8) {
                Usage();
            }
        } else if (option == "--min-ssim") {
            minSsim = std::atof(argv[i + 1]);
        } else if (option == "--max-mean") {
            maxMean = std::atof(argv[i + 1]);
        } else {
            Usage();
        }
    }
    Picture a, b;
    if (!Read(argv[1], a) || !Read(argv[2], b)) {
        std::fprintf(stderr, "imagediff: cannot read %s\n", !Read(argv[1], a) ? argv[1] : argv[2]);
        return 2;
    }
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "imagediff: the sizes differ (%dx%d and %dx%d)\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    // A sheet's cell is the frame, a 2-pixel border and a 16-pixel label strip.
    const int stepX = cellWidth ? cellWidth + 4 : a.width, stepY = cellHeight ? cellHeight + 20 : a.height;
    const int frameWidth = cellWidth ? cellWidth : a.width, frameHeight = cellHeight ? cellHeight : a.height;
    const int margin = cellWidth ? 2 : 0;
    bool ok = true;
    int index = 0;
    for (int y = 0; y + stepY <= a.height; y += stepY) {
        for (int x = 0; x + stepX <= a.width; x += stepX, ++index) {
            const Figures f = Compare(a, b, x + margin, y + margin, frameWidth, frameHeight);
            const bool pass = f.ssim >= minSsim && f.mean <= maxMean;
            ok = ok && pass;
            std::printf("%3d  mean %6.2f  off %5.1f%%  ssim %.4f%s\n", index, f.mean, 100 * f.off, f.ssim,
                        pass ? "" : "  <- beyond the tolerance");
        }
    }
    return ok ? 0 : 1;
}
