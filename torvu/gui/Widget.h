#pragma once

#include "halvex/assets/Font.h"
#include "halvex/graphics/Program.h"
#include "halvex/render/GeoStream.h"

namespace Torvu {
namespace GUI {

// Base of the engine's small GUI. All widgets share one set of resources -
// three fonts, the flat 2D program and a six-vertex stream - loaded through
// the application's proxy with the first widget and released with the last.
class Widget {
public:
    Widget();
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // The per-frame update.
    virtual void Update() = 0;

    struct Resources {
        Halvex::Utils::Assets::Font* normal = nullptr;   // "Fonts/calibri.ttf:20"
        Halvex::Utils::Assets::Font* bold = nullptr;     // "Fonts/calibrib.ttf:20"
        Halvex::Utils::Assets::Font* small = nullptr;    // "Fonts/calibri.ttf:18"
        Halvex::Graphics::Program* program = nullptr;    // "Shaders/ColorTex2D.cg"
        Halvex::Graphics::Parameter* resolution = nullptr;
        Halvex::Graphics::Parameter* texture = nullptr;
        Halvex::Utils::GeoStream* quad = nullptr;        // two triangles
    };
    // Valid while any widget lives.
    static const Resources& GetResources() { return resources; }
    static int GetCount() { return count; }

private:
    static Resources resources;
    static int count;
};

} // namespace GUI
} // namespace Torvu
