/*
 * Resolves the texture paths of an imported scene into file names beside the output, writing the
 * files on the way. Carry is the entry point: it answers a repeated path from `carried` and
 * otherwise goes to Embedded or External, which tell the kind of image, reserve a name through
 * Unique and write the file. A texture that cannot be carried gives a warning and a name with no
 * file written for it, while a failed copy throws. DecodeTga works on bytes alone and shares no
 * state with the class.
 */
#include "Textures.h"

#include "tools/view/PngFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace Tools {

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which bytes
// above 127 would be as plain char on many platforms.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : Lower(name.substr(dot + 1));
}

// Cuts at the last dot only, so "wall.old.png" gives "wall.old", the part that Extension leaves.
std::string Stem(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Refuses folders and devices before opening them, so a path that names a folder counts as not
// found and External tries its next candidate.
bool Read(const std::string& path, std::vector<unsigned char>* bytes)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bool(in) || in.eof();
}

bool Write(const std::string& path, const unsigned char* bytes, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    // Closed before the test: buffered bytes reach the disk here, and a full disk may only show at
    // this point.
    out.close();
    return bool(out);
}

// What the engine's loaders read, told by the first bytes rather than the name.
const char* Kind(const unsigned char* bytes, size_t size)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::equal(png, png + 8, bytes)) {
        return "png";
    }
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return "jpg";
    }
    return nullptr;
}

} // namespace

// The size and pixels are set only on success, the error text only on failure, so the caller must
// look at the result first.
bool DecodeTga(const std::vector<unsigned char>& bytes, int* width, int* height, std::vector<unsigned char>* rgba,
               std::string* error)
{
    if (bytes.size() < 18) {
        *error = "not a TGA file (too short)";
        return false;
    }
    const int idLength = bytes[0], colourMapType = bytes[1], type = bytes[2];
    // Sizes are two bytes, low one first: 0x00, 0x04 reads as 0 | 4 << 8 = 1024.
    const int w = bytes[12] | bytes[13] << 8, h = bytes[14] | bytes[15] << 8, bits = bytes[16];
    const bool topFirst = (bytes[17] & 0x20) != 0, rightFirst = (bytes[17] & 0x10) != 0;
    // The descriptor's low bits count the alpha bits: 32-bit pixels without
    // them carry a fourth byte that is not opacity.
    const bool alpha = (bytes[17] & 0x0F) != 0;
    const bool grey = type == 3 || type == 11, runs = type == 10 || type == 11;
    if (colourMapType != 0 || (type != 2 && type != 3 && type != 10 && type != 11)) {
        *error = "TGA type " + std::to_string(type) + (colourMapType ? " with a colour map" : "") +
                 " is not supported (true colour or grey only)";
        return false;
    }
    if ((grey && bits != 8) || (!grey && bits != 24 && bits != 32)) {
        *error = "TGA of " + std::to_string(bits) + " bits a pixel is not supported";
        return false;
    }
    if (w == 0 || h == 0) {
        *error = "TGA of no pixels";
        return false;
    }
    // Also bounds the output: 16384 x 16384 pixels of 4 bytes make 1 GiB at most.
    if (w > maxTgaSide || h > maxTgaSide) {
        *error = "TGA larger than " + std::to_string(maxTgaSide) + " pixels a side";
        return false;
    }
    const size_t pixelBytes = size_t(bits / 8), count = size_t(w) * h;
    const size_t at0 = 18 + size_t(idLength);
    // Nothing is allocated for more pixels than the file could hold: a
    // run-length packet of at most 128 pixels takes its header and one pixel.
    const size_t held = bytes.size() > at0 ? bytes.size() - at0 : 0;
    // With 400 bytes held and 3 bytes a pixel, packets take at least 4 bytes, so at most 100 * 128
    // = 12800 pixels can follow. Without packets the same bytes hold 133.
    if ((runs ? held / (1 + pixelBytes) * 128 : held / pixelBytes) < count) {
        *error = "TGA file is truncated";
        return false;
    }
    size_t at = at0;
    std::vector<unsigned char> pixels;
    pixels.reserve(count * pixelBytes);
    // Running out of input leaves the loop early and the size test after it reports the
    // truncation. A last packet may overshoot the image; the copy below reads only the first
    // `count` pixels.
    while (pixels.size() < count * pixelBytes) {
        size_t repeat = 1, literal = 1;
        if (runs) {
            if (at >= bytes.size()) {
                break;
            }
            // The top bit picks the packet kind and the low seven hold the length less one: 0x83
            // repeats one pixel four times, 0x03 is followed by four separate pixels.
            const int header = bytes[at++];
            (header & 0x80 ? repeat : literal) = size_t(header & 0x7F) + 1;
        }
        if (at + literal * pixelBytes > bytes.size()) {
            break;
        }
        for (size_t r = 0; r < repeat; ++r) {
            pixels.insert(pixels.end(), bytes.begin() + long(at), bytes.begin() + long(at + literal * pixelBytes));
        }
        at += literal * pixelBytes;
    }
    if (pixels.size() < count * pixelBytes) {
        *error = "TGA file is truncated";
        return false;
    }
    rgba->assign(count * 4, 255);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom first unless the descriptor says otherwise: at a height of 4,
        // output row 0 comes from stored row 3.
        const int row = topFirst ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const int column = rightFirst ? w - 1 - x : x;
            const unsigned char* p = &pixels[(size_t(row) * w + column) * pixelBytes];
            unsigned char* out = &(*rgba)[(size_t(y) * w + x) * 4];
            if (grey) {
                out[0] = out[1] = out[2] = p[0];
            } else {
                // TGA stores blue first, so the outer two channels change places.
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
                out[3] = bits == 32 && alpha ? p[3] : 255;
            }
        }
    }
    *width = w;
    *height = h;
    return true;
}

TextureCarrier::TextureCarrier(const aiScene* scene, const std::string& inputFolder, const std::string& outputFolder,
                               const std::string& outputStem, std::function<void(const std::string&)> warn)
    : scene(scene), inputFolder(inputFolder), outputFolder(outputFolder), outputStem(outputStem),
      warn(std::move(warn))
{
}

// The result is remembered even when nothing could be carried, so a bad texture warns once, under
// the first user that asked for it.
std::string TextureCarrier::Carry(const std::string& path, const std::string& user)
{
    auto found = carried.find(path);
    if (found != carried.end()) {
        return found->second;
    }
    const aiTexture* embedded = scene->GetEmbeddedTexture(path.c_str());
    const std::string name = embedded ? Embedded(embedded, path, user) : External(path, user);
    carried[path] = name;
    return name;
}

// Compares in lower case, so Wood.png and wood.png get separate files even where the file system
// ignores case. The second becomes "Wood-2.png" or "wood-2.png". The name passed in needs an
// extension, because a numbered one is rebuilt from stem and extension.
std::string TextureCarrier::Unique(const std::string& name)
{
    // A numbered name is taken too, so a texture that is really called
    // wood-2.png does not land on the second wood.png.
    std::string candidate = name;
    for (int n = 2; used.count(Lower(candidate)); ++n) {
        candidate = Stem(name) + "-" + std::to_string(n) + "." + Extension(name);
    }
    used.insert(Lower(candidate));
    return candidate;
}

std::string TextureCarrier::Embedded(const aiTexture* texture, const std::string& path, const std::string& user)
{
    std::string stem = Stem(BaseName(texture->mFilename.C_Str()));
    if (stem.empty()) {
        // An embedded texture without a file name takes its number from the path: "*3" in the
        // output "show" becomes "show-texture3".
        stem = outputStem + "-texture" + (path[0] == '*' ? path.substr(1) : std::string());
    }
    // A height of 0 is the importer's mark for a whole compressed file in pcData, with mWidth as
    // its length in bytes.
    if (texture->mHeight == 0) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(texture->pcData);
        const char* kind = Kind(bytes, texture->mWidth);
        if (!kind) {
            warn(user + ": embedded texture " + path + " (" + texture->achFormatHint +
                 ") is neither PNG nor JPEG; not carried");
            // The material still gets a name, but it is not reserved in `used`, since no file was
            // written.
            return stem + "." + texture->achFormatHint;
        }
        const std::string name = Unique(stem + "." + kind);
        if (!Write(outputFolder + "/" + name, bytes, texture->mWidth)) {
            throw std::runtime_error("cannot write " + outputFolder + "/" + name);
        }
        return name;
    }
    std::vector<unsigned char> rgba(size_t(texture->mWidth) * texture->mHeight * 4);
    for (size_t i = 0; i < size_t(texture->mWidth) * texture->mHeight; ++i) {
        const aiTexel& t = texture->pcData[i];
        // Copied by member name because aiTexel does not lie in memory in RGBA order.
        rgba[4 * i] = t.r, rgba[4 * i + 1] = t.g, rgba[4 * i + 2] = t.b, rgba[4 * i + 3] = t.a;
    }
    const std::string name = Unique(stem + ".png");
    WriteRgbaPng(outputFolder + "/" + name, rgba.data(), int(texture->mWidth), int(texture->mHeight));
    return name;
}

std::string TextureCarrier::External(const std::string& path, const std::string& user)
{
    std::string relative = path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.rfind("file://", 0) == 0) {
        relative = relative.substr(7);
    }
    const std::string base = BaseName(relative);
    // Where the source says, else beside the input (files moved without their folders).
    std::vector<unsigned char> bytes;
    const std::string candidates[] = {relative[0] == '/' ? relative : inputFolder + "/" + relative,
                                      inputFolder + "/" + base};
    bool read = false;
    for (const std::string& candidate : candidates) {
        if ((read = Read(candidate, &bytes))) {
            break;
        }
    }
    if (!read) {
        warn(user + ": texture " + path + " not found beside " + inputFolder + "; add " + base +
             " beside the output by hand");
        return base;
    }
    if (const char* kind = Kind(bytes.data(), bytes.size())) {
        const std::string extension = Extension(base);
        // A file keeps its name when the extension fits its content, "jpeg" included; a JPEG
        // called photo.png is written as photo.jpg.
        const bool named = extension == kind || (std::string(kind) == "jpg" && extension == "jpeg");
        const std::string name = Unique(named ? base : Stem(base) + "." + kind);
        if (!Write(outputFolder + "/" + name, bytes.data(), bytes.size())) {
            throw std::runtime_error("cannot write " + outputFolder + "/" + name);
        }
        return name;
    }
    // TGA has no signature at its start, so here the extension has to decide.
    if (Extension(base) == "tga") {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        std::string error;
        if (DecodeTga(bytes, &width, &height, &rgba, &error)) {
            const std::string name = Unique(Stem(base) + ".png");
            WriteRgbaPng(outputFolder + "/" + name, rgba.data(), width, height);
            return name;
        }
        warn(user + ": texture " + path + ": " + error + "; not carried");
        return base;
    }
    warn(user + ": texture " + path + " is neither PNG, JPEG nor TGA, which the engine cannot read; convert it to "
                "PNG by hand");
    return base;
}

} // namespace Tools
