/*
 * Defines the table of function pointers, gl, through which code calls OpenGL. Each platform has
 * one macro list of its functions, and applying a small macro to that list generates the struct
 * members here and the loading and counting code in the .cpp, so the three can't drift apart. On
 * the desktop the pointers are null until LoadGLFunctions has resolved them, so it must run before
 * the first call through gl. On OpenGL ES the members start out as the linked functions. A new
 * function needs one new list entry, or one in both lists when shared code calls it.
 */
#pragma once

// The OpenGL entry points beyond OpenGL 1.1, loaded by name once a context
// exists. All of them are required: a missing one fails device creation. On
// OpenGL ES 3.0 they are core, linked rather than loaded, under the same
// names the device calls them by.

#include "GLHeaders.h"

namespace Halvex {
namespace Graphics {

#ifdef HALVEX_GLES
// X(core name, member name)
#define HALVEX_GLES_FUNCTIONS(X)                                                                     \
    X(glActiveTexture, ActiveTexture) X(glCompressedTexImage2D, CompressedTexImage2D)                   \
    X(glDisableVertexAttribArray, DisableVertexAttribArray) X(glBindFramebuffer, BindFramebuffer)       \
    X(glVertexAttrib4fv, VertexAttrib4fv) X(glBindAttribLocation, BindAttribLocation)                   \
    X(glUseProgram, UseProgram) X(glLinkProgram, LinkProgram) X(glAttachShader, AttachShader)           \
    X(glDetachShader, DetachShader) X(glGetAttribLocation, GetAttribLocation) X(glUniform1i, Uniform1i) \
    X(glUniform4fv, Uniform4fv) X(glGetShaderInfoLog, GetShaderInfoLog) X(glCompileShader, CompileShader) \
    X(glShaderSource, ShaderSource) X(glCreateShader, CreateShader) X(glDeleteShader, DeleteShader)     \
    X(glCreateProgram, CreateProgram) X(glDeleteProgram, DeleteProgram)                                 \
    X(glGenFramebuffers, GenFramebuffers) X(glDeleteFramebuffers, DeleteFramebuffers)                   \
    X(glFramebufferTexture2D, FramebufferTexture2D) X(glCheckFramebufferStatus, CheckFramebufferStatus) \
    X(glGetUniformLocation, GetUniformLocation) X(glGenBuffers, GenBuffers) X(glBufferData, BufferData) \
    X(glBufferSubData, BufferSubData) X(glDeleteBuffers, DeleteBuffers) X(glBindBuffer, BindBuffer)     \
    X(glEnableVertexAttribArray, EnableVertexAttribArray) X(glVertexAttribPointer, VertexAttribPointer) \
    X(glGetShaderiv, GetShaderiv) X(glGetProgramiv, GetProgramiv) X(glGetProgramInfoLog, GetProgramInfoLog) \
    X(glRenderbufferStorageMultisample, RenderbufferStorageMultisample)                                 \
    X(glRenderbufferStorage, RenderbufferStorage) X(glGenRenderbuffers, GenRenderbuffers)               \
    X(glBindRenderbuffer, BindRenderbuffer) X(glDeleteRenderbuffers, DeleteRenderbuffers)               \
    X(glFramebufferRenderbuffer, FramebufferRenderbuffer) X(glBlitFramebuffer, BlitFramebuffer)         \
    X(glGenerateMipmap, GenerateMipmap) X(glBlendFuncSeparate, BlendFuncSeparate)                       \
    X(glGetActiveUniform, GetActiveUniform) X(glDrawBuffers, DrawBuffers)

// The OpenGL ES table. Its member names match the desktop table's, so shared code such as
// GLTextures.cpp can write gl.GenerateMipmap without knowing the platform. The two tables differ
// in extent, though: this one has 46 entries, the desktop one 67. DrawBuffers exists here only,
// while MapBuffer, CompressedTexImage3D, the matrix uniforms and others exist on the desktop only,
// so using one of those outside a platform check fails to compile on the other platform.
struct GLFunctions {
// Takes the pointer type from the header's own declaration, so this list needs no type column.
// X(glUseProgram, UseProgram) becomes decltype(&::glUseProgram) UseProgram = &::glUseProgram; the
// :: makes the lookup start at global scope, outside the Halvex namespaces. As the address is
// taken directly, a function the library doesn't have shows up as a build error, not as a null
// pointer at run time.
#define HALVEX_GLES_MEMBER(name, member) decltype(&::name) member = &::name;
    // The initializers run when gl itself is constructed, so no load call is needed before the
    // members can be used.
    HALVEX_GLES_FUNCTIONS(HALVEX_GLES_MEMBER)
#undef HALVEX_GLES_MEMBER
};
#else

// The window system's pixel format choice, third in the list.
#ifdef _WIN32
#define HALVEX_GL_CHOOSE_FORMAT wglChoosePixelFormatARB
#else
// Being a macro, this has to be expanded before it is turned into text: the loader must ask for
// "glXChooseFBConfig", not for "HALVEX_GL_CHOOSE_FORMAT". LoadGLFunctions gets that by stringizing
// through a second macro, and any other code that makes a string from the name column needs the
// same step. Both platforms store the result in the one member ChooseFormat, typed GLGenericProc
// because the two functions have different signatures.
#define HALVEX_GL_CHOOSE_FORMAT glXChooseFBConfig
#endif

// An entry point whose type the caller casts to when it uses it.
using GLGenericProc = void (*)();

// X(pointer type, name it is loaded by, member name)
#define HALVEX_GL_FUNCTIONS(X)                                                                         \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTexture, ClientActiveTexture)                        \
    X(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fv, MultiTexCoord4fv)                                 \
    X(GLGenericProc, HALVEX_GL_CHOOSE_FORMAT, ChooseFormat)                                             \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB, ActiveTexture)                                    \
    X(PFNGLCOMPRESSEDTEXIMAGE3DARBPROC, glCompressedTexImage3DARB, CompressedTexImage3D)               \
    X(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB, CompressedTexImage2D)               \
    X(PFNGLCOMPRESSEDTEXIMAGE1DARBPROC, glCompressedTexImage1DARB, CompressedTexImage1D)               \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC, glCompressedTexSubImage3DARB, CompressedTexSubImage3D)      \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC, glCompressedTexSubImage2DARB, CompressedTexSubImage2D)      \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC, glCompressedTexSubImage1DARB, CompressedTexSubImage1D)      \
    X(PFNGLGETCOMPRESSEDTEXIMAGEARBPROC, glGetCompressedTexImageARB, GetCompressedTexImage)            \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB, DisableVertexAttribArray)   \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT, BindFramebuffer)                              \
    X(PFNGLVERTEXATTRIB4FVPROC, glVertexAttrib4fv, VertexAttrib4fv)                                    \
    X(PFNGLBINDATTRIBLOCATIONARBPROC, glBindAttribLocationARB, BindAttribLocation)                     \
    X(PFNGLUSEPROGRAMPROC, glUseProgram, UseProgram)                                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram, LinkProgram)                                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader, AttachShader)                                             \
    X(PFNGLDETACHSHADERPROC, glDetachShader, DetachShader)                                             \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation, GetAttribLocation)                              \
    X(PFNGLUNIFORM1IPROC, glUniform1i, Uniform1i)                                                      \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv, Uniform1iv)                                                   \
    X(PFNGLUNIFORM2IVPROC, glUniform2iv, Uniform2iv)                                                   \
    X(PFNGLUNIFORM3IVPROC, glUniform3iv, Uniform3iv)                                                   \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv, Uniform4iv)                                                   \
    X(PFNGLUNIFORM1FPROC, glUniform1f, Uniform1f)                                                      \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv, Uniform4fv)                                                   \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv, Uniform3fv)                                                   \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv, Uniform2fv)                                                   \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv, Uniform1fv)                                                   \
    X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv, UniformMatrix2fv)                                 \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv, UniformMatrix3fv)                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv, UniformMatrix4fv)                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog, GetShaderInfoLog)                                 \
    X(PFNGLCOMPILESHADERPROC, glCompileShader, CompileShader)                                          \
    X(PFNGLSHADERSOURCEPROC, glShaderSource, ShaderSource)                                             \
    X(PFNGLCREATESHADERPROC, glCreateShader, CreateShader)                                             \
    X(PFNGLDELETESHADERPROC, glDeleteShader, DeleteShader)                                             \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram, CreateProgram)                                          \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram, DeleteProgram)                                          \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT, GenFramebuffers)                              \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT, DeleteFramebuffers)                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT, FramebufferTexture2D)               \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT, CheckFramebufferStatus)         \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation, GetUniformLocation)                           \
    X(PFNGLGENBUFFERSPROC, glGenBuffers, GenBuffers)                                                   \
    X(PFNGLBUFFERDATAPROC, glBufferData, BufferData)                                                   \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData, BufferSubData)                                          \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers, DeleteBuffers)                                          \
    X(PFNGLBINDBUFFERPROC, glBindBuffer, BindBuffer)                                                   \
    X(PFNGLMAPBUFFERPROC, glMapBuffer, MapBuffer)                                                      \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer, UnmapBuffer)                                                \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray, EnableVertexAttribArray)            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer, VertexAttribPointer)                        \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv, GetShaderiv)                                                \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv, GetProgramiv)                                             \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog, GetProgramInfoLog)                              \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT,                 \
      RenderbufferStorageMultisample)                                                                  \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT, RenderbufferStorage)                  \
    X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT, GenRenderbuffers)                           \
    X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT, BindRenderbuffer)                           \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT, DeleteRenderbuffers)                  \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT, FramebufferRenderbuffer)      \
    X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT, BlitFramebuffer)                              \
    X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT, GenerateMipmap)                                 \
    X(PFNGLBLENDFUNCSEPARATEEXTPROC, glBlendFuncSeparateEXT, BlendFuncSeparate)                        \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform, GetActiveUniform)

// The desktop table. Members carry the plain name even where the function is loaded under an ARB
// or EXT one: gl.BindFramebuffer holds glBindFramebufferEXT, for example. The pointer type, the
// loaded name and the member in a list entry must belong together, since the loader casts whatever
// it gets to the given type and the compiler can't check that the signature fits. ChooseFormat
// must be cast to its real type before it is called, as GLGenericProc has neither its parameters
// nor its calling convention.
struct GLFunctions {
// Uses the type and member columns and ignores the name, so X(PFNGLUSEPROGRAMPROC, glUseProgram,
// UseProgram) becomes PFNGLUSEPROGRAMPROC UseProgram = nullptr. The null start value matters: an
// entry that hasn't been loaded, or that the loader couldn't find, can be told from a usable one
// by a null test.
#define HALVEX_GL_MEMBER(type, name, member) type member = nullptr;
    // Members are declared in list order, but nothing here depends on that order, as the loading
    // and counting code goes by member name or by number of entries.
    HALVEX_GL_FUNCTIONS(HALVEX_GL_MEMBER)
#undef HALVEX_GL_MEMBER
};
#endif

// The process's entry points, filled by LoadGLFunctions.
extern GLFunctions gl;

// Resolves every name through the loader. Returns false when any is missing
// (and stays false for the process, as a missing driver entry point does not
// come back); loading goes on past a missing one.
bool LoadGLFunctions(void* (*resolve)(const char* name));

// How many entry points the table holds.
int GLFunctionCount();

} // namespace Graphics
} // namespace Halvex
