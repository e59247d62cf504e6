// TrueType fonts: rasterised into their atlas, then a text laid out and drawn.

#include "tests/fuzz/FuzzTarget.h"
#include "halvex/assets/Font.h"

// Stores the input as a.ttf in a fresh environment, loads it as a font, then measures and draws
// one text; an error at any step ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.ttf"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] {
        Halvex::Utils::Assets::Font* font = environment.proxy.LoadFont("a.ttf:20", nullptr);
        Halvex::Utils::Vector2t<float> extent;
        // Holds a byte beyond ASCII and a line break.
        const Halvex::Utils::String text = "Parvo \xe4 fuzz\nthe quick brown fox jumps over the lazy dog";
        font->MeasureText(extent, text, 0, 0, 120, 80, true);
        font->Begin();
        font->DrawText(extent, text, 10, 30);
        font->DrawText(extent, text, 0, 0, 120, 80, true);
        font->End();
    });
    return 0;
}
