#include "halvex/assets/Proxy.h"

namespace Halvex {
namespace Utils {
namespace Assets {

// The registry order decides between loaders of one type: PNG before JPEG,
// a plain 2D texture before a cube map.
void AddStandardLoaders(Proxy& proxy)
{
}

} // namespace Assets
} // namespace Utils
} // namespace Halvex
