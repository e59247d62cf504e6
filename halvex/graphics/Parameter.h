#pragma once

#include "SamplerState.h"
#include "Texture.h"
#include "halvex/utils/String.h"

#include <cstdint>

namespace Halvex {
namespace Graphics {

enum ParameterType {
    ParameterTypeNone = 0,
    ParameterTypeFloat = 1,
    ParameterTypeInt = 2,
    ParameterTypeBool = 3,
    ParameterTypeFloat2 = 4,
    ParameterTypeFloat3 = 5,
    ParameterTypeFloat4 = 6,
    ParameterTypeInt2 = 7,
    ParameterTypeInt3 = 8,
    ParameterTypeInt4 = 9,
    ParameterTypeBool2 = 10,
    ParameterTypeBool3 = 11,
    ParameterTypeBool4 = 12,
    ParameterTypeFloat2x2 = 13,
    ParameterTypeFloat3x3 = 14,
    ParameterTypeFloat4x4 = 15,
    ParameterTypeInt2x2 = 16,
    ParameterTypeInt3x3 = 17,
    ParameterTypeInt4x4 = 18,
    ParameterTypeBool2x2 = 19,
    ParameterTypeBool3x3 = 20,
    ParameterTypeBool4x4 = 21,
    ParameterTypeSampler2D = 22,
    ParameterTypeSamplerCube = 23,
    ParameterTypeSampler3D = 24,
};

// A named uniform of a program, shared by its two stages: every set writes to
// each stage that declares the name. A name neither stage declares gives an
// invalid parameter, which takes values without effect. Owned by its program.
//
// Values: count consecutive groups of n values (count array elements from
// element 0); matrices column by column. Booleans are one byte each.
class Parameter : public Object {
public:
    virtual Utils::String GetName() = 0;
    virtual ParameterType GetType() = 0;
    virtual int GetArraySize() = 0;
    virtual bool IsValid() = 0;
    virtual void SetSampler(int count, Texture* const* textures, SamplerState* const* states) = 0;
    virtual void SetSampler(int count, Texture* const* textures) = 0;
    virtual void SetSampler(Texture* texture, SamplerState* state) = 0;
    virtual void SetSampler(Texture* texture) = 0;
    virtual void SetFloat(int count, const float* values) = 0;
    virtual void SetFloat2(int count, const float* values) = 0;
    virtual void SetFloat3(int count, const float* values) = 0;
    virtual void SetFloat4(int count, const float* values) = 0;
    virtual void SetInt(int count, const int32_t* values) = 0;
    virtual void SetInt2(int count, const int32_t* values) = 0;
    virtual void SetInt3(int count, const int32_t* values) = 0;
    virtual void SetInt4(int count, const int32_t* values) = 0;
    virtual void SetBool(int count, const bool* values) = 0;
    virtual void SetBool2(int count, const bool* values) = 0;
    virtual void SetBool3(int count, const bool* values) = 0;
    virtual void SetBool4(int count, const bool* values) = 0;
    virtual void SetMatrix2x2(int count, const float* values) = 0;
    virtual void SetMatrix3x3(int count, const float* values) = 0;
    virtual void SetMatrix4x4(int count, const float* values) = 0;
};

} // namespace Graphics
} // namespace Halvex
