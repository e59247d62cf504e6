// Spline files, as the script's spline tables load them, then sampled.

#include "tests/fuzz/FuzzTarget.h"
#include "torvu/timeline/SplineArray.h"

// The input becomes a spline table, and each spline in it is evaluated before, at, inside and far
// beyond 0 to 1, with both values of the flag. A table with no splines skips the loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.xml"] = Fuzz::Bytes(data, size);
    Fuzz::Refusable([&] {
        Torvu::SplineArray splines("a.xml", &environment.proxy);
        for (int i = 0; i < splines.Count(); ++i) {
            for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 1e6f}) {
                splines[i]->Evaluate(t, false);
                splines[i]->Evaluate(t, true);
            }
        }
    });
    return 0;
}
