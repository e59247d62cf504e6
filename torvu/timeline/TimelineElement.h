// torvu/timeline/: the show's tree: timeline elements, the timelines that
// window them, the variables effects bind to and the splines that move them.
// Above services/.
#pragma once

namespace Torvu {

// A node of the show's tree. Run does this element's work for one frame at
// time, inside the window [start, end) of the nearest enclosing timeline.
// Built once by the script, which owns it and destroys it when it goes; one
// instance may sit at several places of the tree. Run allocates nothing.
class TimelineElement {
public:
    virtual ~TimelineElement() = default;
    virtual void Run(float time, float start, float end) = 0;
    // A second pass some filters ask of their children; throws unless an element implements it.
    virtual void RunCustom(float time, float start, float end);
};

} // namespace Torvu
