// synctool: moves sync tracks between the show's sync file and GNU Rocket's
// project file, so that an author can edit them in a Rocket editor.
//
//   synctool to-rocket SYNC.xml OUT.rocket [--rows N]
//   synctool from-rocket IN.rocket OUT.xml [--bpm N] [--rows-per-beat N]
//
// to-rocket writes the editor's own layout, N rows long (a bar past the last
// key unless given). Rocket's editor keeps no grid in its file: from-rocket
// takes the tempo and the rows a beat from the options, else from the file
// when it has them, else from the sync file OUT.xml it replaces, and refuses
// to guess. Curves, which Rocket does not have, go to it as smooth, and the
// tool says how many. The track order and bookmarks go both ways.

#include "torvu/sync/SyncTracks.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/Element.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "tools/args/Arguments.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: synctool to-rocket SYNC.xml OUT.rocket [--rows N]\n"
                         "       synctool from-rocket IN.rocket OUT.xml [--bpm N] [--rows-per-beat N]\n");
    return 2;
}

// The document's root as the engine's element tree; null, having said why, when it does not parse.
Halvex::Utils::Xml::Element* Load(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "synctool: cannot read %s\n", path);
        return nullptr;
    }
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.resize(text.size() + Halvex::Utils::Xml::tinyXmlTerminator, 0);
    if (Halvex::Utils::Xml::XmlNestsDeeperThan(text.data(), text.size(), Halvex::Utils::Xml::maxXmlDepth)) {
        std::fprintf(stderr, "synctool: %s nests deeper than %d levels\n", path, Halvex::Utils::Xml::maxXmlDepth);
        return nullptr;
    }
    TiXmlDocument document;
    document.Parse(text.data());
    if (document.Error() || !document.RootElement()) {
        std::fprintf(stderr, "synctool: %s: %s\n", path, document.Error() ? document.ErrorDesc() : "no root element");
        return nullptr;
    }
    auto* root = new Halvex::Utils::Xml::Element(nullptr);
    Halvex::Utils::Xml::BuildFromTinyXml(document.RootElement(), root);
    return root;
}

// Written beside the target and renamed over it: no half file on failure.
bool Save(const char* path, const std::string& text)
{
    const std::string temporary = std::string(path) + ".part";
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    out.close();
    if (!out || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "synctool: cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command != "to-rocket" && command != "from-rocket") {
        return Usage();
    }
    float bpm = 0;
    int rowsPerBeat = 0, rows = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            return Usage();
        }
        if (command == "from-rocket" && option == "--bpm" && Tools::ParseFinite(value, &bpm) && bpm > 0 &&
            bpm <= 1000) {
            ++i;
        } else if (command == "from-rocket" && option == "--rows-per-beat" &&
                   Tools::ParseInt(value, 1, Torvu::SyncTracks::maxRowsPerBeat, &rowsPerBeat)) {
            ++i;
        } else if (command == "to-rocket" && option == "--rows" &&
                   Tools::ParseInt(value, 1, Torvu::SyncTracks::maxRow + 1, &rows)) {
            ++i;
        } else {
            return Usage();
        }
    }
    const Halvex::Ref<Halvex::Utils::Xml::Element> root(Load(argv[2]));
    if (!root) {
        return 1;
    }
    Torvu::SyncTracks tracks;
    std::string text;
    try {
        if (command == "to-rocket") {
            tracks.Read(root.Get());
            int curves = 0;
            text = tracks.WriteRocket(&curves, rows);
            if (curves) {
                std::fprintf(stderr, "synctool: %d curve keys go to Rocket as smooth\n", curves);
            }
        } else {
            Torvu::SyncTracks::RocketGrid grid;
            tracks.ReadRocket(root.Get(), &grid);
            // What the options do not say, the project may; what neither says,
            // the sync file being replaced.
            double tempo = bpm > 0 ? bpm : grid.beatsPerMinute;
            int perBeat = rowsPerBeat > 0 ? rowsPerBeat : grid.rowsPerBeat;
            if ((tempo <= 0 || perBeat <= 0) && access(argv[3], F_OK) == 0) {
                const Halvex::Ref<Halvex::Utils::Xml::Element> old(Load(argv[3]));
                if (!old) {
                    return 1;
                }
                Torvu::SyncTracks replaced;
                try {
                    replaced.Read(old.Get());
                } catch (const Halvex::Exception& e) {
                    std::fprintf(stderr, "synctool: %s: %s\n", argv[3], e.GetMessage());
                    return 1;
                }
                tempo = tempo > 0 ? tempo : replaced.GetBeatsPerMinute();
                perBeat = perBeat > 0 ? perBeat : replaced.GetRowsPerBeat();
            }
            if (tempo <= 0 || perBeat <= 0) {
                std::fprintf(stderr,
                             "synctool: %s does not say its %s, and there is no %s to take it from: give %s\n",
                             argv[2], tempo <= 0 && perBeat <= 0 ? "tempo or rows a beat" : tempo <= 0 ? "tempo" : "rows a beat",
                             argv[3],
                             tempo <= 0 && perBeat <= 0 ? "--bpm and --rows-per-beat" : tempo <= 0 ? "--bpm" : "--rows-per-beat");
                return 1;
            }
            tracks.SetGrid(tempo, perBeat);
            text = tracks.Write();
        }
    } catch (const Halvex::Exception& e) {
        std::fprintf(stderr, "synctool: %s: %s\n", argv[2], e.GetMessage());
        return 1;
    }
    if (!Save(argv[3], text)) {
        return 1;
    }
    std::fprintf(stderr, "synctool: %zu tracks written to %s\n", tracks.GetTracks().size(), argv[3]);
    return 0;
}
