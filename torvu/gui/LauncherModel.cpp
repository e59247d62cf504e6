/*
 * Turns the display's modes into the lists a launcher dialog offers, and the viewer's picks back
 * into settings. Build must run first, since the texts, the preselection and Confirm all rely on
 * its lists. Picks travel as list indices, so the order of entries is part of the contract with
 * both dialogs. Saving the soundtrack is here too, as it needs no toolkit.
 */
#include "LauncherModel.h"

#include "LauncherDialog.h"
#include "halvex/utils/Exception.h"

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Torvu {

using Halvex::Utils::Array;
using Halvex::Utils::String;
using Halvex::Utils::Vector2t;

const char* const LauncherModel::backendNames[2] = {"Direct3D 9", "OpenGL 2"};
// Confirm doubles the index to get the sample count, so index 3, "6x FSAA", gives 6; a reordered
// or inserted entry would break that.
const char* const LauncherModel::antialiasingNames[5] = {"No FSAA", "2x FSAA", "4x FSAA", "6x FSAA", "8x FSAA"};

namespace {

const int aspectList[12][2] = {{4, 3},  {5, 4},   {16, 9}, {16, 10}, {2, 1},  {3, 2},
                               {3, 4},  {4, 5},   {9, 16}, {10, 16}, {1, 2},  {2, 3}};

} // namespace

void LauncherModel::Build(const Array<Vector2t<int>>& modes, int screenWidth, int screenHeight)
{
    resolutions.Reserve(0);
    aspects.Reserve(0);
    preselection = Choice();
    int screenIndex = 0;
    for (int i = 0; i < modes.Count(); ++i) {
        const Vector2t<int>& mode = modes[i];
        // Modes below 640 in width or 480 in height are not offered.
        if (mode.x <= 639 || mode.y <= 479) {
            continue;
        }
        // One entry per size, whatever refresh rates the display lists for it.
        int index = resolutions.IndexOf(mode);
        if (index < 0) {
            index = resolutions.Add(mode);
            // If no listed mode equals the screen's size, the first entry stays preselected.
            if (mode.x == screenWidth && mode.y == screenHeight) {
                screenIndex = index;
            }
        }
    }
    preselection.resolutionIndex = screenIndex;

    // A 1920 by 1080 screen gives 1.778 and preselects 16:9, index 2. With an unknown height the
    // ratio is 0, and the nearest entry is the smallest ratio, 1:2.
    const float screenAspect = screenHeight ? float(screenWidth) / float(screenHeight) : 0.0f;
    float best = 999.9f;
    for (int i = 0; i < 12; ++i) {
        aspects.Add(Vector2t<int>(aspectList[i][0], aspectList[i][1]));
        const float difference = std::fabs(float(aspectList[i][0]) / float(aspectList[i][1]) - screenAspect);
        if (difference < best) {
            best = difference;
            preselection.aspectIndex = i;
        }
    }
}

String LauncherModel::ResolutionText(int index) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%dx%d", resolutions[index].x, resolutions[index].y);
    return text;
}

String LauncherModel::AspectText(int index) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", aspects[index].x, aspects[index].y);
    return text;
}

std::vector<String> LauncherModel::Texts(List list) const
{
    std::vector<String> texts;
    switch (list) {
    case Backends: texts.assign(std::begin(backendNames), std::end(backendNames)); break;
    case Resolutions:
        for (int i = 0; i < resolutions.Count(); ++i) {
            texts.push_back(ResolutionText(i));
        }
        break;
    case Aspects:
        for (int i = 0; i < aspects.Count(); ++i) {
            texts.push_back(AspectText(i));
        }
        break;
    case Antialiasing: texts.assign(std::begin(antialiasingNames), std::end(antialiasingNames)); break;
    }
    return texts;
}

// An index outside the resolution list leaves width and height at 0. At 1280 by 1024, a windowed
// choice gives an aspect of 1.25 whatever ratio is picked, while fullscreen with 4:3 gives 1.333.
LauncherModel::Settings LauncherModel::Confirm(const Choice& choice) const
{
    Settings s;
    s.multisampleCount = choice.antialiasingIndex * 2;
    s.muted = choice.mute;
    if (choice.resolutionIndex >= 0 && choice.resolutionIndex < resolutions.Count()) {
        s.width = resolutions[choice.resolutionIndex].x;
        s.height = resolutions[choice.resolutionIndex].y;
    }
    // Windowed, the picture's aspect is the window's own.
    if (choice.fullscreen && choice.aspectIndex >= 0 && choice.aspectIndex < aspects.Count()) {
        s.aspect = float(aspects[choice.aspectIndex].x) / float(aspects[choice.aspectIndex].y);
    } else if (s.height > 0) {
        s.aspect = float(s.width) / float(s.height);
    }
    // Anything but index 1 means Direct3D 9, including -1 for no selection.
    s.backend = choice.backendIndex == 1 ? LauncherBackendOpenGL : LauncherBackendDirect3D9;
    // Fullscreen with vertical sync gives 3.
    s.options = (choice.fullscreen ? 1 : 0) + (choice.verticalSync ? 2 : 0);
    return s;
}

bool WriteSoundtrack(const LauncherRequest& request, const char* path)
{
    std::vector<char> bytes;
    Halvex::Utils::InputStream* stream = nullptr;
    try {
        stream = request.files->Open(request.soundtrack);
        // A negative size is treated as empty, as it would otherwise become a huge unsigned count.
        bytes.resize(size_t(std::max(0, stream->GetSize())));
        if (!bytes.empty()) {
            stream->Read(bytes.data(), 1, int(bytes.size()));
        }
        stream->Release();
    } catch (const Halvex::Exception&) {
        // Called from the toolkit's C callbacks: nothing may be thrown through them.
        if (stream) {
            // The pointer is still null when Open itself threw.
            stream->Release();
        }
        return false;
    }
    // A soundtrack the archive does not hold reads as nothing: no empty file for it.
    if (bytes.empty()) {
        return false;
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes the buffered bytes, so a full disk may show only here. fclose stands first
    // so that the file is closed even after a short write.
    return std::fclose(out) == 0 && written;
}

} // namespace Torvu
