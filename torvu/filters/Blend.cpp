/*
 * Brackets the children's drawing with blend and depth state; the four operands are read at each
 * Run, so a change to them applies from the next one.
 */
#include "Blend.h"

#include "torvu/services/Services.h"
#include "halvex/render/State.h"

namespace Torvu {
namespace Filters {

void Blend::Run(float time, float start, float end)
{
    Halvex::Utils::State* state = Services::Current()->GetState();
    state->EnableBlending(sourceColor, destinationColor, sourceAlpha, destinationAlpha);
    state->DisableDepthTest();
    TimelineElementArray::Run(time, start, end);
    state->DisableBlending();
    state->EnableDepthTest(Halvex::Graphics::CompareFunctionLessEqual);
}

} // namespace Filters
} // namespace Torvu
