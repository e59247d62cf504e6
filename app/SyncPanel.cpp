// The sync editor's panel: the soundtrack's summary per row, then the drawing
// (background, rows, the sound beside them, the tracks' cells, the status).

#include "SyncPanel.h"

#include "Overlay2D.h"

#include "torvu/render/Blitter.h"
#include "torvu/services/Services.h"
#include "halvex/assets/Font.h"
#include "halvex/assets/Proxy.h"
#include "halvex/graphics/Device.h"
#include "halvex/sound/OggDecoder.h"
#include "halvex/sound/Spectrum.h"
#include "halvex/render/State.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace App {

using Torvu::SyncEditor;
using Torvu::SyncInterpolation;
using Torvu::SyncKey;
using Torvu::SyncTrack;

namespace {

// All sizes are in pixels. From the left the panel holds the row numbers, the loudness bars, the
// spectrum and then the track columns, so Draw finds the first column by adding the three widths
// to the left margin.
const float rowHeight = 18;
const float top = 30;         // below the header line
const float baseline = 14;    // text is placed by its baseline, this far below a row's top
const float numbersWidth = 74;
const float footerHeight = SyncPanel::footerHeight;
const float waveWidth = 46;
const float spectrumWidth = 48;
const float columnWidth = 104;

// A short name a mode, shown beside each key's value.
const char* const interpolationLabels[Torvu::syncInterpolationCount] = {"stp", "lin", "smo", "rmp", "crv"};

// A colour a mode, for the line that runs from a key down to the next.
const float interpolationColours[Torvu::syncInterpolationCount][3] = {
    {0.45f, 0.45f, 0.45f},  // step: holds
    {0.35f, 0.85f, 0.35f},  // linear
    {0.30f, 0.80f, 0.95f},  // smooth
    {0.95f, 0.60f, 0.25f},  // ramp
    {0.90f, 0.40f, 0.90f},  // catmullrom
};

} // namespace

// ---------------------------------------------------------------- summary

void SyncPanel::Summarise(const char* ogg, long long size, const Torvu::SyncTracks& grid)
{
    // Emptied before the decoder opens, so a soundtrack that can't be read leaves no rows of
    // sound; Draw tests the size of peaks and leaves that part blank.
    peaks.clear();
    spectrum.clear();
    // One second into the show gives the rows per second. The summary is indexed by row at this
    // rate, so a grid with another rate needs a new call.
    summarisedRowsPerSecond = grid.RowAt(1.0);
    Halvex::Sound::OggDecoder decoder;
    if (!decoder.Open(ogg, size)) {
        return;
    }
    // At 8 rows a second a row spans 5512.5 frames. It stays a fraction, so rounding doesn't build
    // up and shift later rows against the sound.
    const double framesPerRow = 44100.0 / summarisedRowsPerSecond;
    // The extra one holds the last, partly filled row: 12000 frames at 5512.5 a row give 2 + 1 = 3
    // rows.
    const long long rows = (long long)(double(decoder.Frames()) / framesPerRow) + 1;
    peaks.assign(size_t(rows), 0.0f);
    spectrum.assign(size_t(rows) * spectrumBands, 0.0f);
    Halvex::Sound::Spectrum fft;
    // The chunk holds interleaved left and right samples, hence two floats a frame; mono holds one
    // spectrum window.
    std::vector<float> chunk(2 * 4096), mono(Halvex::Sound::Spectrum::frames), bands(Halvex::Sound::Spectrum::bands);
    long long frame = 0;
    long long row = 0;
    // The window may run across several chunks, so this count lives outside the read loop.
    int collected = 0;  // samples of this row's spectrum window so far
    for (;;) {
        const int got = decoder.Read(chunk.data(), 4096);
        if (got <= 0) {
            break;
        }
        for (int i = 0; i < got; ++i, ++frame) {
            // Worked out afresh from the running frame number, which carries on from chunk to
            // chunk.
            const long long r = (long long)(double(frame) / framesPerRow);
            // A new row starts its window again and drops an unfinished one. A row with fewer
            // frames than the window therefore keeps its bands at zero.
            if (r != row) {
                row = r;
                collected = 0;
            }
            // Guards the arrays should the decoder deliver more frames than it announced.
            if (row >= rows) {
                break;
            }
            const float l = chunk[size_t(2 * i)], rgt = chunk[size_t(2 * i) + 1];
            // The louder channel counts, over the whole row, while the spectrum below takes the
            // average of both channels.
            peaks[size_t(row)] = std::max(peaks[size_t(row)], std::max(std::fabs(l), std::fabs(rgt)));
            // The spectrum of the first samples of each row.
            if (collected < Halvex::Sound::Spectrum::frames) {
                mono[size_t(collected++)] = 0.5f * (l + rgt);
                // True once a row, since collected then stays at the window's size until the row
                // changes.
                if (collected == Halvex::Sound::Spectrum::frames) {
                    fft.Compute(mono.data(), bands.data());
                    // Eight bands an octave apart from the top down, in decibels from -60.
                    for (int b = 0; b < spectrumBands; ++b) {
                        // Each band covers twice the bins of the one before: band 0 takes bin 1
                        // alone, band 3 bins 8 to 15, band 7 bins 128 to 255. Bin 0 is left out.
                        const int from = b == 0 ? 1 : 1 << b, to = 2 << b;
                        float energy = 0;
                        for (int k = from; k < to && k < Halvex::Sound::Spectrum::bands; ++k) {
                            energy = std::max(energy, bands[size_t(k)]);
                        }
                        // The floor keeps silence from reaching the logarithm as zero. An energy
                        // of 0.1 is -20 dB and is stored as 40/60, about 0.67; anything at or
                        // below -60 dB becomes 0.
                        const float db = 20 * std::log10(std::max(energy, 1e-6f));
                        spectrum[size_t(row) * spectrumBands + size_t(b)] = std::min(1.0f, std::max(0.0f, (db + 60) / 60));
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- drawing

void SyncPanel::Fill(float r, float g, float b, float a, float x, float y, float w, float h)
{
    // Fills count from the bottom, the text from the top.
    Torvu::Services::Current()->GetBlitter()->FillPositioned(r, g, b, a, x, float(height) - y - h, w, h, float(width),
                                                             float(height));
}

// Places text by its baseline, counted from the top. Draw calls it only between the font's Begin
// and End, after the program has its parameters.
void SyncPanel::Text(const std::string& text, float x, float y, float r, float g, float b)
{
    font->SetColor(r, g, b, 1);
    Halvex::Utils::Vector2t<float> end;
    font->DrawText(end, text.c_str(), x, y);
}

// Draws in two passes, first all the fills and then all the text, so no band covers a number. Both
// passes use the same first row and column, which keeps cells and text together.
void SyncPanel::Draw(Halvex::Graphics::Device& device, const SyncEditor& editor, int w, int h)
{
    // Set before the first Fill, which needs the height to turn its y round.
    width = w, height = h;
    BeginOverlay2D(device, w, h, "Fonts/calibri.ttf:18", font, program);

    const Torvu::SyncTracks& tracks = *editor.GetTracks();
    const int rowsPerBeat = tracks.GetRowsPerBeat(), rowsPerBar = editor.RowsPerBar();
    // A width of 1280 leaves 1096 pixels for tracks, so 10 whole columns; a very narrow window
    // still gets one.
    const int visibleColumns = std::max(1, int((float(w) - 16 - numbersWidth - waveWidth - spectrumWidth) / columnWidth));
    // Scrolls only as far as the cursor needs: with 10 columns visible and the cursor in column
    // 12, columns 3 to 12 are shown.
    const int firstColumn = std::max(0, editor.GetColumn() - visibleColumns + 1);
    const int shownColumns = std::min(visibleColumns, editor.GetColumnCount() - firstColumn);
    // With no tracks the panel keeps the width of one column.
    const float panelWidth = numbersWidth + waveWidth + spectrumWidth + columnWidth * float(std::max(shownColumns, 1));
    // Below the rows: the status line, and under it a line kept free for
    // the player's head-up line, so the two never meet however narrow.
    const int visibleRows = std::max(1, int((float(h) - top - footerHeight) / rowHeight));
    // Keeps the cursor's row in the middle. Near the start this is negative, and both row loops
    // skip the rows before 0.
    const int firstRow = editor.GetRow() - visibleRows / 2;
    const float x0 = 8, columnsX = x0 + numbersWidth + waveWidth + spectrumWidth;
    int selRow0, selRow1, selColumn0, selColumn1;
    editor.GetSelection(&selRow0, &selRow1, &selColumn0, &selColumn1);

    // The panel, and a band for each row worth marking.
    Fill(0.02f, 0.03f, 0.05f, 0.82f, 0, 0, panelWidth + 16, float(h));
    for (int i = 0; i < visibleRows; ++i) {
        const int row = firstRow + i;
        if (row < 0) {
            continue;
        }
        const float y = top + float(i) * rowHeight;
        // A bar's first row is also a beat, so the bar is tested first. The loop, selection and
        // bookmark fills then lie over the band in that order.
        if (row % rowsPerBar == 0) {
            Fill(0.22f, 0.24f, 0.30f, 0.6f, x0, y, panelWidth, rowHeight);
        } else if (row % rowsPerBeat == 0) {
            Fill(0.12f, 0.13f, 0.17f, 0.6f, x0, y, panelWidth, rowHeight);
        }
        if (editor.IsLooping() && row >= editor.GetLoopFrom() && row <= editor.GetLoopTo()) {
            Fill(0.30f, 0.22f, 0.05f, 0.35f, x0, y, panelWidth, rowHeight);
        }
        if (editor.HasSelection() && row >= selRow0 && row <= selRow1) {
            // Clips the selection to the columns on screen; c1 falls below c0 when it lies wholly
            // outside them.
            const int c0 = std::max(selColumn0, firstColumn), c1 = std::min(selColumn1, firstColumn + shownColumns - 1);
            if (c1 >= c0) {
                Fill(0.15f, 0.30f, 0.65f, 0.45f, columnsX + float(c0 - firstColumn) * columnWidth, y,
                     float(c1 - c0 + 1) * columnWidth, rowHeight);
            }
        }
        if (editor.GetBookmarks().count(row)) {
            Fill(0.95f, 0.35f, 0.35f, 0.9f, x0, y + 2, 4, rowHeight - 4);
        }
        // The soundtrack: the row's loudest sample as a bar, and its spectrum.
        if (size_t(row) < peaks.size()) {
            const float peak = peaks[size_t(row)];
            // The bar is centred in its strip: a peak of 0.5 is 21 pixels wide and starts 10.5 in.
            // Silence still shows one pixel.
            Fill(0.40f, 0.75f, 0.55f, 0.8f, x0 + numbersWidth + (waveWidth - 4) * (1 - peak) * 0.5f, y + 3,
                 std::max(1.0f, (waveWidth - 4) * peak), rowHeight - 6);
            const float cell = spectrumWidth / spectrumBands;
            for (int b = 0; b < spectrumBands; ++b) {
                const float s = spectrum[size_t(row) * spectrumBands + size_t(b)];
                // Runs from a faint blue at 0 to a nearly opaque orange at 1.
                Fill(0.9f * s, 0.55f * s * s, 1.0f - s, 0.25f + 0.7f * s, x0 + numbersWidth + waveWidth + float(b) * cell,
                     y + 2, cell - 1, rowHeight - 4);
            }
        }
    }
    // The cursor's row and cell.
    const float cursorY = top + float(editor.GetRow() - firstRow) * rowHeight;
    Fill(0.9f, 0.9f, 0.9f, 0.16f, x0, cursorY, panelWidth, rowHeight);
    if (editor.GetColumn() >= firstColumn) {
        Fill(0.95f, 0.85f, 0.3f, 0.35f, columnsX + float(editor.GetColumn() - firstColumn) * columnWidth, cursorY,
             columnWidth, rowHeight);
    }
    // Interpolation: a line from each key down to the next, in its mode's colour.
    for (int c = 0; c < shownColumns; ++c) {
        const SyncTrack* track = editor.GetColumnTrack(firstColumn + c);
        if (!track) {
            continue;
        }
        const std::vector<SyncKey>& keys = track->GetKeys();
        for (size_t k = 0; k + 1 < keys.size(); ++k) {
            // Starts below the key's own row and ends above the next key's: keys at rows 8 and 16
            // give a line over rows 9 to 15. Neighbouring keys, and pairs off screen, leave
            // nothing to draw.
            const int from = std::max(keys[k].row + 1, firstRow), to = std::min(keys[k + 1].row, firstRow + visibleRows);
            if (from >= to || keys[k].interpolation == SyncInterpolation::Step) {
                continue;
            }
            const float* colour = interpolationColours[int(keys[k].interpolation)];
            Fill(colour[0], colour[1], colour[2], 0.8f, columnsX + float(c) * columnWidth + 6,
                 top + float(from - firstRow) * rowHeight, 2, float(to - from) * rowHeight);
        }
    }

    device.SetProgram(program);
    const float resolution[2] = {float(w), float(h)};
    program->GetParameter("Resolution")->SetFloat2(1, resolution);
    program->GetParameter("Tex")->SetSampler(font->GetTexture());
    font->Begin();
    char text[96];
    for (int c = 0; c < shownColumns; ++c) {
        // A long name loses its section ("theme1:") first: the names of one
        // section differ after it. The status line has the whole name.
        std::string name = editor.GetColumnName(firstColumn + c);
        // The last colon counts. "theme1:cameraHeight" becomes "cameraHeight", still over 11
        // characters, and so "cameraHeig~".
        const size_t colon = name.rfind(':');
        if (name.size() > 11 && colon != std::string::npos) {
            name = name.substr(colon + 1);
        }
        if (name.size() > 11) {
            name = name.substr(0, 10) + "~";
        }
        Text(name, columnsX + float(c) * columnWidth + 4, 20, 0.85f, 0.9f, 1.0f);
    }
    Text("row", x0 + 4, 20, 0.6f, 0.6f, 0.6f);
    Text("sound", x0 + numbersWidth + 2, 20, 0.6f, 0.6f, 0.6f);
    for (int i = 0; i < visibleRows; ++i) {
        const int row = firstRow + i;
        if (row < 0) {
            continue;
        }
        const float y = top + float(i) * rowHeight + baseline;
        const bool bar = row % rowsPerBar == 0;
        if (bar) {
            // Bars are numbered from 1. With 16 rows a bar, row 32 shows bar 3; a one-digit bar
            // number makes the text seven characters wide, like the plain rows.
            std::snprintf(text, sizeof text, "%d %5d", row / rowsPerBar + 1, row);
        } else {
            std::snprintf(text, sizeof text, "%7d", row);
        }
        Text(text, x0 + 6, y, bar ? 1.0f : 0.55f, bar ? 0.9f : 0.55f, bar ? 0.6f : 0.6f);
        for (int c = 0; c < shownColumns; ++c) {
            const SyncTrack* track = editor.GetColumnTrack(firstColumn + c);
            const SyncKey* key = track ? track->KeyAt(row) : nullptr;
            const float x = columnsX + float(c) * columnWidth + 12;
            // What is being typed takes the place of the key's value in the cursor's cell until
            // the editor's typing is empty again.
            if (row == editor.GetRow() && firstColumn + c == editor.GetColumn() && !editor.GetTyping().empty()) {
                Text(editor.GetTyping() + "_", x, y, 1.0f, 0.95f, 0.5f);
            } else if (key) {
                const float* colour = interpolationColours[int(key->interpolation)];
                std::snprintf(text, sizeof text, "%8.3f %s", double(key->value),
                              interpolationLabels[int(key->interpolation)]);
                // Mixes the mode's colour half with white, so the text reads more easily than the
                // line in the same colour.
                Text(text, x, y, 0.5f + 0.5f * colour[0], 0.5f + 0.5f * colour[1], 0.5f + 0.5f * colour[2]);
            } else if (row % rowsPerBeat == 0) {
                Text("      ---", x, y, 0.3f, 0.3f, 0.35f);
            }
        }
    }
    // The status line: where the cursor is, what is typed, what was done.
    const SyncTrack* current = editor.GetColumnTrack(editor.GetColumn());
    // With 16 rows a bar and 4 a beat, row 37 is bar 3, beat 2: 37 % 16 is 5, and 5 / 4 + 1 is 2.
    std::snprintf(text, sizeof text, "row %d  bar %d beat %d  %s%s", editor.GetRow(), editor.GetRow() / rowsPerBar + 1,
                  editor.GetRow() % rowsPerBar / rowsPerBeat + 1, editor.IsDirty() ? "unsaved  " : "",
                  editor.IsLooping() ? "loop  " : "");
    // Copied out because the buffer is used again for the track's value. The editor's own message
    // is appended to the string and so isn't cut to the buffer's size.
    std::string status = text;
    if (current) {
        // The value at the cursor's row, shown even where the row has no key.
        std::snprintf(text, sizeof text, "%s = %.4f  ", current->GetName().c_str(),
                      double(current->ValueAt(editor.GetRow())));
        status += text;
    }
    status += editor.GetStatus();
    Text(status, x0 + 4, float(h) - footerHeight + 18, 0.9f, 0.9f, 0.9f);
    font->End();
    Torvu::Services::Current()->GetState()->SetDefaults();
}

} // namespace App
