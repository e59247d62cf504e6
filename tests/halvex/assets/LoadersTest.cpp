/*
 * Feeds hand-built text, XML, WAV and Ogg Vorbis bytes through a Proxy and checks the decoded
 * asset or the complete error text. The map file system also counts open files, which lets tests
 * confirm that failed loads close what they opened. The proxy starts without a graphics or sound
 * device; one test first provokes the resulting error, then installs a fake sound device that
 * records how a buffer was requested and filled.
 */
#include "halvex/assets/Proxy.h"
#include "halvex/assets/WaveData.h"
#include "halvex/utils/Attribute.h"
#include "halvex/utils/Exception.h"
#include "tests/support/MapFileSystem.h"
#include "tools/synth/OggWriter.h"

#include "tests/support/Expect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using Halvex::Exception;
using Testing::MapFileSystem;

namespace {

// The conversion to char keeps the low 8 bits, so 5 becomes the bytes 5, 0, 0, 0. The braces list
// single characters, so zero bytes count towards the length.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint32_t v) { return std::string{char(v), char(v >> 8)}; }

// A WAV file: fmt (optionally longer than 16 bytes), extra chunks, then data.
std::string Wav(int channels, int rate, int bits, const std::string& data, const std::string& extraChunks = "",
                int fmtExtra = 0)
{
    // Bytes per sample frame: 2 channels of 16 bits give 4, and at 22050 Hz a byte rate of 88200.
    const int blockAlign = channels * bits / 8;
    std::string fmt = Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits) +
                      std::string(fmtExtra, '\0');
    // Without extras the fields have fixed offsets that tests overwrite: "WAVE" at 8, "fmt " at
    // 12, the fmt size at 16 and the block align at 32. The samples start at 44.
    std::string body = "WAVE" + std::string("fmt ") + Le32((uint32_t)fmt.size()) + fmt + extraChunks + "data" +
                       Le32((uint32_t)data.size()) + data;
    return "RIFF" + Le32((uint32_t)body.size()) + body;
}

class LoadersTest : public ::testing::Test {
protected:
    LoadersTest() : files(new MapFileSystem), proxy(files, nullptr, nullptr, nullptr) {}
    ~LoadersTest() override { files->Release(); }

    std::string Failure(int type, const char* name) { return Testing::LoadFailure(proxy, type, name); }

    MapFileSystem* files;
    Proxy proxy;
};

struct FakeBuffer : Halvex::Sound::Buffer {
    // Copies the bytes, so a test can compare them even after the source is gone. The offset is
    // not recorded.
    void SetData(const void* d, int offset, int size) override { data.assign((const char*)d, size); }
    std::string data;
};

struct FakeSoundDevice : Halvex::Sound::SoundDevice {
    Halvex::Sound::Buffer* CreateBuffer(int size, int channels, int bits, int frequency) override
    {
        // Joined as size/channels/bits/frequency, so one string comparison covers all four
        // arguments.
        made = std::to_string(size) + "/" + std::to_string(channels) + "/" + std::to_string(bits) + "/" +
               std::to_string(frequency);
        return last = new FakeBuffer;
    }
    std::string made;
    FakeBuffer* last = nullptr;
};

} // namespace

TEST_F(LoadersTest, TextEndsAtTheFirstZeroByte)
{
    // The length 12 is needed: without it the string would end at the zero byte and the loader
    // would never see "after".
    files->files["a.txt"] = std::string("before\0after", 12);
    files->files["empty.txt"] = "";
    EXPECT_EQ(proxy.LoadText("a.txt", nullptr), "before");
    EXPECT_EQ(proxy.LoadText("empty.txt", nullptr), "");
}

TEST_F(LoadersTest, XmlBecomesTheElementTree)
{
    files->files["demo.xml"] = "<?xml version='1.0'?>\n<!-- top -->\n<demo title='T'><a x='1'><b/>hi</a></demo>";
    Xml::Element* root = proxy.LoadXml("demo.xml", nullptr);
    EXPECT_EQ(root->GetName(), "demo");
    EXPECT_EQ(root->GetAttribute("title"), "T");
    Xml::Element* a = static_cast<Xml::Element*>(root->GetChildElement("a"));
    // The text "hi" comes after a child element and is not taken as the value of its parent.
    EXPECT_EQ(a->GetValue(), "");
    EXPECT_EQ(static_cast<Xml::Attribute*>(a->GetFirstChild())->GetName(), "x");
    // Attributes and child elements share one sibling list with attributes first, so the node
    // after x is the element b.
    EXPECT_EQ(a->GetFirstChild()->GetNextSibling(), a->GetFirstChildElement());

    files->files["bad.xml"] = "<demo><a></demo>";
    EXPECT_EQ(Failure(AssetXml, "bad.xml"),
              "The following asset could not be loaded: bad.xml\nXmlLoader: Error reading end tag.\n");
    // A missing file gives the same error as an empty document would, not one of its own.
    EXPECT_EQ(Failure(AssetXml, "missing.xml"),
              "The following asset could not be loaded: missing.xml\nXmlLoader: Error document empty.\n");
    EXPECT_EQ(files->open, 0);
}

TEST_F(LoadersTest, WavFiles)
{
    const std::string pcm = "\x01\x02\x03\x04\x05\x06\x07\x08";
    // The LIST chunk has an odd size of 5, so a pad byte follows that the size does not count. A
    // reader that ignored it would look for "data" one byte early. The fmt chunk is 18 bytes here
    // instead of 16.
    files->files["list.wav"] = Wav(2, 22050, 16, pcm, "LIST" + Le32(5) + "abcde" + std::string(1, '\0'), 2);
    WaveData* wave = proxy.LoadWaveData("list.wav:sample", nullptr);
    EXPECT_EQ(wave->GetFrequency(), 22050);
    EXPECT_EQ(wave->GetChannels(), 2);
    EXPECT_EQ(wave->GetBitsPerSample(), 16);
    EXPECT_EQ(std::string(wave->GetData(), wave->GetSize()), pcm);

    std::string noData = Wav(1, 8000, 8, "");
    // The last 8 bytes are the header of the empty data chunk. Removing them leaves 36 bytes, so
    // the RIFF size is rewritten to 28 to keep the file consistent apart from the missing chunk.
    noData = noData.substr(0, noData.size() - 8);
    noData.replace(4, 4, Le32((uint32_t)noData.size() - 8));
    // Most cases damage one field of a valid file. The 30-byte cut falls inside the fmt data,
    // which runs from byte 20 to 35.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"riff.wav", "RIFX" + Wav(1, 8000, 8, "x").substr(4), "Invalid WAV-File! RIFF-header not found"},
        {"wave.wav", Wav(1, 8000, 8, "x").replace(8, 4, "AVI "), "Invalid WAV-File! WAVE-header not found"},
        {"fmt.wav", Wav(1, 8000, 8, "x").replace(12, 4, "junk"), "Invalid WAV-File! FORMAT-header not found"},
        {"nodata.wav", noData, "Invalid WAV-File! DATA-chunk not found"},
        {"short.wav", Wav(1, 8000, 8, "x").substr(0, 30), "Invalid WAV-File! Unexpected end of file"},
        {"align.wav", Wav(1, 8000, 8, "x").replace(32, 2, Le16(0)), "Invalid WAV-File! Block align is not positive"},
        // Sizes near 2^31 end the walk instead of wrapping a position around.
        {"hugechunk.wav", Wav(1, 8000, 8, "x", "JUNK" + Le32(0x7FFFFFFF) + "ab"), "Invalid WAV-File! DATA-chunk not found"},
        {"hugechunk2.wav", Wav(1, 8000, 8, "x", "JUNK" + Le32(0x7FFFFFFE) + "ab"), "Invalid WAV-File! DATA-chunk not found"},
        {"hugefmt.wav", Wav(1, 8000, 8, "x").replace(16, 4, Le32(0x7FFFFFFF)), "Invalid WAV-File! DATA-chunk not found"},
    };
    for (const auto& c : cases) {
        files->files[c.name] = c.bytes;
        EXPECT_EQ(Failure(AssetWaveData, c.name),
                  std::string("The following asset could not be loaded: ") + c.name + "\nWavLoader: " + c.message + "\n")
            << c.name;
    }
    EXPECT_EQ(files->open, 0);
}

TEST_F(LoadersTest, SoundBuffersNeedASoundDevice)
{
    files->files["s.wav"] = Wav(1, 11025, 8, "abc");
    EXPECT_EQ(Failure(AssetSoundBuffer, "s.wav"),
              "The following asset could not be loaded: s.wav\nSoundBufferLoader: No SoundDevice is set for this proxy\n");
    FakeSoundDevice* device = new FakeSoundDevice;
    proxy.SetSoundDevice(device);
    // The test gives up its reference at once but reads the device below, so the proxy must hold
    // its own reference after SetSoundDevice.
    device->Release();
    EXPECT_EQ(proxy.LoadSoundBuffer("s.wav", nullptr), device->last);
    EXPECT_EQ(device->made, "3/1/8/11025");
    EXPECT_EQ(device->last->data, "abc");
}

TEST_F(LoadersTest, OggStreamsDecodeInterleaved)
{
    std::vector<float> samples(2 * 4000);
    for (size_t i = 0; i < 4000; ++i) {
        samples[2 * i] = 0.5f * std::sin(i * 0.05f);
        samples[2 * i + 1] = -samples[2 * i];
    }
    std::vector<unsigned char> ogg = Tools::EncodeOggVorbis(samples, 2, 22050, 0.5f);
    files->files["music.ogg"] = std::string(ogg.begin(), ogg.end());
    Audio::Stream* stream = proxy.LoadAudioStream("music.ogg", nullptr);
    EXPECT_EQ(stream->GetChannels(), 2);
    EXPECT_EQ(stream->GetFrequency(), 22050);
    // One float more than 1024 stereo frames need. It must still be 7 after the read, which shows
    // that the count means frames and that nothing is written past them.
    std::vector<float> out(2 * 1024 + 1, 7.0f);
    EXPECT_EQ(stream->Read(out.data(), 1024), 1024);
    EXPECT_EQ(out[2048], 7.0f);
    // The channels were written interleaved: the right is the left inverted.
    EXPECT_NEAR(out[2 * 500] + out[2 * 500 + 1], 0.0f, 0.02f);
    int total = 1024;
    // A read may return fewer frames than requested, and 0 marks the end. With the first 1024
    // counted already, the loop has 2976 left to find.
    for (int n; (n = stream->Read(out.data(), 1024)) > 0;) {
        total += n;
    }
    EXPECT_EQ(total, 4000);

    // The text begins with the Ogg page marker but holds no complete page, so recognising the
    // marker is not enough for a stream to be accepted.
    files->files["fake.ogg"] = "OggS and nothing more";
    EXPECT_EQ(Failure(AssetAudioStream, "fake.ogg"),
              "The following asset could not be loaded: fake.ogg\nOggLoader: This does not appear to be an Ogg Stream\n");
}
