#pragma once

#include "torvu/sync/SyncEditor.h"

#include <string>
#include <vector>

namespace Halvex {
namespace Graphics {
class Device;
class Program;
} // namespace Graphics
namespace Utils {
namespace Assets {
class Font;
}
} // namespace Utils
} // namespace Halvex

namespace App {

// The sync editor's panel, drawn over the show with the engine's font and
// fills: the tracks as columns, rows scrolling with the music around the
// cursor's row, beats and bars, bookmarks, the loop and the selection, the
// soundtrack's loudness and spectrum beside the rows, and each key's
// interpolation running down to the next key. Made by the authors' player
// with the device; drawing allocates only the texts it shows.
class SyncPanel {
public:
    // Summarises the soundtrack (Ogg Vorbis bytes) per row of the grid:
    // its loudest sample and the strength of eight bands of its spectrum.
    void Summarise(const char* ogg, long long size, const Torvu::SyncTracks& grid);

    void Draw(Halvex::Graphics::Device& device, const Torvu::SyncEditor& editor, int width, int height);
    // A rebuilt show has a proxy of its own: the font and program are loaded again.
    void Forget()
    {
        font = nullptr;
        program = nullptr;
    }

    static constexpr int spectrumBands = 8;
    // The status line and, under it, a line for the player's own.
    static constexpr float footerHeight = 52;
    // Where the player's line goes: its left and baseline.
    static constexpr float footerLineX = 12;
    static float FooterLineY(int height) { return float(height) - 8; }

private:
    void Fill(float r, float g, float b, float a, float x, float top, float w, float h);
    void Text(const std::string& text, float x, float top, float r, float g, float b);

    std::vector<float> peaks;                 // a row each, 0 to 1
    std::vector<float> spectrum;              // spectrumBands a row, 0 to 1
    double summarisedRowsPerSecond = 0;
    Halvex::Utils::Assets::Font* font = nullptr;
    Halvex::Graphics::Program* program = nullptr;
    int width = 0, height = 0;
};

} // namespace App
