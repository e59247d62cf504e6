/*
 * Turns a block of interleaved float samples into a complete Ogg Vorbis file in memory. Encoder
 * owns the libvorbis and libogg state, and EncodeOggVorbis drives it in a fixed order: settings,
 * analysis state, three header packets, then audio in chunks. Samples become blocks, blocks become
 * packets, packets become pages, and Append copies finished pages to the output. A last submission
 * of zero samples makes the encoder drain what it still holds.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace Tools {

namespace {

// Holds libvorbis's encoder state and clears it on every way out.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Set once dsp and block are initialised. If the settings are refused, neither has been, and
    // the destructor must leave them alone.
    bool analysing = false;

    Encoder()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        ogg_stream_init(&stream, 0x50617276);
    }
    ~Encoder()
    {
        // Torn down in reverse order of setup: the block refers to dsp, and dsp refers to info.
        if (analysing) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

void Append(std::vector<unsigned char>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<unsigned char> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int sampleRate,
                                           float quality)
{
    Encoder e;
    if (vorbis_encode_init_vbr(&e.info, channels, sampleRate, quality) != 0) {
        throw std::runtime_error("the Vorbis encoder refuses these settings");
    }
    vorbis_comment_add_tag(&e.comment, "TITLE", "Parvo");
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    e.analysing = true;

    std::vector<unsigned char> out;
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &commentPacket);
    ogg_stream_packetin(&e.stream, &codebooks);
    ogg_page page;
    // Flushing, rather than waiting for full pages, ends the headers on their own page, since
    // Vorbis wants audio to begin on a fresh one.
    while (ogg_stream_flush(&e.stream, &page)) {
        Append(out, page);
    }

    const size_t frames = interleaved.size() / channels;
    const size_t chunk = 4096;
    // 10000 frames go in as 4096, 4096 and 1808, then a turn with count 0 ends the stream.
    for (size_t done = 0;;) {
        size_t count = std::min(chunk, frames - done);
        if (count == 0) {
            vorbis_analysis_wrote(&e.dsp, 0);  // the end of the stream
        } else {
            float** buffer = vorbis_analysis_buffer(&e.dsp, (int)count);
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // libvorbis takes one array a channel, so the samples are de-interleaved here.
                    buffer[c][i] = interleaved[(done + i) * channels + c];
                }
            }
            vorbis_analysis_wrote(&e.dsp, (int)count);
            done += count;
        }
        bool ended = false;
        while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&e.dsp, &packet)) {
                ogg_stream_packetin(&e.stream, &packet);
                while (ogg_stream_pageout(&e.stream, &page)) {
                    Append(out, page);
                    ended = ended || ogg_page_eos(&page);
                }
            }
        }
        // The last page is rarely full, so pageout would hold it back; flush forces it out.
        if (count == 0) {
            while (ogg_stream_flush(&e.stream, &page)) {
                Append(out, page);
            }
            break;
        }
    }
    return out;
}

} // namespace Tools
