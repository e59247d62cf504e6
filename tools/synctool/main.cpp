// synctool: moves sync tracks between the show's sync file and GNU Rocket's
// project file, so that an author can edit them in a Rocket editor.
//
//   synctool to-rocket SYNC.xml OUT.rocket
//   synctool from-rocket IN.rocket OUT.xml [--bpm N]
//
// Rocket's file has no tempo: from-rocket takes it from --bpm (128 unless
// given) and the rows a beat from the file. Curves, which Rocket does not
// have, go to it as smooth, and the tool says how many.

#include "torvu/sync/SyncTracks.h"
#include "halvex/utils/BuildFromTinyXml.h"
#include "halvex/utils/Element.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "tools/args/Arguments.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: synctool to-rocket SYNC.xml OUT.rocket\n"
                         "       synctool from-rocket IN.rocket OUT.xml [--bpm N]\n");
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
    float bpm = 128;
    for (int i = 4; i < argc; ++i) {
        if (command == "from-rocket" && std::strcmp(argv[i], "--bpm") == 0 && i + 1 < argc &&
            Tools::ParseFinite(argv[i + 1], &bpm) && bpm > 0 && bpm <= 1000) {
            ++i;
        } else {
            return Usage();
        }
    }
    if (command != "to-rocket" && command != "from-rocket") {
        return Usage();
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
            text = tracks.WriteRocket(&curves);
            if (curves) {
                std::fprintf(stderr, "synctool: %d curve keys go to Rocket as smooth\n", curves);
            }
        } else {
            tracks.SetGrid(bpm, tracks.GetRowsPerBeat());
            tracks.ReadRocket(root.Get());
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
