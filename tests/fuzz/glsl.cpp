// The data archive's packs of GLSL translations: read, and what was read
// written and read back the same.

#include "halvex/graphics/glsl/GLSLTranslations.h"
#include "halvex/utils/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Halvex::Graphics::GLSLTranslations;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string written;
    try {
        written = GLSLTranslations::Read(bytes, "fuzz.pack").Write();
    } catch (const Halvex::Exception&) {
        return 0;
    }
    // A pack that was read is one the build could have written.
    if (GLSLTranslations::Read(written, "fuzz.pack").Write() != written) {
        std::abort();
    }
    return 0;
}
