// torvu/loading/: the loading screen and the asset pointers whose loads
// advance it. Above timeline/.
#pragma once

#include "torvu/timeline/TimelineElementArray.h"
#include "halvex/assets/Proxy.h"

namespace Torvu {

// The loading screen: drawn once per loading step, each step advancing the
// progress by the next weight of its description file. Its children get the
// progress (0 to 1) as time and the fade-out factor as start.
class Loader : public TimelineElementArray {
public:
    // Reads the weights from the description's <interval length="..."/> children.
    Loader(const Halvex::Utils::String& descriptionName, Halvex::Utils::Assets::Proxy* proxy);

    // Clears depth, runs the children, presents the frame.
    void Run(float time, float start, float end) override;

    // Consumes the next weight when active, then draws.
    void Step();
    // The fraction drawn at the next step without advancing (0 without weights).
    float Fraction() const { return total > 0 ? progress / total : 0.0f; }

    Halvex::Utils::Array<float> intervals;
    float total = 0;
    float progress = 0;
    int next = 0;
    // Every step taken, weighed or not (what the description should weigh).
    int steps = 0;
    bool active = false;
};

// One loading step: draws the script's loading screen while the application
// is loading and not yet running.
void StepLoader();

} // namespace Torvu
