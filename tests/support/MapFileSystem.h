#pragma once

// An in-memory file system for tests: names map to bytes, an unknown name
// gives an empty stream (as the data archive does), and it counts the
// streams that are still open.

#include "torvu/archive/MemoryFile.h"
#include "halvex/utils/FileSystem.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace Testing {

class MapFileSystem : public Halvex::Utils::FileSystem {
public:
    Halvex::Utils::InputStream* Open(Halvex::Utils::String name) override
    {
        ++opened;
        auto found = files.find(name.CStr());
        if (found == files.end()) {
            return new CountedStream(0, nullptr, &open);
        }
        char* bytes = new char[found->second.size() + 1];
        std::memcpy(bytes, found->second.data(), found->second.size());
        return new CountedStream((int)found->second.size(), bytes, &open);
    }

    std::map<std::string, std::string> files;
    int open = 0;    // streams handed out and not yet released
    int opened = 0;  // every Open

private:
    class CountedStream : public Torvu::MemoryFile {
    public:
        CountedStream(int size, char* data, int* open) : Torvu::MemoryFile(size, data), open(open) { ++*open; }
        ~CountedStream() override { --*open; }

    private:
        int* open;
    };
};

// Puts in what the engine's widgets load (the camera editor is one): the
// show's fonts, as Debian's Carlito, and a flat 2D shader.
inline void AddWidgetResources(MapFileSystem* files)
{
    static const std::string font = [] {
        std::string bytes;
        if (std::FILE* f = std::fopen("/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf", "rb")) {
            char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
                bytes.append(buffer, n);
            }
            std::fclose(f);
        }
        return bytes;
    }();
    files->files["Fonts/calibri.ttf"] = font;
    files->files["Fonts/calibrib.ttf"] = font;
    files->files["Shaders/ColorTex2D.cg"] = "uniform float2 Resolution;\nuniform sampler2D Tex;\n";
}

} // namespace Testing
