/*
 * Holds the one table gl and fills it by expanding the header's function list: once to resolve and
 * store each pointer, once to count the entries. On OpenGL ES the table is already filled by its
 * member initializers, so loading has nothing to do.
 */
#include "GLFunctions.h"

namespace Halvex {
namespace Graphics {

GLFunctions gl;

#ifdef HALVEX_GLES
bool LoadGLFunctions(void* (*)(const char* name)) { return true; }

int GLFunctionCount()
{
    int count = 0;
#define HALVEX_GLES_COUNT(name, member) ++count;
    HALVEX_GLES_FUNCTIONS(HALVEX_GLES_COUNT)
#undef HALVEX_GLES_COUNT
    return count;
}
#else
namespace {

bool allLoaded = true;

} // namespace

bool LoadGLFunctions(void* (*resolve)(const char* name))
{
// Through a second macro, so a name given as a macro is expanded first.
#define HALVEX_GL_NAME(name) #name
#define HALVEX_GL_LOAD(type, name, member)                   \
    gl.member = reinterpret_cast<type>(resolve(HALVEX_GL_NAME(name))); \
    if (!gl.member) {                                       \
        allLoaded = false;                                  \
    }
    // Expands to one assignment and null check per entry, so a repeated call resolves the whole
    // table again.
    HALVEX_GL_FUNCTIONS(HALVEX_GL_LOAD)
#undef HALVEX_GL_LOAD
    return allLoaded;
}

int GLFunctionCount()
{
    int count = 0;
#define HALVEX_GL_COUNT(type, name, member) ++count;
    HALVEX_GL_FUNCTIONS(HALVEX_GL_COUNT)
#undef HALVEX_GL_COUNT
    return count;
}
#endif

} // namespace Graphics
} // namespace Halvex
