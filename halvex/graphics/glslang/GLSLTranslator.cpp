// The translation to GLSL, in sections: HLSL to SPIR-V (glslang), SPIR-V to
// GLSL (SPIRV-Cross), and the uniform block's layout.

#include "GLSLTranslator.h"

#include "halvex/utils/UtilsException.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <mutex>

namespace Halvex {
namespace Graphics {

namespace {

[[noreturn]] void Fail(const std::string& message) { throw Utils::UtilsException(message.c_str(), 0); }

// ---------------------------------------------------------------- HLSL to SPIR-V

std::vector<uint32_t> CompileToSpirv(const std::string& source, const std::string& fileName,
                                     const std::string& entryPoint, EShLanguage language)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { glslang::InitializeProcess(); });

    glslang::TShader shader(language);
    const char* text = source.c_str();
    const int length = int(source.size());
    const char* name = fileName.c_str();
    shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setSourceEntryPoint(entryPoint.c_str());
    // The shaders' POSITION output is the clip-space position, as in shader
    // model 3; glslang takes only SV_Position for it. A vertex input of that
    // name stays an input.
    shader.setPreamble("#define HALVEX_HLSL 1\n#define HALVEX_GLSL 1\n#define POSITION SV_Position\n");
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Semantics survive in the SPIR-V, to name varyings and attributes by.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    // sampler2D and tex2D as shader model 3 has them: a texture and its sampling in one.
    const EShMessages messages =
        EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        Fail(std::string("GLSL translation of ") + fileName + " (" + entryPoint + "):\n" + shader.getInfoLog());
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        Fail(std::string("GLSL translation of ") + fileName + " (" + entryPoint + "):\n" + program.getInfoLog());
    }
    std::vector<uint32_t> spirv;
    glslang::SpvOptions options;
    // HLSL's SPIR-V is legal only after the optimizer's legalisation passes.
    options.disableOptimizer = false;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &options);
    if (spirv.empty()) {
        Fail(std::string("GLSL translation of ") + fileName + " (" + entryPoint + "): no SPIR-V\n" +
             logger.getAllMessages());
    }
    return spirv;
}

// ---------------------------------------------------------------- the block's layout

ParameterType TypeOf(const spirv_cross::SPIRType& type, const std::string& where)
{
    using spirv_cross::SPIRType;
    if (type.basetype == SPIRType::Float) {
        if (type.columns == 1) {
            static const ParameterType vectors[] = {ParameterTypeFloat, ParameterTypeFloat2, ParameterTypeFloat3,
                                                    ParameterTypeFloat4};
            return vectors[type.vecsize - 1];
        }
        if (type.columns == type.vecsize && type.columns >= 2) {
            static const ParameterType matrices[] = {ParameterTypeFloat2x2, ParameterTypeFloat3x3,
                                                     ParameterTypeFloat4x4};
            return matrices[type.columns - 2];
        }
    }
    Fail("GLSL translation of " + where + ": only float scalars, vectors and square matrices can be uniforms");
}

void ReadBlock(spirv_cross::CompilerGLSL& compiler, const spirv_cross::Resource& block, const std::string& where,
               GLSLStage& out)
{
    const spirv_cross::SPIRType& type = compiler.get_type(block.base_type_id);
    for (uint32_t i = 0; i < uint32_t(type.member_types.size()); ++i) {
        const spirv_cross::SPIRType& member = compiler.get_type(type.member_types[i]);
        GLSLUniform u;
        u.name = compiler.get_member_name(block.base_type_id, i);
        u.type = TypeOf(member, where + ", uniform " + u.name);
        u.offset = int(compiler.type_struct_member_offset(type, i) / 4);
        u.arraySize = member.array.empty() ? 1 : int(member.array[0]);
        u.arrayStride = member.array.empty() ? 0 : int(compiler.type_struct_member_array_stride(type, i) / 4);
        const bool rowMajor = compiler.has_member_decoration(block.base_type_id, i, spv::DecorationRowMajor);
        if (member.columns > 1) {
            // The vectors as stored; the source's mul(M, v) sees them as M's columns.
            u.vectors = int(rowMajor ? member.vecsize : member.columns);
            u.components = int(rowMajor ? member.columns : member.vecsize);
            u.vectorStride = int(compiler.type_struct_member_matrix_stride(type, i) / 4);
        } else {
            u.vectors = 1;
            u.components = int(member.vecsize);
            u.vectorStride = 4;
        }
        out.uniforms.push_back(u);
    }
    out.blockVectors = int((compiler.get_declared_struct_size(type) + 15) / 16);
}

} // namespace

// ---------------------------------------------------------------- SPIR-V to GLSL

GLSLStage TranslateToGLSL(const std::string& source, const std::string& fileName, const std::string& entryPoint,
                          ShaderType stage, GLSLTarget target)
{
    if (stage != ShaderTypeVertex && stage != ShaderTypePixel) {
        Fail("GLSL translation of " + fileName + ": only vertex and pixel shaders");
    }
    const bool vertex = stage == ShaderTypeVertex;
    const std::string where = fileName + " (" + entryPoint + ")";
    std::vector<uint32_t> spirv = CompileToSpirv(source, fileName, entryPoint, vertex ? EShLangVertex : EShLangFragment);
    GLSLStage out;
    try {
        spirv_cross::CompilerGLSL compiler(std::move(spirv));
        const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        if (resources.uniform_buffers.size() > 1) {
            Fail("GLSL translation of " + where + ": more than one uniform block");
        }
        for (const spirv_cross::Resource& block : resources.uniform_buffers) {
            ReadBlock(compiler, block, where, out);
            // One vec4 array a stage: the device sets it whole, once a draw at most.
            out.block = vertex ? "VertexUniforms" : "PixelUniforms";
            compiler.set_name(block.base_type_id, out.block);
            compiler.set_name(block.id, out.block);
            compiler.flatten_buffer_block(block.id);
        }
        for (const spirv_cross::Resource& sampler : resources.sampled_images) {
            const spirv_cross::SPIRType& type = compiler.get_type(sampler.type_id);
            out.samplers.push_back({compiler.get_name(sampler.id), type.image.dim == spv::DimCube});
        }
        // Varyings by semantic: the stages of a program meet by name before GLSL 4.1 and in ESSL 3.00.
        const auto semantic = [&](uint32_t id) {
            std::string s = compiler.get_decoration_string(id, spv::DecorationHlslSemanticGOOGLE);
            for (char& c : s) {
                c = char(std::toupper((unsigned char)c));
            }
            return s;
        };
        for (const spirv_cross::Resource& input : resources.stage_inputs) {
            std::string s = semantic(input.id);
            // Named so by the preamble; the device knows it by its own name.
            s = s == "SV_POSITION" ? "POSITION" : s;
            if (vertex) {
                const std::string name = "attribute_" + s;
                compiler.set_name(input.id, name);
                // The device places inputs by semantic (glBindAttribLocation);
                // a location in the text (ESSL 3.00 would write the SPIR-V's,
                // numbered by parameter order) would overrule it.
                compiler.unset_decoration(input.id, spv::DecorationLocation);
                out.attributes.push_back({name, s});
            } else {
                compiler.set_name(input.id, "varying_" + s);
            }
        }
        for (const spirv_cross::Resource& output : resources.stage_outputs) {
            if (vertex) {
                compiler.set_name(output.id, "varying_" + semantic(output.id));
            }
        }
        spirv_cross::CompilerGLSL::Options options;
        options.version = target == GLSLTarget120 ? 120 : 300;
        options.es = target == GLSLTargetEssl300;
        // Half the precision is not enough for positions and texture coordinates.
        options.fragment.default_float_precision = spirv_cross::CompilerGLSL::Options::Highp;
        options.fragment.default_int_precision = spirv_cross::CompilerGLSL::Options::Highp;
        compiler.set_common_options(options);
        out.text = compiler.compile();
    } catch (const spirv_cross::CompilerError& e) {
        Fail("GLSL translation of " + where + ": " + e.what());
    }
    return out;
}

} // namespace Graphics
} // namespace Halvex
