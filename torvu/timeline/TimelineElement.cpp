/*
 * The default RunCustom throws, so one child without an override ends a TimelineElementArray's
 * whole pass.
 */
#include "TimelineElement.h"

#include "halvex/utils/Exception.h"

namespace Torvu {

void TimelineElement::RunCustom(float time, float start, float end)
{
    throw Halvex::Exception("TimelineElement::RunCustom() not implemented!");
}

} // namespace Torvu
