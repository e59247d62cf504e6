// glslpack: translates the shaders of the archive's source folder to one GLSL
// target and writes their pack (GLSLTranslations), which the build puts in
// the data archive: every .cg file's vsMain and psMain, and for a file the
// variants list names, each of its variants instead of the file alone.
//
// The variants list has a line a variant: the file, then the defines put in
// front of it, in their order, NAME or NAME=VALUE ("#define NAME VALUE").
// '#' starts a comment.

#include "halvex/graphics/glsl/GLSLTranslations.h"
#include "halvex/graphics/glslang/GLSLTranslator.h"
#include "halvex/utils/Exception.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Halvex::Graphics;
namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "glslpack: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void Usage(const char* problem)
{
    std::fprintf(stderr,
                 "glslpack: %s\n"
                 "usage: glslpack --target glsl120|essl300 --archive DIR --variants FILE OUT.pack\n",
                 problem);
    std::exit(2);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot read " + path.string());
    }
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Variant {
    std::string file, defines;
    int line;
};

bool IsDefineName(const std::string& s)
{
    return !s.empty() && !std::isdigit((unsigned char)s[0]) &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum((unsigned char)c) || c == '_'; });
}

std::vector<Variant> ReadVariants(const fs::path& path)
{
    std::vector<Variant> variants;
    std::istringstream lines(ReadFile(path));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Variant v;
        v.line = number;
        if (!(words >> v.file)) {
            continue;
        }
        for (std::string word; words >> word;) {
            const size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            if (!IsDefineName(name) || (equals != std::string::npos && equals + 1 == word.size())) {
                Fail(path.string() + ":" + std::to_string(number) + ": \"" + word + "\" is not NAME or NAME=VALUE");
            }
            v.defines += "#define " + name + (equals == std::string::npos ? "" : " " + word.substr(equals + 1)) + "\n";
        }
        variants.push_back(v);
    }
    return variants;
}

void Translate(GLSLTranslations& pack, const std::string& source, const std::string& name, GLSLTarget target)
{
    for (ShaderType stage : {ShaderTypeVertex, ShaderTypePixel}) {
        const std::string entry = stage == ShaderTypeVertex ? "vsMain" : "psMain";
        try {
            pack.Add(GLSLTranslations::Key(source, entry, stage), TranslateToGLSL(source, name, entry, stage, target));
        } catch (const Halvex::Exception& e) {
            Fail(e.GetMessage());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string targetName, archive, variantsFile, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--target" || a == "--archive" || a == "--variants") {
            if (i + 1 >= argc) {
                Usage(("missing value for " + a).c_str());
            }
            (a == "--target" ? targetName : a == "--archive" ? archive : variantsFile) = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            Usage(("unknown option " + a).c_str());
        } else if (output.empty()) {
            output = a;
        } else {
            Usage("one output");
        }
    }
    if (targetName != "glsl120" && targetName != "essl300") {
        Usage("the target is glsl120 or essl300");
    }
    if (archive.empty() || variantsFile.empty() || output.empty()) {
        Usage("--archive, --variants and the output are needed");
    }
    const GLSLTarget target = targetName == "glsl120" ? GLSLTarget120 : GLSLTargetEssl300;
    const std::vector<Variant> variants = ReadVariants(variantsFile);

    // Every shader file, by its name in the archive; a file with variants is
    // translated as each of them.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(archive)) {
        if (entry.is_regular_file() && entry.path().extension() == ".cg") {
            files[fs::relative(entry.path(), archive).generic_string()] = ReadFile(entry.path());
        }
    }
    std::set<std::string> varied;
    GLSLTranslations pack(target);
    for (const Variant& v : variants) {
        auto file = files.find(v.file);
        if (file == files.end()) {
            Fail(variantsFile + ":" + std::to_string(v.line) + ": no shader " + v.file + " in " + archive);
        }
        varied.insert(v.file);
        Translate(pack, v.defines + file->second, v.file + " (" + variantsFile + ":" + std::to_string(v.line) + ")",
                  target);
    }
    for (const auto& file : files) {
        if (!varied.count(file.first)) {
            Translate(pack, file.second, file.first, target);
        }
    }

    // Whole or not at all: a failed build leaves no pack that looks made.
    const std::string bytes = pack.Write();
    const std::string partial = output + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            Fail("cannot write " + partial);
        }
    }
    std::error_code error;
    fs::rename(partial, output, error);
    if (error) {
        Fail("cannot write " + output + ": " + error.message());
    }
    std::printf("glslpack: %zu stages for %s in %s\n", pack.Count(), targetName.c_str(), output.c_str());
    return 0;
}
