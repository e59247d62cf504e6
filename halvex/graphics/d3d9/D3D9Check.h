#pragma once

#include "halvex/utils/WindowsApi.h"

#include <d3d9.h>

namespace Halvex {
namespace Graphics {

// The name of a Direct3D result, or null for one this table does not know.
const char* D3D9ResultName(HRESULT result);

// Every Direct3D call whose failure is the caller's error goes through here:
// a failed result throws a CallException with the framework's message and
// code, naming the call and its result.
void D3D9Check(HRESULT result, const char* call, const char* message, int code = 0);

} // namespace Graphics
} // namespace Halvex
