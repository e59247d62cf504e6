#pragma once

#include "Spline.h"
#include "halvex/assets/Proxy.h"

namespace Torvu {

// The splines of one spline file, by index in file order. Read once with the
// demo script; it owns its splines.
class SplineArray : public Halvex::Utils::Array<Spline4*> {
public:
    // Loads the XML asset through the proxy; throws on a malformed file.
    SplineArray(const Halvex::Utils::String& descriptor, Halvex::Utils::Assets::Proxy* proxy);
    ~SplineArray() override;

    const Halvex::Utils::String& GetDescriptor() const { return descriptor; }

private:
    Halvex::Utils::String descriptor;
};

} // namespace Torvu
