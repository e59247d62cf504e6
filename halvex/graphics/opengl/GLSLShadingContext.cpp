// The GLSL shading context, in sections: shaders and programs, parameters,
// semantic maps and vertex inputs, the upload before a draw.

#include "GLSLShadingContext.h"

#include "GLDevice.h"
#include "GLFunctions.h"
#include "GLTextures.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"
#ifdef HALVEX_HAVE_GLSL_TRANSLATOR
#include "halvex/graphics/glslang/GLSLTranslator.h"
#endif

#include <algorithm>
#include <cstring>

namespace Halvex {
namespace Graphics {

namespace {

// With a buffer bound to GL_ARRAY_BUFFER, glVertexAttribPointer reads its pointer argument as a
// byte offset into that buffer, so the integer is only re-typed and never dereferenced.
const void* Offset(int offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

// A shader's or a program's info log, by the pair of calls that read it.
template <class GetParameter, class GetLog> std::string InfoLog(GLuint object, GetParameter get, GetLog read)
{
    GLint length = 0;
    get(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte is allocated, so &log[0] can be written even when the driver reports a
    // length of 0.
    std::string log(size_t(std::max(length, 1)), '\0');
    read(object, length, nullptr, &log[0]);
    // Going through c_str() cuts the string at its first NUL, which drops the terminator that
    // GL_INFO_LOG_LENGTH counts.
    return log.c_str();
}

// The first lines of a source (an uber-shader variant's defines), to name it by.
std::string Opening(const std::string& source)
{
    size_t end = 0;
    for (int line = 0; line < 16 && end < source.size(); ++line) {
        const size_t next = source.find('\n', end);
        end = next == std::string::npos ? source.size() : next + 1;
    }
    // end lies one past the last newline taken, so that newline is left off: "a\nb\n" moves end to
    // 2, then 4, and returns "a\nb". An empty source gives an empty string.
    return source.substr(0, end > 0 && source[end - 1] == '\n' ? end - 1 : end);
}

} // namespace

// ---------------------------------------------------------------- shaders and programs

GLSLShadingContext::GLSLShadingContext(GLDevice* device, std::shared_ptr<const GLSLTranslations> translations,
                                       bool packedOnly)
    : device(device), translations(std::move(translations)), packedOnly(packedOnly)
{
}

GLSLTarget GLSLShadingContext::Target()
{
#ifdef HALVEX_GLES
    return GLSLTargetEssl300;
#else
    return GLSLTarget120;
#endif
}

bool GLSLShadingContext::CanTranslate()
{
#ifdef HALVEX_HAVE_GLSL_TRANSLATOR
    return true;
#else
    return false;
#endif
}

// Looks in the pack first, then falls back to the translator if it is built in and packedOnly is
// off, and otherwise throws. The result is a copy, so the caller may move from it without touching
// the shared pack.
GLSLStage GLSLShadingContext::Translation(ShaderType type, const Utils::String& entryPoint,
                                          const Utils::String& source)
{
    const std::string text(source.CStr(), size_t(source.Length()));
    if (translations) {
        if (const GLSLStage* packed = translations->Find(GLSLTranslations::Key(text, entryPoint.CStr(), type))) {
            return *packed;
        }
    }
    // In a build without the translator this block is empty and control falls through to the throw
    // below.
    if (CanTranslate() && !packedOnly) {
#ifdef HALVEX_HAVE_GLSL_TRANSLATOR
        // The source's own name is not known here; its entry point is.
        return TranslateToGLSL(text, "shader", entryPoint.CStr(), type, Target());
#endif
    }
    // Picks the first reason that applies: no pack at all, a pack that reports its own absence, or
    // a pack that lacks this source.
    const std::string why = !translations ? std::string("no pack of GLSL translations was given")
                            : !translations->Absence().empty()
                                ? translations->Absence()
                                : std::string(GLSLTranslations::FileName(Target())) + " has no translation of this source";
    throw Utils::UtilsException(("GLSL shader (" + std::string(entryPoint.CStr()) + "): " + why + ", and " +
                                 (CanTranslate() ? "the device was asked for the pack's only"
                                                 : "this program translates none") +
                                 ". The source begins:\n" + Opening(text))
                                    .c_str(),
                                0);
}

Shader* GLSLShadingContext::CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int,
                                         const Utils::String& source)
{
    device->MakeCurrent();
    if (type == ShaderTypeGeometry) {
        throw Exception("Non-default geometry shaders is not supported by this backend", ErrorUnsupported);
    }
    if (type != ShaderTypeVertex && type != ShaderTypePixel) {
        throw Exception("Invalid shader type enum", ErrorEnumOutOfRange);
    }
    if (precompiled) {
        throw Exception("Only CG text shaders is supported by this backend", ErrorUnsupported);
    }
    // Translated before the GL object is created, so a throw from here leaves no shader object
    // behind.
    GLSLStage stage = Translation(type, entryPoint, source);
    const GLuint shader = gl.CreateShader(type == ShaderTypeVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = stage.text.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // The log has to be read before the shader is deleted, as it goes with the object. The
        // message carries the translated text too, since the driver's line numbers refer to that
        // and not to the Cg source.
        const std::string log = InfoLog(shader, gl.GetShaderiv, gl.GetShaderInfoLog);
        gl.DeleteShader(shader);
        throw Utils::UtilsException(("GLSL shader (" + std::string(entryPoint.CStr()) + ") did not compile:\n" + log +
                                     "\n" + stage.text)
                                        .c_str(),
                                    0);
    }
    // glShaderSource copied the text, so the stage can be moved into the shader object, where
    // program creation reads its attributes, uniforms and samplers.
    return new GLSLShader(type, shader, std::move(stage));
}

// OpenGL only marks a shader that is still attached to a program, and frees it once it is detached
// or that program is deleted.
GLSLShader::~GLSLShader() { gl.DeleteShader(name); }

Program* GLSLShadingContext::CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader)
{
    if (geometryShader) {
        throw Exception("This implementation does not support geometry shaders", 0);
    }
    return CreateProgram(vertexShader, pixelShader);
}

Program* GLSLShadingContext::CreateProgram(Shader* vertexShader, Shader* pixelShader)
{
    device->MakeCurrent();
    // The casts are unchecked: both shaders must come from this context's CreateShader.
    return new GLSLProgram(this, static_cast<GLSLShader*>(vertexShader), static_cast<GLSLShader*>(pixelShader));
}

// Links the two shaders, then builds the tables that parameters and Upload work from. The order
// matters: attribute locations before the link, uniform locations after it. The parameters keep
// pointers into the shaders' stage records instead of copies.
GLSLProgram::GLSLProgram(GLSLShadingContext* context, GLSLShader* vertexShader, GLSLShader* pixelShader)
    : context(context), name(gl.CreateProgram())
{
    gl.AttachShader(name, vertexShader->name);
    gl.AttachShader(name, pixelShader->name);
    for (const GLSLAttribute& a : vertexShader->stage.attributes) {
        const int location = GLSLSemanticLocation(a.semantic);
        if (location < 0) {
            // A constructor that throws gets no destructor call, so the program object is deleted
            // by hand here and after a failed link.
            gl.DeleteProgram(name);
            throw Utils::UtilsException(("The semantic " + a.semantic + " is not supported by this backend (OpenGL+GLSL)").c_str(),
                                        ErrorInvalidState);
        }
        // A bound location takes effect only at the next link, so this loop must stay ahead of
        // LinkProgram.
        gl.BindAttribLocation(name, GLuint(location), a.name.c_str());
    }
    gl.LinkProgram(name);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        const std::string log = InfoLog(name, gl.GetProgramiv, gl.GetProgramInfoLog);
        gl.DeleteProgram(name);
        throw Utils::UtilsException(("GLSL program did not link:\n" + log).c_str(), 0);
    }
    // The uniforms of both stages, met by name; samplers get a unit each.
    GLSLShader* stages[2] = {vertexShader, pixelShader};
    for (int s = 0; s < 2; ++s) {
        const GLSLStage& stage = stages[s]->stage;
        // The block starts as zeros, as uniforms do after a link, so the dirty range can start out
        // empty and a value that is never set needs no upload.
        blocks[s].assign(size_t(stage.blockVectors) * 4, 0.0f);
        for (int v = 0; v < stage.blockVectors; ++v) {
            const std::string element = stage.block + "[" + std::to_string(v) + "]";
            const GLint location = gl.GetUniformLocation(name, element.c_str());
            // The first element without a location ends the kept part of the array. If 10 vectors
            // are declared and the linker keeps 6, vectorLocations holds 6 entries and Upload
            // clamps to them.
            if (location < 0) {
                break;
            }
            vectorLocations[s].push_back(location);
        }
        for (const GLSLUniform& u : stage.uniforms) {
            // The lookup inserts an empty entry for a new name, so a uniform found in both stages
            // ends up as one parameter with both pointers set.
            std::unique_ptr<GLSLParameter>& p = parameters[u.name];
            if (!p) {
                p.reset(new GLSLParameter(this, u.name.c_str()));
            }
            (s == 0 ? p->vertex : p->pixel) = &u;
        }
    }
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    // glUniform1i writes to the current program, so this one is made current for the sampler setup
    // and the previous one is restored afterwards, which keeps OpenGL in step with the context's
    // bound program.
    gl.UseProgram(name);
    for (int s = 0; s < 2; ++s) {
        for (const GLSLSampler& sampler : stages[s]->stage.samplers) {
            std::unique_ptr<GLSLParameter>& p = parameters[sampler.name];
            if (!p) {
                p.reset(new GLSLParameter(this, sampler.name.c_str()));
            }
            // A sampler named in both stages is given its unit only once. Units count up from 0 in
            // the order met, vertex stage first, and index the units vector.
            if (p->unit < 0) {
                p->unit = int(units.size());
                p->cube = sampler.cube;
                units.emplace_back();
                gl.Uniform1i(gl.GetUniformLocation(name, sampler.name.c_str()), p->unit);
            }
        }
    }
    gl.UseProgram(GLuint(previous));
    // The index order is the map's name order. Parameters that GetParameter adds later for unknown
    // names are not listed, so the count and the indices stay fixed.
    for (auto& entry : parameters) {
        listed.push_back(entry.second.get());
    }
}

GLSLProgram::~GLSLProgram()
{
    // Without this, BeforeDraw could call Upload on a destroyed program.
    context->Forget(this);
    gl.DeleteProgram(name);
}

Parameter* GLSLProgram::GetParameter(const Utils::String& parameterName)
{
    const std::string wanted = parameterName.CStr();
    auto found = parameters.find(wanted);
    if (found != parameters.end()) {
        return found->second.get();
    }
    // A name that is a keyword of HLSL ("texture") is declared with a
    // trailing underscore in the shaders, as the Direct3D 9 device finds it.
    found = parameters.find(wanted + "_");
    if (found != parameters.end()) {
        return found->second.get();
    }
    // Recorded even when neither stage has the name, so the same object comes back.
    std::unique_ptr<GLSLParameter>& p = parameters[wanted];
    // Both stage pointers stay null and unit stays -1, which is what makes IsValid return false
    // and the setters return early.
    p.reset(new GLSLParameter(this, parameterName));
    return p.get();
}

void GLSLProgram::Bind()
{
    // The two calls belong together: Upload's glUniform4fv writes to OpenGL's current program,
    // which has to be the one the context calls Upload on. No values are sent here; changes made
    // while another program is bound wait in the dirty range.
    gl.UseProgram(name);
    context->SetBound(this);
}

// ---------------------------------------------------------------- parameters

ParameterType GLSLParameter::GetType()
{
    // Tested first because a sampler has no uniform record in either stage and would otherwise be
    // reported as not valid.
    if (unit >= 0) {
        return cube ? ParameterTypeSamplerCube : ParameterTypeSampler2D;
    }
    const GLSLUniform* u = pixel ? pixel : vertex;
    if (!u) {
        throw Exception("GetParameterType(): Parameter is not valid", 0);
    }
    return u->type;
}

int GLSLParameter::GetArraySize()
{
    const GLSLUniform* u = pixel ? pixel : vertex;
    return u ? u->arraySize : unit >= 0 ? 1 : 0;
}

// Writes the values into the block of each stage that has the uniform and marks the vectors
// touched; nothing reaches the driver until Upload. Floats of a vector that the caller did not
// give keep their old value, so SetFloat2 on a four-component uniform leaves the last two alone.
template <class T> void GLSLParameter::Store(int n, int count, const T* values)
{
    const GLSLUniform* stages[2] = {vertex, pixel};
    for (int s = 0; s < 2; ++s) {
        const GLSLUniform* u = stages[s];
        if (!u) {
            continue;
        }
        std::vector<float>& block = program->blocks[s];
        // A value is `vectors` groups of n floats (a matrix's are the Cg
        // context's column-major floats, a group a vector); elements beyond
        // the uniform's, or floats beyond its vectors', are not its.
        const int given = n > 0 ? n : u->components;
        const int elements = std::min(count, u->arraySize);
        const int components = std::min(given, u->components);
        for (int e = 0; e < elements; ++e) {
            for (int v = 0; v < u->vectors; ++v) {
                // The source is tightly packed while the block follows the uniform's strides. For
                // SetFloat3 with offset 8, arrayStride 4 and one vector an element, element 2 is
                // read from values + 6 and written at float 16.
                float* to = &block[size_t(u->offset + e * u->arrayStride + v * u->vectorStride)];
                const T* from = values + (e * u->vectors + v) * given;
                for (int c = 0; c < components; ++c) {
                    // Integers and flags as floats, as the Cg context hands them over.
                    to[c] = float(from[c]);
                }
            }
        }
        // A count of 0 must not reach Changed, as the length would be wrong. Three such elements
        // at offset 8 give a length of 2 * 4 + 0 + 3 = 11, so floats 8 to 18, which marks vectors
        // 2 to 4.
        if (elements > 0) {
            program->Changed(s, u->offset,
                             (elements - 1) * u->arrayStride + (u->vectors - 1) * u->vectorStride + components);
        }
    }
}

void GLSLParameter::SetSampler(int count, Texture* const* textures, SamplerState* const* states)
{
    if (unit < 0) {
        return;
    }
    if (count != 1) {
        throw Exception("SetSampler(): arrays of samplers are not supported by this backend (OpenGL+GLSL)", 0);
    }
    GLSLProgram::Unit& u = program->units[size_t(unit)];
    // Only recorded here: the texture and its target are bound by Upload before each draw with
    // this program.
    u.texture = PrepareSampling(textures[0], states ? states[0] : nullptr, &u.target);
}

// ---------------------------------------------------------------- semantic maps and vertex inputs

int GLSLSemanticLocation(const std::string& semantic)
{
    if (semantic == "POSITION") return 0;
    if (semantic == "NORMAL") return 1;
    if (semantic == "COLOR" || semantic == "COLOR0") return 2;
    if (semantic == "TEXCOORD") return 3;
    // The exact names only, as the Cg context takes them ("TEXCOORD03" is none).
    for (int n = 0; n <= 7; ++n) {
        // TEXCOORD5 gives 8, for example. Plain TEXCOORD shares location 3 with TEXCOORD0, as
        // COLOR shares 2 with COLOR0.
        if (semantic == "TEXCOORD" + std::to_string(n)) return 3 + n;
    }
    for (int n = 0; n <= 4; ++n) {
        if (semantic == "ATTR" + std::to_string(n)) return 11 + n;
    }
    return -1;
}

GLSLSemanticMap::GLSLSemanticMap(const char* const* names)
{
    // names must have 16 entries, with null for an index that is not used; such an index keeps -1
    // and is skipped when attributes are enabled or disabled.
    for (int i = 0; i < 16; ++i) {
        locations[i] = -1;
        feeds[i] = FeedAsAsked;
        if (!names[i]) {
            continue;
        }
        const std::string semantic = names[i];
        locations[i] = GLSLSemanticLocation(semantic);
        if (locations[i] < 0) {
            throw Exception("The semantic is not supported by this backend (OpenGL+GLSL)", ErrorInvalidState);
        }
        // Locations 1 and 2 are tested first because they also satisfy the <= 10 test, which is
        // meant for position (0) and texture coordinates (3 to 10). Locations 11 to 15 are left to
        // the layout.
        feeds[i] = locations[i] == 1 || locations[i] == 2 ? FeedScaled : locations[i] <= 10 ? FeedRaw : FeedAsAsked;
    }
}

SemanticMap* GLSLShadingContext::CreateSemanticMap(const char* const* names) { return new GLSLSemanticMap(names); }

void GLSLShadingContext::EnableAttribute(int index, int components, GLenum type, int stride, bool normalize,
                                         int offset)
{
    const GLSLSemanticMap* map = static_cast<const GLSLSemanticMap*>(current);
    // An index the map does not use is ignored without an error, so a vertex layout may carry more
    // than the map names.
    if (!map || index < 0 || index > 15 || map->locations[index] < 0) {
        return;
    }
    const GLuint location = GLuint(map->locations[index]);
    // Scaling matters only for integer data: an unsigned byte of 255 arrives as 1.0 when scaled
    // and as 255.0 when raw.
    const bool scaled = map->feeds[index] == GLSLSemanticMap::FeedScaled ? type != GL_FLOAT
                        : map->feeds[index] == GLSLSemanticMap::FeedRaw  ? false
                                                                          : normalize;
    gl.EnableVertexAttribArray(location);
    // OpenGL ties the attribute to the array buffer bound at this call, so the right buffer must
    // be bound beforehand.
    gl.VertexAttribPointer(location, components, type, scaled, stride, Offset(offset));
}

void GLSLShadingContext::DisableAttribute(int index)
{
    const GLSLSemanticMap* map = static_cast<const GLSLSemanticMap*>(current);
    if (!map || index < 0 || index > 15 || map->locations[index] < 0) {
        return;
    }
    // The index is resolved through the current map, so arrays should be disabled before another
    // map is set; the same index may lead to a different location there.
    gl.DisableVertexAttribArray(GLuint(map->locations[index]));
}

// ---------------------------------------------------------------- the upload before a draw

void GLSLShadingContext::BeforeDraw()
{
    if (bound) {
        bound->Upload();
    }
}

void GLSLProgram::Upload()
{
    for (int s = 0; s < 2; ++s) {
        // Only the vectors that changed, and of those only the ones the linker kept.
        const int high = std::min(dirtyHigh[s], int(vectorLocations[s].size()) - 1);
        // With vectors 2 to 9 dirty and 6 kept, high is 5 and four vectors go out, starting at
        // float 8. A range wholly past the kept ones, or a stage with no locations, fails this
        // test.
        if (dirtyLow[s] <= high) {
            gl.Uniform4fv(vectorLocations[s][size_t(dirtyLow[s])], high - dirtyLow[s] + 1,
                          &blocks[s][size_t(dirtyLow[s]) * 4]);
        }
        // Low is set past the last vector and high below the first, so the next Changed takes over
        // both ends. A block of 40 floats resets to 10 and -1.
        dirtyLow[s] = int(blocks[s].size() / 4);
        dirtyHigh[s] = -1;
    }
    // Units other than the first are left active by nothing else: the
    // device's own texture work happens on the first.
    for (size_t i = units.size(); i-- > 0;) {
        gl.ActiveTexture(GLenum(GL_TEXTURE0 + i));
        // A target of 0 means the sampler has not been set, and its unit keeps whatever was bound
        // there.
        if (units[i].target) {
            glBindTexture(units[i].target, units[i].texture);
        }
    }
}

} // namespace Graphics
} // namespace Halvex
