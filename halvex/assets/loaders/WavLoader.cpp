#include "WavLoader.h"

#include "halvex/assets/Proxy.h"
#include "halvex/assets/WaveData.h"
#include "halvex/utils/Exception.h"

#include <cstdint>
#include <cstring>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

namespace {

const int fmtChunkSize = 16;

// Reads exactly count bytes or fails: a short file is an error, not zeros.
void ReadExactly(InputStream* stream, void* out, int count)
{
    const int before = stream->Tell();
    stream->Read(out, 1, count);
    if (stream->Tell() - before != count) {
        throw Exception("Invalid WAV-File! Unexpected end of file");
    }
}

int32_t Read32(InputStream* s)
{
    unsigned char b[4];
    ReadExactly(s, b, 4);
    return int32_t(b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24));
}

int16_t Read16(InputStream* s)
{
    unsigned char b[2];
    ReadExactly(s, b, 2);
    return int16_t(b[0] | (b[1] << 8));
}

} // namespace

Asset* WavLoader::Load(int type, const String& name, Proxy* proxy)
{
    const int colon = name.IndexOf(':', 0);
    Ref<InputStream> holder(proxy->OpenFile(colon < 0 ? name : name.SubString(0, colon)));
    InputStream* s = holder.operator->();

    char id[4] = {};
    s->Read(id, 1, 4);
    if (std::memcmp(id, "RIFF", 4) != 0) {
        throw Exception("Invalid WAV-File! RIFF-header not found");
    }
    const int32_t riffSize = Read32(s);
    std::memset(id, 0, 4);
    s->Read(id, 1, 4);
    if (std::memcmp(id, "WAVE", 4) != 0) {
        throw Exception("Invalid WAV-File! WAVE-header not found");
    }
    std::memset(id, 0, 4);
    s->Read(id, 1, 4);
    if (std::memcmp(id, "fmt", 3) != 0) {
        throw Exception("Invalid WAV-File! FORMAT-header not found");
    }
    const int32_t formatSize = Read32(s);
    Read16(s);  // format tag
    const int16_t channels = Read16(s);
    Read32(s);  // sample rate: the frequency comes from byte rate and block align
    const int32_t byteRate = Read32(s);
    const int16_t blockAlign = Read16(s);
    const int16_t bitsPerSample = Read16(s);
    // Extended format chunks carry more than the 16-byte PCM form.
    if (formatSize > fmtChunkSize) {
        const int64_t next = int64_t(s->Tell()) + formatSize - fmtChunkSize;
        s->Seek(0, next < s->GetSize() ? int(next) : s->GetSize());
    }
    if (blockAlign <= 0) {
        throw Exception("Invalid WAV-File! Block align is not positive");
    }

    int32_t dataSize = -1;
    while (s->Tell() < riffSize && s->Tell() < s->GetSize()) {
        ReadExactly(s, id, 4);
        const int32_t chunkSize = Read32(s);
        if (std::memcmp(id, "data", 4) == 0) {
            dataSize = chunkSize;
            break;
        }
        if (chunkSize < 0) {
            break;
        }
        // Chunks are padded to an even length. A chunk reaching past the end
        // of the file ends the walk (computed in 64 bits: sizes near 2^31).
        const int64_t next = int64_t(s->Tell()) + chunkSize + (chunkSize & 1);
        if (next >= s->GetSize()) {
            break;
        }
        s->Seek(0, int(next));
    }
    if (dataSize < 0) {
        throw Exception("Invalid WAV-File! DATA-chunk not found");
    }
    // A data size beyond the file (a writer that never came back to fix it) takes what is there.
    const int32_t available = s->GetSize() - s->Tell();
    if (dataSize > available) {
        dataSize = available;
    }
    char* data = new char[dataSize > 0 ? dataSize : 1];
    s->Read(data, 1, dataSize);
    return new WaveData(dataSize, channels, bitsPerSample, byteRate / blockAlign, data);
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
