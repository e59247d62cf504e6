#pragma once

namespace Torvu {
class DemoScript;
}

namespace Parvo {

// Makes the show's layers and registers them with the script under their
// names, in the show's order ("progressbar", "bass", "slimeBall",
// "cubetree", "rectifier", "pipes", "bunkers"). The layers live until the
// process ends.
void RegisterLayers(Torvu::DemoScript* script);

} // namespace Parvo
