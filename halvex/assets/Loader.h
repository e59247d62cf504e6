#pragma once

#include "Asset.h"
#include "halvex/utils/InputStream.h"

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

// Releases a stream however the load that opened it ends.
class StreamHolder {
public:
    explicit StreamHolder(InputStream* stream) : stream(stream) {}
    ~StreamHolder()
    {
        if (stream) {
            stream->Release();
        }
    }
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;

    // Throws "Managed nullpointer access attempt" when it holds nothing.
    InputStream* operator->() const;
    InputStream* Get() const { return stream; }

private:
    InputStream* stream;
};

} // namespace Assets
} // namespace Utils
} // namespace Halvex
