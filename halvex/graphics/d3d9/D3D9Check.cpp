/*
 * Turns failed Direct3D 9 results into exceptions that carry the call, the numeric result and,
 * where the table has one, its symbolic name.
 */
#include "D3D9Check.h"

#include "halvex/utils/Exception.h"

#include <d3d9.h>

namespace Halvex {
namespace Graphics {

const char* D3D9ResultName(HRESULT result)
{
    static const struct {
        HRESULT result;
        const char* name;
    } names[] = {
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
        {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
        {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
        {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_FAIL, "E_FAIL"},
    };
    for (const auto& n : names) {
        if (n.result == result) {
            return n.name;
        }
    }
    // A code outside the table has no name; D3D9Check passes this null on and the number still
    // identifies the failure.
    return nullptr;
}

void D3D9Check(HRESULT result, const char* call, const char* message, int code)
{
    // FAILED tests for a negative value, so success codes other than S_OK, such as S_FALSE, pass
    // too.
    if (FAILED(result)) {
        throw CallException(message, code, call, int32_t(result), D3D9ResultName(result));
    }
}

} // namespace Graphics
} // namespace Halvex
