#pragma once

#include "Asset.h"
#include "halvex/utils/InputStream.h"
#include "halvex/utils/Ref.h"

namespace Halvex {
namespace Utils {
namespace Assets {

class Proxy;

// Makes assets of some types from a name or an open stream. Owned by the proxy
// it is registered with. Returns a new asset or throws; never null.
class Loader : public Object {
public:
    // Opens name through the proxy's file system and hands the stream to the stream form.
    virtual Asset* Load(int type, const String& name, Proxy* proxy);
    virtual Asset* Load(int type, InputStream* stream, const String& name, Proxy* proxy);
    virtual bool CanLoad(int type) { return false; }
    virtual String GetName() { return "Unknown Loader"; }
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
