/*
 * Turns a list of weights into loading progress and redraws the loading screen at each step. The
 * constructor sums the interval lengths, StepLoader passes on calls made while loading, and Step
 * adds the next weight and presents one frame. With weights 1 and 3, two active steps draw at 0.25
 * and then at 1.
 */
#include "Loader.h"

#include "torvu/services/Services.h"
#include "halvex/graphics/Device.h"
#include "halvex/utils/UtilsException.h"

#include <cmath>

namespace Torvu {

using Halvex::Utils::String;
using Halvex::Utils::Xml::Element;

Loader::Loader(const String& descriptionName, Halvex::Utils::Assets::Proxy* proxy)
{
    Element* root = proxy->LoadXml(descriptionName, this);
    for (Element* e = static_cast<Element*>(root->GetFirstChildElement()); e;
         e = static_cast<Element*>(e->GetNextSiblingElement())) {
        if (e->GetName() == "interval" && e->HasAttribute("length")) {
            // The bar's fraction divides by the total: a negative, infinite or
            // NaN length would draw it backwards or not at all.
            const float length = e->GetAttribute("length").Trim().ToDecimalFloat();
            // Testing the sum rejects a NaN or infinite length, and also finite lengths that
            // overflow together. Zero passes.
            if (length < 0 || !std::isfinite(total + length)) {
                throw Halvex::Utils::UtilsException(String("Invalid interval length: ") + e->GetAttribute("length"));
            }
            intervals.Add(length);
            total += length;
        }
    }
}

void Loader::Run(float time, float start, float end)
{
    Halvex::Graphics::Device* device = Services::Current()->GetDevice();
    // The colour buffer keeps the previous loading frame.
    device->Clear(Halvex::Graphics::ClearDepth, 0, 0, 0, 0, 1.0f, 0);
    TimelineElementArray::Run(time, start, end);
    device->Present();
}

void Loader::Step()
{
    ++steps;
    // Inactive steps, and those after the last weight, redraw at the same fraction, so progress
    // stops at the total.
    if (active && next < intervals.Count()) {
        progress += intervals[next];
        ++next;
    }
    Run(Fraction(), 0, 1.0f);
}

void StepLoader()
{
    Services* services = Services::Current();
    if (!services || !services->IsLoading() || services->IsRunning()) {
        return;
    }
    if (Loader* loader = services->GetLoader()) {
        loader->Step();
    }
}

} // namespace Torvu
