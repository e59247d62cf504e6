// The pack of translations, in sections: the key, checking a stage, writing,
// reading.

#include "GLSLTranslations.h"

#include "halvex/utils/Ref.h"
#include "halvex/utils/UtilsException.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Halvex {
namespace Graphics {

namespace {

// Indexed by GLSLTarget, so the order must follow that enum. Write puts the name in the pack's
// header and Read matches it there, so a changed string makes packs already built unreadable.
const char* const targetNames[] = {
    "glsl120",  // GLSLTarget120
    "essl300",  // GLSLTargetEssl300
};

// Bounds a pack is held to: a stage's uniforms fit a WebGL 2 vertex stage,
// its samplers and inputs the units and attributes the device has.
const int maxBlockVectors = 4096;
const int maxSamplers = 16;
const int maxAttributes = 16;
const size_t maxTextBytes = 1 << 20;
// Also keeps written names well inside the 512 bytes Reader::Words takes for a line: a vertex
// input with two names of this length needs 10 + 128 + 1 + 128 = 267.
const size_t maxNameBytes = 128;

[[noreturn]] void Fail(const std::string& message) { throw Utils::UtilsException(message.c_str(), 0); }

// Accepts ASCII letters, digits and underscores, with no digit first. That rules out the spaces
// and line breaks that delimit words in the pack, and the "-" that stands for no block.
bool IsIdentifier(const std::string& s)
{
    if (s.empty() || s.size() > maxNameBytes || (s[0] >= '0' && s[0] <= '9')) {
        return false;
    }
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

bool IsUniformType(int type)
{
    // These are ranges of ParameterType and depend on its order: a value added between two ends is
    // taken as a uniform type unless it is excluded by name, as Int and Bool are.
    return (type >= ParameterTypeFloat && type <= ParameterTypeFloat4 && type != ParameterTypeInt &&
            type != ParameterTypeBool) ||
           (type >= ParameterTypeFloat2x2 && type <= ParameterTypeFloat4x4);
}

// ---------------------------------------------------------------- checking a stage

// Everything the context relies on when it writes a value into the block:
// every float a uniform has lies inside the block.
void Check(const GLSLStage& s, const std::string& where)
{
    if (s.blockVectors < 0 || s.blockVectors > maxBlockVectors) {
        Fail(where + ": a block of " + std::to_string(s.blockVectors) + " vectors");
    }
    if (!s.uniforms.empty() && !IsIdentifier(s.block)) {
        Fail(where + ": uniforms without a block name");
    }
    // A stage without uniforms may still name a block, and Write puts that name in the block line
    // as one word, so it is held to the same rule.
    if (!s.block.empty() && !IsIdentifier(s.block)) {
        Fail(where + ": the block's name is not a name");
    }
    // 64 bits, because Add can pass any int as offset or stride: the largest array size times the
    // largest int stride overflows 32 bits but not 64.
    const int64_t floats = int64_t(s.blockVectors) * 4;
    for (const GLSLUniform& u : s.uniforms) {
        const std::string at = where + ", uniform " + u.name;
        if (!IsIdentifier(u.name)) {
            Fail(where + ": a uniform's name is not a name");
        }
        if (!IsUniformType(u.type)) {
            Fail(at + ": type " + std::to_string(int(u.type)) + " is not a uniform's");
        }
        // A zero array stride is allowed only for a single value, where it is never used. A vector
        // stride of at least the component count keeps a matrix's vectors from overlapping.
        if (u.offset < 0 || u.arraySize < 1 || u.arraySize > maxBlockVectors || u.arrayStride < 0 ||
            u.vectors < 1 || u.vectors > 4 || u.components < 1 || u.components > 4 || u.vectorStride < u.components ||
            (u.arraySize > 1 && u.arrayStride < 1)) {
            Fail(at + ": a layout no uniform has");
        }
        // One past the last float the uniform touches; padding after the last vector does not
        // count. Two matrices of 4 vectors, 3 components, vector stride 4 and array stride 16 at
        // offset 8 end at 8 + 16 + 12 + 3 = 39, which fits a block of 10 vectors (40 floats) but
        // not one of 9 (36).
        const int64_t end = int64_t(u.offset) + int64_t(u.arraySize - 1) * u.arrayStride +
                            int64_t(u.vectors - 1) * u.vectorStride + u.components;
        if (end > floats) {
            Fail(at + ": outside its block");
        }
    }
    if (s.samplers.size() > size_t(maxSamplers) || s.attributes.size() > size_t(maxAttributes)) {
        Fail(where + ": more samplers or vertex inputs than the device has");
    }
    for (const GLSLSampler& sampler : s.samplers) {
        if (!IsIdentifier(sampler.name)) {
            Fail(where + ": a sampler's name is not a name");
        }
    }
    for (const GLSLAttribute& a : s.attributes) {
        if (!IsIdentifier(a.name) || !IsIdentifier(a.semantic)) {
            Fail(where + ": a vertex input's name or semantic is not a name");
        }
    }
    if (s.text.size() > maxTextBytes) {
        Fail(where + ": a text of more than a megabyte");
    }
}

// Fills the digits from the right and keeps leading zeros, since Reader::Key takes exactly 16
// digits: 0x2f becomes fourteen zeros and "2f".
std::string Hex(uint64_t key)
{
    char text[17];
    for (int i = 15; i >= 0; --i, key >>= 4) {
        text[i] = "0123456789abcdef"[key & 15];
    }
    text[16] = 0;
    return text;
}

// ---------------------------------------------------------------- reading

// The pack's bytes, read a line or a counted run at a time; every failure
// names the pack and the line.
class Reader {
public:
    Reader(const std::string& bytes, const std::string& name) : bytes(bytes), name(name) {}

    // The next line's words (split at single spaces).
    std::vector<std::string> Words()
    {
        // Counted before the search, so a failure here or in the parsing of these words names the
        // line they came from.
        ++line;
        const size_t end = bytes.find('\n', at);
        if (end == std::string::npos || end - at > 512) {
            Fail("a line that does not end");
        }
        std::vector<std::string> words;
        size_t start = at;
        // Runs up to and including the line break so that the last word is stored too. Two spaces
        // in a row give an empty word, and an empty line gives one empty word, so the word counts
        // and keywords tested by the callers refuse both.
        for (size_t i = at; i <= end; ++i) {
            if (i == end || bytes[i] == ' ') {
                words.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        }
        at = end + 1;
        return words;
    }

    std::string Run(size_t length)
    {
        // Compared with what is left, not as at + length, which could wrap. The position never
        // passes the end of the bytes, so the subtraction cannot wrap either.
        if (length > bytes.size() - at) {
            Fail("a text longer than what is left of the pack");
        }
        std::string text = bytes.substr(at, length);
        at += length;
        if (at >= bytes.size() || bytes[at] != '\n') {
            Fail("a text not followed by a line break");
        }
        ++at;
        // The text was skipped by length, so its line breaks are counted here, and one more line
        // for the break that ends it. Without this, later failures would name too early a line.
        for (char c : text) {
            line += c == '\n';
        }
        ++line;
        return text;
    }

    // A whole decimal number from 0 to `most`.
    int Number(const std::string& word, long most)
    {
        // Nine digits reach at most 999999999, which fits a 32-bit long, so strtol cannot
        // overflow. Signs and blanks, which strtol would take, are refused here.
        if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) {
            Fail("\"" + word.substr(0, 20) + "\" is not a number");
        }
        const long n = std::strtol(word.c_str(), nullptr, 10);
        if (n > most) {
            Fail(word + " is more than " + std::to_string(most));
        }
        return int(n);
    }

    uint64_t Key(const std::string& word)
    {
        // Capitals are refused, so a key has the one spelling Hex gives it. Sixteen hex digits
        // fill 64 bits exactly and cannot overflow.
        if (word.size() != 16 || word.find_first_not_of("0123456789abcdef") != std::string::npos) {
            Fail("\"" + word.substr(0, 20) + "\" is not a key");
        }
        return std::strtoull(word.c_str(), nullptr, 16);
    }

    bool AtEnd() const { return at == bytes.size(); }

    [[noreturn]] void Fail(const std::string& what) const
    {
        // Qualified because a plain Fail would find this member first and call itself without end.
        Halvex::Graphics::Fail("GLSL translations " + name + ", line " + std::to_string(line) + ": " + what);
    }

    std::string Where() const { return "GLSL translations " + name + ", line " + std::to_string(line); }

private:
    // References, not copies: both strings must outlive the Reader.
    const std::string& bytes;
    const std::string& name;
    size_t at = 0;
    int line = 0;
};

// The count includes the keyword itself, which is why the message gives one value fewer.
void Expect(Reader& in, const std::vector<std::string>& words, const char* first, size_t count)
{
    if (words.empty() || words[0] != first || words.size() != count) {
        in.Fail(std::string("expected \"") + first + "\" and " + std::to_string(count - 1) + " values");
    }
}

// Takes the block line already read, then reads lines until one is not a uniform, sampler or
// attribute; that one must be the text line. The three kinds may come in any order.
GLSLStage ReadStage(Reader& in, std::vector<std::string> words)
{
    GLSLStage s;
    // The block line: "block NAME VECTORS", or "block - 0" for none.
    Expect(in, words, "block", 3);
    s.block = words[1] == "-" ? "" : words[1];
    s.blockVectors = in.Number(words[2], maxBlockVectors);
    for (;;) {
        words = in.Words();
        if (!words.empty() && words[0] == "uniform") {
            Expect(in, words, "uniform", 9);
            GLSLUniform u;
            u.name = words[1];
            // The bound here only limits the number before the cast. Which types a uniform may
            // have, and whether its layout fits the block, is left to Check once the stage is
            // complete.
            u.type = ParameterType(in.Number(words[2], ParameterTypeSampler3D));
            u.offset = in.Number(words[3], maxBlockVectors * 4);
            u.arraySize = in.Number(words[4], maxBlockVectors);
            u.arrayStride = in.Number(words[5], maxBlockVectors * 4);
            u.vectors = in.Number(words[6], 4);
            u.components = in.Number(words[7], 4);
            u.vectorStride = in.Number(words[8], 16);
            s.uniforms.push_back(u);
        } else if (!words.empty() && words[0] == "sampler") {
            Expect(in, words, "sampler", 3);
            s.samplers.push_back({words[1], in.Number(words[2], 1) == 1});
        } else if (!words.empty() && words[0] == "attribute") {
            Expect(in, words, "attribute", 3);
            s.attributes.push_back({words[1], words[2]});
        } else {
            break;
        }
        // Tested after each line, so an endless run of them stops at the first one too many
        // instead of filling memory before Check runs.
        if (s.uniforms.size() > size_t(maxBlockVectors) || s.samplers.size() > size_t(maxSamplers) ||
            s.attributes.size() > size_t(maxAttributes)) {
            in.Fail("more uniforms, samplers or vertex inputs than a stage has");
        }
    }
    Expect(in, words, "text", 2);
    s.text = in.Run(size_t(in.Number(words[1], long(maxTextBytes))));
    // The text has been read by now, so a failure names the last line of the stage's text, not the
    // line of the uniform or sampler at fault.
    Check(s, in.Where());
    return s;
}

} // namespace

// ---------------------------------------------------------------- the key

uint64_t GLSLTranslations::Key(const std::string& source, const std::string& entryPoint, ShaderType stage)
{
    // FNV-1a over the entry point, the stage and the source, apart.
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // The cast matters: where char is signed, a byte above 127 would be sign-extended and
            // give another key than on other platforms.
            h = (h ^ (unsigned char)p[i]) * 1099511628211ull;
        }
    };
    mix(entryPoint.data(), entryPoint.size());
    // Marks where the entry point ends, so that "ab" with source "c" and "a" with source "bc" hash
    // different bytes. The stage is one character, '0' plus its value.
    const char separator[3] = {'\n', char('0' + int(stage)), '\n'};
    mix(separator, 3);
    mix(source.data(), source.size());
    return h;
}

const char* GLSLTranslations::FileName(GLSLTarget target)
{
    return target == GLSLTargetEssl300 ? "GLSL/essl300.pack" : "GLSL/glsl120.pack";
}

void GLSLTranslations::Add(uint64_t key, const GLSLStage& stage)
{
    // Checked before the map is touched, so a refused stage leaves an earlier one under this key
    // in place.
    Check(stage, "GLSL translation " + Hex(key));
    stages[key] = stage;
}

// The pointer leads into the map. It survives the adding of other keys, sees the new contents when
// its own key is replaced, and dies with this object.
const GLSLStage* GLSLTranslations::Find(uint64_t key) const
{
    auto found = stages.find(key);
    return found == stages.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------- writing

std::string GLSLTranslations::Write() const
{
    std::string out = std::string("HALVEX-GLSL 1 ") + targetNames[target] + " " + std::to_string(stages.size()) + "\n";
    for (const auto& entry : stages) {
        const GLSLStage& s = entry.second;
        out += "stage " + Hex(entry.first) + "\n";
        out += "block " + (s.block.empty() ? std::string("-") : s.block) + " " + std::to_string(s.blockVectors) + "\n";
        for (const GLSLUniform& u : s.uniforms) {
            // The order of these values is the order ReadStage takes them in by position; change
            // both together.
            out += "uniform " + u.name + " " + std::to_string(int(u.type)) + " " + std::to_string(u.offset) + " " +
                   std::to_string(u.arraySize) + " " + std::to_string(u.arrayStride) + " " +
                   std::to_string(u.vectors) + " " + std::to_string(u.components) + " " +
                   std::to_string(u.vectorStride) + "\n";
        }
        for (const GLSLSampler& sampler : s.samplers) {
            out += "sampler " + sampler.name + (sampler.cube ? " 1\n" : " 0\n");
        }
        for (const GLSLAttribute& a : s.attributes) {
            out += "attribute " + a.name + " " + a.semantic + "\n";
        }
        // The length lets the GLSL hold any line, even one that reads "end", without being taken
        // for part of the pack's structure.
        out += "text " + std::to_string(s.text.size()) + "\n" + s.text + "\n";
    }
    return out + "end\n";
}

// ---------------------------------------------------------------- reading

GLSLTranslations GLSLTranslations::Read(const std::string& bytes, const std::string& name)
{
    Reader in(bytes, name);
    std::vector<std::string> words = in.Words();
    if (words.size() != 4 || words[0] != "HALVEX-GLSL" || words[1] != "1") {
        in.Fail("not a pack of GLSL translations of this version");
    }
    GLSLTarget target;
    if (words[2] == targetNames[GLSLTarget120]) {
        target = GLSLTarget120;
    } else if (words[2] == targetNames[GLSLTargetEssl300]) {
        target = GLSLTargetEssl300;
    } else {
        in.Fail("no target \"" + words[2].substr(0, 20) + "\"");
    }
    const int count = in.Number(words[3], 100000);
    GLSLTranslations out(target);
    for (int i = 0; i < count; ++i) {
        words = in.Words();
        Expect(in, words, "stage", 2);
        const uint64_t key = in.Key(words[1]);
        // Refused because the later stage would otherwise silently replace the earlier one.
        if (out.stages.count(key)) {
            in.Fail("key " + words[1] + " twice");
        }
        out.stages[key] = ReadStage(in, in.Words());
    }
    words = in.Words();
    if (words.size() != 1 || words[0] != "end" || !in.AtEnd()) {
        in.Fail("expected the end of the pack");
    }
    return out;
}

GLSLTranslations GLSLTranslations::Open(Utils::FileSystem* files, GLSLTarget target)
{
    const Ref<Utils::InputStream> stream(files->Open(FileName(target)));
    std::string bytes(size_t(stream->GetSize()), '\0');
    // An empty or missing pack is not an error: the result has no stages, and Absence gives the
    // stream's reason or, without one, "GLSL/glsl120.pack: empty". A pack with contents that do
    // not parse throws from Read.
    if (bytes.empty()) {
        GLSLTranslations none(target);
        const Utils::String why = stream->GetFailure();
        none.absence = std::string(FileName(target)) + ": " + (why.Length() ? why.CStr() : "empty");
        return none;
    }
    stream->Read(&bytes[0], 1, int(bytes.size()));
    GLSLTranslations out = Read(bytes, FileName(target));
    // Catches a valid pack stored under the other target's file name, whose GLSL would be for the
    // wrong context.
    if (out.target != target) {
        Fail(std::string("GLSL translations ") + FileName(target) + ": made for " + targetNames[out.target]);
    }
    return out;
}

} // namespace Graphics
} // namespace Halvex
