// halvex/graphics/glsl/: the shaders' GLSL translations as data, without
// the translator: the stage records and the pack the build writes into the
// data archive, one a target, which the GLSL shading context reads where no
// translator is built (the viewers' programs, Windows, the browser).
#pragma once

#include "GLSLStage.h"
#include "halvex/utils/FileSystem.h"

#include <cstdint>
#include <map>
#include <string>

namespace Halvex {
namespace Graphics {

// The translations of one target, by the key of what they translate. A
// value: the context that uses it keeps its own copy or a pointer to one
// that outlives it.
//
// The pack is text: a header line, then for each stage in key order its key,
// block, uniforms, samplers and attributes a line each and its GLSL text with
// its length in bytes; the same translations make the same bytes.
class GLSLTranslations {
public:
    explicit GLSLTranslations(GLSLTarget target) : target(target) {}

    // What makes a translation: the whole source (with any defines put in
    // front of it), the entry point and the stage.
    static uint64_t Key(const std::string& source, const std::string& entryPoint, ShaderType stage);
    // The pack of a target in the data archive: "GLSL/glsl120.pack", "GLSL/essl300.pack".
    static const char* FileName(GLSLTarget target);

    // Reads a pack; `name` names it in a failure. A damaged or lying pack
    // (a uniform outside its block, a name that is no identifier, a length
    // past the end) throws UtilsException (code 0) saying what and where.
    static GLSLTranslations Read(const std::string& bytes, const std::string& name);
    // The pack of `target` in a file system, or an empty set when it has none.
    static GLSLTranslations Open(Utils::FileSystem* files, GLSLTarget target);
    std::string Write() const;

    // Adds or replaces. A stage that could not be read back as it is is refused.
    void Add(uint64_t key, const GLSLStage& stage);
    const GLSLStage* Find(uint64_t key) const;

    GLSLTarget GetTarget() const { return target; }
    size_t Count() const { return stages.size(); }
    // Why Open found none ("GLSL/glsl120.pack: no entry ..."); empty otherwise.
    const std::string& Absence() const { return absence; }

private:
    GLSLTarget target;
    std::string absence;
    std::map<uint64_t, GLSLStage> stages;
};

} // namespace Graphics
} // namespace Halvex
