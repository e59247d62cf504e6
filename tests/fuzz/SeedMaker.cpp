// Writes the hand-made fuzzing seeds in the formats only our own writers
// make: RAR 2.0 archives (plain, encrypted, behind the marker, solid), HGM
// meshes and HSG scenes. scripts/fuzz.sh --seed runs it and merges what it
// writes into the corpora.
//
//   fuzz_seeds FOLDER    writes FOLDER/rar, FOLDER/hgm, FOLDER/hsg

#include "tests/support/SampleScene.h"
#include "tools/archive/RarWriter.h"
#include "tools/hgm/Shapes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<unsigned char> Bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];

    Tools::RarWriter archive;
    archive.Add("plain.txt", Bytes("a plain entry\n"));
    archive.Add("Shaders/a.cg", Bytes("uniform float4 Color;\n"));
    archive.Add("demo.xml", Bytes("<demo><mainloop/></demo>"));
    Write(out / "rar/plain.rar", archive.Build({}));
    Write(out / "rar/marker.rar", archive.Build({"", true, false}));
    Write(out / "rar/solid.rar", archive.Build({"", false, true}));
    Tools::RarWriter secret;
    secret.Add("secret.txt", Bytes("an entry under the password\n"));
    Write(out / "rar/encrypted.rar", secret.Build({"fuzz", false, false}));

    Write(out / "hgm/triangle.hgm", Testing::TriangleHgm());
    Write(out / "hgm/sphere.hgm", Tools::Sphere(1, 4, 3).Build());
    Tools::HgmWriter old(100);
    old.AddFloatStream("POSITION", 3, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    old.AddFloatStream("TEXCOORD", 2, {0, 0, 1, 0, 0, 1, 1, 1});
    old.SetIndices({0, 1, 2, 2, 1, 3}, false);
    Write(out / "hgm/quad100.hgm", old.Build());

    Write(out / "hsg/everything.hsg", Tools::WriteHsg(Testing::Everything()));
    Write(out / "hsg/everything101.hsg", Tools::WriteHsg(Testing::Everything(101)));
    return 0;
}
