// The Cg shading context, in sections:
//   errors      the runtime's error callback and the pending message
//   context     compiling shaders, linking programs, semantic maps, attributes
//   programs    parameter collection and binding
//   parameters  values and samplers
//   maps        semantic names

#include "CGShadingContext.h"

#include "CGClasses.h"
#include "GLDevice.h"
#include "GLFunctions.h"
#include "GLSamplerState.h"
#include "GLTextures.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <Cg/cgGL.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace Halvex {
namespace Graphics {

// ---------------------------------------------------------------- errors

namespace {

// The context whose call failed; the callback reads its compiler listing.
CGcontext lastContext = nullptr;

const size_t messageSize = 65536;
char pendingMessage[messageSize];
bool errorPending = false;

// Cg reports every runtime and compiler error here. The message is kept and
// thrown by our own code once the Cg call has returned, rather than unwound
// through the closed runtime.
void OnCgError()
{
    std::string message;
    message += cgGetErrorString(cgGetError());
    message += "\n";
    // cgGetError resets the error it returns, so a second read tells whether another one is
    // waiting.
    CGerror second = cgGetError();
    if (second != CG_NO_ERROR) {
        message += cgGetErrorString(second);
    }
    message += "\n";
    // Null until a shader or program is first created, so an error raised while the first context
    // is set up carries no listing.
    if (lastContext) {
        if (const char* listing = cgGetLastListing(lastContext)) {
            message += listing;
        }
    }
    message += "\n\n";
    // strncpy writes no terminator when the text fills the limit, hence the explicit zero below. A
    // longer listing is cut to 65535 characters.
    std::strncpy(pendingMessage, message.c_str(), messageSize - 1);
    pendingMessage[messageSize - 1] = 0;
    errorPending = true;
}

} // namespace

// Turns the flag left by OnCgError into an exception. With nothing pending it does nothing, so it
// can follow any group of Cg calls; a group without it leaves its error for the next check to
// throw.
void ThrowPendingCgError()
{
    if (errorPending) {
        // Cleared before the throw, or the next check would report the same failure again.
        errorPending = false;
        throw Utils::UtilsException(pendingMessage, ErrorApiCall);
    }
}

// ---------------------------------------------------------------- context

CGShadingContext::CGShadingContext(GLDevice* device) : context(cgCreateContext()), device(device)
{
    CGcontext cg = static_cast<CGcontext>(context);
    // With this on, Cg sets up a program's textures as part of cgGLBindProgram, which is why Bind
    // makes no texture calls of its own.
    cgGLSetManageTextureParameters(cg, CG_TRUE);
    cgSetErrorCallback(OnCgError);
    // A bound program takes effect only while its profile is enabled. These are the two profiles
    // CreateShader chooses between.
    cgGLEnableProfile(CG_PROFILE_ARBVP1);
    cgGLEnableProfile(CG_PROFILE_ARBFP1);
    ThrowPendingCgError();
}

// Cg programs live as long as the process; the context keeps them.
CGShadingContext::~CGShadingContext() {}

Shader* CGShadingContext::CreateShader(ShaderType type, bool precompiled, const Utils::String& entryPoint, int,
                                       const Utils::String& source)
{
    // cgGLLoadProgram gives the program to the current GL context, so the device's context has to
    // be current first.
    device->MakeCurrent();
    lastContext = static_cast<CGcontext>(context);
    CGprofile profile;
    switch (type) {
    case ShaderTypePixel: profile = CG_PROFILE_ARBFP1; break;
    case ShaderTypeVertex: profile = CG_PROFILE_ARBVP1; break;
    case ShaderTypeGeometry:
        throw Exception("Non-default geometry shaders is not supported by this backend", ErrorUnsupported);
    default: throw Exception("Invalid shader type enum", ErrorEnumOutOfRange);
    }
    if (precompiled) {
        throw Exception("Only CG text shaders is supported by this backend", ErrorUnsupported);
    }
    // The null entry ends the list; Cg takes no separate count.
    const char* arguments[] = {"MaxLocalParams=256", nullptr};
    // Drops an error left by an earlier call, so that the check after compiling speaks of this
    // shader only.
    errorPending = false;
    CGprogram program =
        cgCreateProgram(lastContext, CG_SOURCE, source.CStr(), profile, entryPoint.CStr(), arguments);
    ThrowPendingCgError();
    // Reached only when compiling raised no error. Loading has its own check because the GL side
    // can still reject a program that compiled.
    cgGLLoadProgram(program);
    ThrowPendingCgError();
    return new CGShader(type, profile, program);
}

Program* CGShadingContext::CreateProgram(Shader* vertexShader, Shader* pixelShader, Shader* geometryShader)
{
    lastContext = static_cast<CGcontext>(context);
    if (geometryShader) {
        throw Exception("This implementation does not support geometry shaders", ErrorApiCall);
    }
    return CreateProgram(vertexShader, pixelShader);
}

Program* CGShadingContext::CreateProgram(Shader* vertexShader, Shader* pixelShader)
{
    lastContext = static_cast<CGcontext>(context);
    CGHalvexProgram* program =
        new CGHalvexProgram(static_cast<CGShader*>(vertexShader), static_cast<CGShader*>(pixelShader));
    // The program's constructor makes many Cg calls without throwing. Their errors are looked at
    // here, where the object is complete and can be released before the exception leaves.
    if (errorPending) {
        program->Release();
        ThrowPendingCgError();
    }
    return program;
}

SemanticMap* CGShadingContext::CreateSemanticMap(const char* const* names) { return new CGSemanticMap(names); }

// Stores the pointer and touches no GL state. Attributes enabled under the old map should be
// disabled before the switch, since DisableAttribute looks slots up in the current one.
void CGShadingContext::SetSemanticMap(SemanticMap* map) { current = map; }

namespace {

// With a vertex buffer bound, GL reads the pointer argument of the array calls as a byte offset
// into that buffer: offset 12 is passed as the address 12.
const void* Offset(int offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); }

} // namespace

// Looks the slot up in the current semantic map and feeds the matching fixed-function array or
// generic attribute. Without a map, or outside slots 0 to 15, the call is ignored. The vertex
// buffer must already be bound, as the array calls capture the binding.
void CGShadingContext::EnableAttribute(int index, int components, GLenum type, int stride, bool normalize, int offset)
{
    CGSemanticMap* map = static_cast<CGSemanticMap*>(current);
    if (!map || index < 0 || index > 15) {
        return;
    }
    const int number = map->numbers[index];
    switch (map->kinds[index]) {
    case CGSemanticMap::KindPosition:
        // glVertexPointer has no normalize flag and passes integers on at face value: a short
        // 32767 arrives as 32767, not 1.0. A request to normalize is therefore refused.
        if (type != GL_FLOAT && normalize) {
            throw Exception("OpenGL2-devices can not normalize non-float for the POSITION semantic", ErrorUnsupported);
        }
        // GL_BYTE is not among the types glVertexPointer accepts.
        if (type == GL_BYTE) {
            throw Exception("OpenGL2-devices can not use 8-bit integers for the POSITION semantic", ErrorUnsupported);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(components, type, stride, Offset(offset));
        return;
    case CGSemanticMap::KindNormal:
        // The reverse of POSITION: glNormalPointer always scales integers to the range -1 to 1, so
        // leaving them unscaled is what cannot be done. It also takes no component count, since a
        // normal has three.
        if (type != GL_FLOAT && !normalize) {
            throw Exception("OpenGL2-devices can not use un-normalized non-float normals", ErrorUnsupported);
        }
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(type, stride, Offset(offset));
        return;
    case CGSemanticMap::KindColor:
        // Integer colors are always scaled too: an unsigned byte 255 arrives as 1.0.
        if (type != GL_FLOAT && !normalize) {
            throw Exception("OpenGL2-devices can not use un-normalized non-float colors", ErrorUnsupported);
        }
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(components, type, stride, Offset(offset));
        return;
    case CGSemanticMap::KindTexCoord:
        // The two calls below act on the active client texture unit, so it is selected first.
        // TEXCOORD2 has number 2 and selects GL_TEXTURE0 + 2.
        gl.ClientActiveTexture(GL_TEXTURE0 + number);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(components, type, stride, Offset(offset));
        return;
    case CGSemanticMap::KindGeneric:
        // Generic attributes take the normalize flag as an argument, so no combination needs
        // refusing here.
        gl.EnableVertexAttribArray(number);
        gl.VertexAttribPointer(number, components, type, normalize, stride, Offset(offset));
        return;
    case CGSemanticMap::KindNone: return;
    }
}

// Mirrors EnableAttribute, finding the array to switch off from the slot's kind. It undoes the
// right one only while the map used for enabling is still current.
void CGShadingContext::DisableAttribute(int index)
{
    CGSemanticMap* map = static_cast<CGSemanticMap*>(current);
    if (!map || index < 0 || index > 15) {
        return;
    }
    switch (map->kinds[index]) {
    case CGSemanticMap::KindPosition: glDisableClientState(GL_VERTEX_ARRAY); return;
    case CGSemanticMap::KindNormal: glDisableClientState(GL_NORMAL_ARRAY); return;
    case CGSemanticMap::KindColor: glDisableClientState(GL_COLOR_ARRAY); return;
    case CGSemanticMap::KindTexCoord:
        gl.ClientActiveTexture(GL_TEXTURE0 + map->numbers[index]);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        return;
    case CGSemanticMap::KindGeneric: gl.DisableVertexAttribArray(map->numbers[index]); return;
    case CGSemanticMap::KindNone: return;
    }
}

// ---------------------------------------------------------------- programs

namespace {

// A null handle counts as no array, so a parameter can be built with one stage missing.
bool IsArray(CGparameter p) { return p && cgGetParameterType(p) == CG_ARRAY; }

template <class F> void EachTopLevel(CGprogram program, F f)
{
    for (CGenum space : {CG_PROGRAM, CG_GLOBAL}) {
        for (CGparameter p = cgGetFirstParameter(program, space); p; p = cgGetNextParameter(p)) {
            // The walk also yields the entry functions and their varying inputs,
            // which are nothing a program could set.
            if (cgGetParameterVariability(p) == CG_UNIFORM) {
                f(p);
            }
        }
    }
}

} // namespace

// Merges both stages by name into one parameter each. If the vertex shader has "time" and "world"
// and the pixel shader "glow" and "time", the result is glow, time, world, where time holds two
// handles. Neither shader may be null.
CGHalvexProgram::CGHalvexProgram(CGShader* vs, CGShader* ps) : vertexShader(vs), pixelShader(ps)
{
    EachTopLevel(vs->program, [&](CGparameter p) {
        const char* name = cgGetParameterName(p);
        // A name met in both spaces keeps its first handle, the one from CG_PROGRAM.
        if (!parameters.count(name)) {
            parameters[name] = new CGParameter(name, p, nullptr);
        }
    });
    EachTopLevel(ps->program, [&](CGparameter p) {
        const char* name = cgGetParameterName(p);
        auto found = parameters.find(name);
        if (found != parameters.end()) {
            found->second->AddPixelHandle(p);
        } else {
            parameters[name] = new CGParameter(name, nullptr, p);
        }
    });
    // The map iterates in name order, which fixes the index of each parameter.
    for (auto& entry : parameters) {
        listed.push_back(entry.second);
    }
}

// Walks the map and not the list, because parameters added by a name lookup are only in the map.
// Pointers handed out by GetParameter end with the program.
CGHalvexProgram::~CGHalvexProgram()
{
    for (auto& entry : parameters) {
        delete entry.second;
    }
}

Parameter* CGHalvexProgram::GetParameter(const Utils::String& name)
{
    auto found = parameters.find(name.CStr());
    if (found != parameters.end()) {
        return found->second;
    }
    // Recorded even when neither stage has the name, so the same object comes back.
    CGParameter* p = new CGParameter(name, cgGetNamedParameter(vertexShader->program, name.CStr()),
                                     cgGetNamedParameter(pixelShader->program, name.CStr()));
    // Discards whatever error the two lookups raised: an unknown name is no failure here, just a
    // parameter with null handles whose IsValid returns false.
    errorPending = false;
    parameters[name.CStr()] = p;
    return p;
}

// Both stages are bound before the check, so one exception covers either failing.
void CGHalvexProgram::Bind()
{
    cgGLBindProgram(vertexShader->program);
    cgGLBindProgram(pixelShader->program);
    ThrowPendingCgError();
}

// ---------------------------------------------------------------- parameters

CGParameter::CGParameter(const Utils::String& name, CGparameter vertexHandle, CGparameter pixelHandle)
    : vertex(vertexHandle), pixel(pixelHandle), name(name), vertexArray(IsArray(vertexHandle)),
      pixelArray(IsArray(pixelHandle))
{
}

void CGParameter::AddPixelHandle(CGparameter handle)
{
    pixel = handle;
    pixelArray = IsArray(handle);
}

// Picks the handle that type and size queries read. The pixel stage comes first, the vertex stage
// serves when the pixel handle is null or has no known base type, and null means neither will do.
CGparameter CGParameter::Chosen()
{
    if (pixel && cgGetParameterBaseType(pixel) != CG_UNKNOWN_TYPE) {
        return pixel;
    }
    if (vertex && cgGetParameterBaseType(vertex) != CG_UNKNOWN_TYPE) {
        return vertex;
    }
    return nullptr;
}

namespace {

// Covers just the types listed; a structure or a half-precision type, for example, throws.
ParameterType TypeOf(CGtype type)
{
    switch (type) {
    case CG_FLOAT: return ParameterTypeFloat;
    case CG_FLOAT2: return ParameterTypeFloat2;
    case CG_FLOAT3: return ParameterTypeFloat3;
    case CG_FLOAT4: return ParameterTypeFloat4;
    case CG_FLOAT2x2: return ParameterTypeFloat2x2;
    case CG_FLOAT3x3: return ParameterTypeFloat3x3;
    case CG_FLOAT4x4: return ParameterTypeFloat4x4;
    case CG_INT: return ParameterTypeInt;
    case CG_INT2: return ParameterTypeInt2;
    case CG_INT3: return ParameterTypeInt3;
    case CG_INT4: return ParameterTypeInt4;
    case CG_BOOL: return ParameterTypeBool;
    case CG_BOOL2: return ParameterTypeBool2;
    case CG_BOOL3: return ParameterTypeBool3;
    case CG_BOOL4: return ParameterTypeBool4;
    case CG_SAMPLER2D: return ParameterTypeSampler2D;
    case CG_SAMPLERCUBE: return ParameterTypeSamplerCube;
    case CG_SAMPLER3D: return ParameterTypeSampler3D;
    default: throw Exception("GetParameterType(): Data type not supported by Halvex 2", ErrorApiCall);
    }
}

} // namespace

ParameterType CGParameter::GetType()
{
    CGparameter handle = Chosen();
    if (!handle) {
        throw Exception("GetParameterType(): Parameter is not valid", ErrorApiCall);
    }
    CGtype type = cgGetParameterType(handle);
    // An array reports its element type: for float4 colors[8] the handle's type is CG_ARRAY and
    // the answer is ParameterTypeFloat4.
    return TypeOf(type == CG_ARRAY ? cgGetArrayType(handle) : type);
}

int CGParameter::GetArraySize()
{
    CGparameter handle = Chosen();
    if (!handle) {
        return 0;
    }
    const int size = cgGetArraySize(handle, 0);
    // Cg gives 0 for a parameter that is no array, which callers see as one element; an array of 8
    // stays 8.
    return size == 0 ? 1 : size;
}

// Writes the same values to each stage that has the parameter, n floats per element. For arrays,
// values must hold n * count floats.
void CGParameter::SetFloats(int n, int count, const float* values)
{
    for (int stage = 0; stage < 2; ++stage) {
        CGparameter handle = stage == 0 ? vertex : pixel;
        if (!handle) {
            continue;
        }
        // The array calls start at element 0, so a count below the declared size leaves the later
        // elements as they were.
        if (vertexArray || pixelArray) {
            switch (n) {
            case 1: cgGLSetParameterArray1f(handle, 0, count, values); break;
            case 2: cgGLSetParameterArray2f(handle, 0, count, values); break;
            case 3: cgGLSetParameterArray3f(handle, 0, count, values); break;
            default: cgGLSetParameterArray4f(handle, 0, count, values); break;
            }
        } else {
            switch (n) {
            case 1: cgGLSetParameter1f(handle, values[0]); break;
            case 2: cgGLSetParameter2fv(handle, values); break;
            case 3: cgGLSetParameter3fv(handle, values); break;
            default: cgGLSetParameter4fv(handle, values); break;
            }
        }
    }
    ThrowPendingCgError();
}

// Widens integers or bools to floats for SetFloats, which gets n and count unchanged. A true
// becomes 1.0, and integers beyond 24 bits are rounded to the nearest float.
template <class T> void CGParameter::Converted(int n, int count, const T* values)
{
    const int total = n * (count > 0 ? count : 0);
    // Parameters hold at most a few hundred values; a small stack buffer covers the usual case.
    float local[64];
    std::vector<float> heap;
    float* floats = local;
    // SetInt4 with count 16 makes 64 values and stays on the stack; count 17 makes 68 and takes
    // the vector, which must live until SetFloats returns.
    if (total > 64) {
        heap.resize(total);
        floats = heap.data();
    }
    for (int i = 0; i < total; ++i) {
        floats[i] = float(values[i]);
    }
    SetFloats(n, count, floats);
}

void CGParameter::SetMatrices(int count, const float* values)
{
    for (CGparameter handle : {vertex, pixel}) {
        if (!handle) {
            continue;
        }
        if (vertexArray || pixelArray) {
            // The c suffix means column order: the first four floats of a 4x4 matrix are its first
            // column. The matrix size comes from the parameter's declared type, which is why all
            // three matrix setters can share this method.
            cgGLSetMatrixParameterArrayfc(handle, 0, count, values);
        } else {
            cgGLSetMatrixParameterfc(handle, values);
        }
    }
    ThrowPendingCgError();
}


void CGParameter::SetSampler(Texture* texture, SamplerState* state)
{
    // The texture is prepared once, and both stages then use the same GL name.
    const GLuint name = PrepareSampling(texture, state);
    for (CGparameter handle : {vertex, pixel}) {
        if (handle) {
            // Cg needs the texture name before it can enable the parameter, so these two calls
            // keep this order.
            cgGLSetTextureParameter(handle, name);
            cgGLEnableTextureParameter(handle);
        }
    }
    ThrowPendingCgError();
}

void CGParameter::SetSampler(Texture* texture) { SetSampler(texture, nullptr); }

// Sets elements 0 to count - 1 of a sampler array. A null states list passes a null state for
// every texture, as the overload without states does.
void CGParameter::SetSampler(int count, Texture* const* textures, SamplerState* const* states)
{
    for (int i = 0; i < count; ++i) {
        const GLuint name = PrepareSampling(textures[i], states ? states[i] : nullptr);
        for (CGparameter handle : {vertex, pixel}) {
            if (handle) {
                // Cg sets textures on single elements and not on a whole array, so each element's
                // own handle is fetched.
                CGparameter element = cgGetArrayParameter(handle, i);
                cgGLSetTextureParameter(element, name);
                cgGLEnableTextureParameter(element);
            }
        }
    }
    ThrowPendingCgError();
}

void CGParameter::SetSampler(int count, Texture* const* textures) { SetSampler(count, textures, nullptr); }

// ---------------------------------------------------------------- maps

CGSemanticMap::CGSemanticMap(const char* const* names)
{
    // Reads sixteen entries whatever the number in use, so names must have that many, with null
    // for the unused slots; those keep KindNone and are ignored when enabled.
    for (int i = 0; i < 16; ++i) {
        kinds[i] = KindNone;
        numbers[i] = 0;
        const char* name = names[i];
        if (!name) {
            continue;
        }
        if (!std::strcmp(name, "POSITION")) {
            kinds[i] = KindPosition;
            continue;
        }
        if (!std::strcmp(name, "NORMAL")) {
            kinds[i] = KindNormal;
            continue;
        }
        if (!std::strcmp(name, "COLOR")) {
            kinds[i] = KindColor;
            continue;
        }
        // The bare name leaves the number at 0, so it means the same as TEXCOORD0.
        if (!std::strcmp(name, "TEXCOORD")) {
            kinds[i] = KindTexCoord;
            continue;
        }
        bool found = false;
        char expected[16];
        // Tries the eight numbered names in turn: "TEXCOORD3" matches at n = 3 and gives unit 3.
        // The longest name tried has nine characters and fits the buffer.
        for (int n = 0; n < 8 && !found; ++n) {
            std::snprintf(expected, sizeof expected, "TEXCOORD%i", n);
            if (!std::strcmp(name, expected)) {
                kinds[i] = KindTexCoord;
                numbers[i] = n;
                found = true;
            }
        }
        // Runs only if no texture coordinate matched; "ATTR12" becomes generic attribute 12.
        for (int n = 0; n < 16 && !found; ++n) {
            std::snprintf(expected, sizeof expected, "ATTR%i", n);
            if (!std::strcmp(name, expected)) {
                kinds[i] = KindGeneric;
                numbers[i] = n;
                found = true;
            }
        }
        // Matching is exact and case-sensitive, so "POSITION0", "TEXCOORD8" or "ATTR16" end here,
        // when the map is created and not at the first draw.
        if (!found) {
            throw Exception("The semantic is not supported by this backend (OpenGL+CG)", ErrorInvalidState);
        }
    }
}

} // namespace Graphics
} // namespace Halvex
