// parvo-synth: renders the show's music from its score.
//
//   parvo-synth SCORE OUT.ogg [--sections FILE] [--wav FILE]
//
// --sections writes the section boundaries (bars and seconds) for the demo
// script; --wav also writes the raw render as 16-bit WAV, for listening tools.

#include "OggWriter.h"
#include "Score.h"
#include "Sections.h"
#include "Synth.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Copies the bytes unchanged, line ends included. An empty file gives an empty string; a file that
// cannot be opened throws.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), (std::streamsize)size);
    // A failed open leaves the stream in its failed state and write does not clear it, so this one
    // test catches that case too.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteWav(const std::string& path, const std::vector<float>& samples)
{
    std::vector<unsigned char> out;
    // Puts the low byte first whatever the host's byte order, as WAV wants: 44100 is 0xAC44 and
    // goes out as 44 AC 00 00.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) out.push_back((v >> (8 * i)) & 0xFF); };
    // The samples already count both channels, so one second is 88200 floats and 176400 bytes.
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size of what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header, then the data.
    put32(36 + dataSize);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(2);
    put32(Tools::Synth::sampleRate);
    put32(Tools::Synth::sampleRate * 4);
    put16(4);
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(dataSize);
    for (float s : samples) {
        // Rounds towards zero. The clamp takes effect beyond full scale, and the cast keeps the
        // two's complement bits, so -1 becomes FFFF.
        int v = int(s * 32767.0f);
        put16(uint16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
    }
    WriteBytes(path, out.data(), out.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: parvo-synth SCORE OUT.ogg [--sections FILE] [--wav FILE]\n");
        return 2;
    }
    try {
        std::string sectionsPath, wavPath;
        // An option that comes last, without its file name, fails the i + 1 test and is reported
        // as unknown before anything is read.
        for (int i = 3; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--sections") && i + 1 < argc) {
                sectionsPath = argv[++i];
            } else if (!std::strcmp(argv[i], "--wav") && i + 1 < argc) {
                wavPath = argv[++i];
            } else {
                std::fprintf(stderr, "parvo-synth: unknown option %s\n", argv[i]);
                return 2;
            }
        }
        // Parsing, rendering and encoding come before the first write, so an error in them leaves
        // an existing output as it was.
        const Tools::Score score = Tools::Score::Parse(ReadText(argv[1]));
        const std::vector<float> samples = Tools::Synth::Render(score);
        const std::vector<unsigned char> ogg = Tools::EncodeOggVorbis(samples, 2, Tools::Synth::sampleRate, 0.5f);
        WriteBytes(argv[2], ogg.data(), ogg.size());
        if (!sectionsPath.empty()) {
            const std::string sections = Tools::DescribeSections(score);
            WriteBytes(sectionsPath, sections.data(), sections.size());
        }
        if (!wavPath.empty()) {
            WriteWav(wavPath, samples);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parvo-synth: %s\n", e.what());
        return 1;
    }
}
