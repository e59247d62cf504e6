#pragma once

// The enumerations and description records of the device contract. Their
// numbers are part of the contract: both backends translate them and reject
// any other value. Each count is what a backend's translation table for the
// enumeration must hold, checked where the table is written.

#include <cstdint>

namespace Halvex {
namespace Graphics {

enum PixelFormat {
    PixelFormatR8G8B8A8 = 0,
    PixelFormatFloatR16 = 1,
    PixelFormatFloatR32 = 2,
    PixelFormatFloatR16G16B16A16 = 3,
    PixelFormatFloatR32G32B32A32 = 4,
    PixelFormatLuminance8 = 5,
    PixelFormatDepth24Stencil8 = 6,
    PixelFormatDepth16 = 7,
    PixelFormatDXT1 = 8,
    PixelFormatDXT3 = 9,
    PixelFormatDXT5 = 10,
};
constexpr int pixelFormatCount = 11;

// Of the back buffer.
enum DepthStencilFormat {
    DepthStencilFormatD16 = 0,
    DepthStencilFormatD24S8 = 1,
    DepthStencilFormatD32F = 2,  // Direct3D 9 only
    DepthStencilFormatReserved = 3,
};

enum BufferMode {
    BufferModeStatic = 0,
    BufferModeDynamic = 1,
    BufferModeVolatile = 2,  // rewritten as a whole, possibly every frame
};
constexpr int bufferModeCount = 3;

enum LockMode {
    LockModeReadOnly = 0,
    LockModeWriteOnly = 1,
    LockModeReadWrite = 2,
};
constexpr int lockModeCount = 3;

enum IndexType {
    IndexType32 = 0,
    IndexType16 = 1,
};

enum PrimitiveType {
    PrimitiveTypePoints = 0,
    PrimitiveTypeLineList = 1,
    PrimitiveTypeLineStrip = 2,
    PrimitiveTypeTriangleList = 3,
    PrimitiveTypeTriangleStrip = 4,
};
constexpr int primitiveTypeCount = 5;

enum DataType {
    DataTypeInt8 = 0,
    DataTypeUInt8 = 1,
    DataTypeInt16 = 2,
    DataTypeUInt16 = 3,
    DataTypeFloat32 = 4,
};
constexpr int dataTypeCount = 5;

enum BlendOperand {
    BlendOperandZero = 0,
    BlendOperandOne = 1,
    BlendOperandSourceAlpha = 2,
    BlendOperandOneMinusSourceAlpha = 3,
    BlendOperandSourceColor = 4,
    BlendOperandOneMinusSourceColor = 5,
    BlendOperandDestinationAlpha = 6,
    BlendOperandOneMinusDestinationAlpha = 7,
    BlendOperandDestinationColor = 8,
    BlendOperandOneMinusDestinationColor = 9,
};
constexpr int blendOperandCount = 10;

enum CompareFunction {
    CompareFunctionAlways = 0,
    CompareFunctionLess = 1,
    CompareFunctionLessEqual = 2,
    CompareFunctionEqual = 3,
    CompareFunctionNotEqual = 4,
    CompareFunctionGreaterEqual = 5,
    CompareFunctionGreater = 6,
    CompareFunctionNever = 7,
};
constexpr int compareFunctionCount = 8;

enum StencilOperation {
    StencilOperationZero = 0,
    StencilOperationKeep = 1,
    StencilOperationReplace = 2,
    StencilOperationIncrement = 3,
    StencilOperationDecrement = 4,
    StencilOperationInvert = 5,
};
constexpr int stencilOperationCount = 6;

enum CullFace {
    CullFaceNone = 0,
    CullFaceFront = 1,
    CullFaceBack = 2,
};

// Any value other than clockwise means counter-clockwise.
enum FrontFace {
    FrontFaceClockwise = 0,
    FrontFaceCounterClockwise = 1,
};

enum FilterMode {
    FilterModeNone = 0,
    FilterModePoint = 1,
    FilterModeLinear = 2,
};
constexpr int filterModeCount = 3;

enum AddressMode {
    AddressModeWrap = 0,
    AddressModeClamp = 1,
};
constexpr int addressModeCount = 2;

enum TextureFace {
    TextureFacePositiveX = 0,
    TextureFacePositiveY = 1,
    TextureFacePositiveZ = 2,
    TextureFaceNegativeX = 3,
    TextureFaceNegativeY = 4,
    TextureFaceNegativeZ = 5,
};
constexpr int textureFaceCount = 6;

enum TextureType {
    TextureType2D = 0,
    TextureType3D = 1,
    TextureTypeCube = 2,
};

enum ShaderType {
    ShaderTypePixel = 0,
    ShaderTypeVertex = 1,
    ShaderTypeGeometry = 2,
};

// The shading languages IsShaderLanguageSupported asks about.
enum ShadingLanguage {
    ShadingLanguageCg = 1,    // the OpenGL backend's
    ShadingLanguageHlsl = 2,  // Direct3D 9's
};

// A bit set.
enum ClearFlags {
    ClearColor = 1,
    ClearDepth = 2,
    ClearStencil = 4,
};

enum RenderTargetStatus {
    RenderTargetStatusComplete = 0,      // or nothing bound
    RenderTargetStatusUnsupported = 1,   // a combination the hardware does not take
    RenderTargetStatusIncomplete = 2,
};

// The codes of the graphics subsystem's exceptions.
enum ErrorCode {
    ErrorApiCall = 0,          // an API call failed (or the OpenGL shader compiler reported errors)
    ErrorIncompatibleData = 1,
    ErrorUnsupported = 2,
    ErrorInvalidState = 3,
    ErrorEnumOutOfRange = 4,
    ErrorShaderCompileD3D9 = 5,
    ErrorDeviceCreation = 6,
};

// Option bits of the device factories.
enum DeviceOption {
    DeviceOptionFullscreen = 1,
    DeviceOptionVerticalSync = 2,
    DeviceOptionPerformanceAdapter = 4,  // Direct3D 9 only
    DeviceOptionShadingGLSL = 8,         // OpenGL only: the shaders translated to GLSL instead of Cg
    DeviceOptionGLSLPackedOnly = 16,     // OpenGL on GLSL only: the build's translations, none made at run time
};

struct BlendStateDesc {
    bool enable;
    int32_t sourceColor;       // BlendOperand
    int32_t destinationColor;  // BlendOperand
    int32_t sourceAlpha;       // BlendOperand
    int32_t destinationAlpha;  // BlendOperand
    bool writeRed;
    bool writeGreen;
    bool writeBlue;
    bool writeAlpha;
};

struct DepthStencilStateDesc {
    bool depthTestEnable;
    int32_t depthCompare;  // CompareFunction
    bool depthWriteEnable;
    bool stencilEnable;
    int32_t stencilCompare;  // CompareFunction
    int32_t stencilReference;
    uint32_t stencilReadMask;
    uint32_t stencilWriteMask;
    int32_t stencilFail;       // StencilOperation
    int32_t stencilDepthFail;  // StencilOperation
    int32_t stencilPass;       // StencilOperation
};

struct RasterizerStateDesc {
    float pointSize;
    float lineWidth;
    int32_t frontFace;  // FrontFace
    int32_t cullFace;   // CullFace
    bool scissorTestEnable;
};

// Magnification and minification must not be none; the mip filter may be.
struct SamplerStateDesc {
    int32_t magFilter;  // FilterMode
    int32_t minFilter;  // FilterMode
    int32_t mipFilter;  // FilterMode
    int32_t addressU;   // AddressMode
    int32_t addressV;   // AddressMode
    int32_t addressW;   // AddressMode
};

// Six 32-bit words.
struct InputElement {
    int32_t attributeIndex;  // 0-15: the semantic map entry naming the shader input
    int32_t stream;          // vertex-buffer slot, 0-15
    int32_t componentCount;  // 1-4
    int32_t offset;          // bytes from the start of a vertex
    int32_t type;            // DataType
    int32_t normalize;       // integer components mapped to 0..1 or -1..1
};

} // namespace Graphics
} // namespace Halvex
