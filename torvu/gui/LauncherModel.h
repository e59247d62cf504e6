#pragma once

#include "halvex/utils/Array.h"
#include "halvex/utils/String.h"
#include "halvex/utils/Vector2t.h"

#include <vector>

namespace Torvu {

// The launcher dialog's logic, apart from any toolkit: the lists it offers,
// what it preselects, and the settings a confirmed choice gives.
class LauncherModel {
public:
    struct Choice {
        int backendIndex = 1;       // 0 "Direct3D 9", 1 "OpenGL 2"
        int resolutionIndex = 0;
        int aspectIndex = 0;
        int antialiasingIndex = 2;  // "4x FSAA"
        bool fullscreen = true;
        bool verticalSync = true;
        bool mute = false;
    };
    struct Settings {
        int width = 0;
        int height = 0;
        float aspect = 0;
        bool muted = false;
        int options = 0;
        int multisampleCount = 0;
        int backend = 0;
    };

    static const char* const backendNames[2];
    static const char* const antialiasingNames[5];

    // Builds the lists from the display modes (in the display's order) and the screen size.
    void Build(const Halvex::Utils::Array<Halvex::Utils::Vector2t<int>>& modes, int screenWidth, int screenHeight);

    const Halvex::Utils::Array<Halvex::Utils::Vector2t<int>>& GetResolutions() const { return resolutions; }
    const Halvex::Utils::Array<Halvex::Utils::Vector2t<int>>& GetAspects() const { return aspects; }
    // "%dx%d" and "%d:%d".
    Halvex::Utils::String ResolutionText(int index) const;
    Halvex::Utils::String AspectText(int index) const;

    // The texts of the four lists, in the dialog's order: backends,
    // resolutions, aspect ratios, antialiasing.
    enum List { Backends, Resolutions, Aspects, Antialiasing };
    std::vector<Halvex::Utils::String> Texts(List list) const;

    // What the dialog shows first.
    Choice Preselection() const { return preselection; }
    // What a confirmed choice gives.
    Settings Confirm(const Choice& choice) const;

private:
    Halvex::Utils::Array<Halvex::Utils::Vector2t<int>> resolutions;
    Halvex::Utils::Array<Halvex::Utils::Vector2t<int>> aspects;
    Choice preselection;
};

} // namespace Torvu
