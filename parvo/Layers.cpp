/*
 * Makes one object of each layer type and hands it to the demo script under a fixed name.
 */
#include "Layers.h"

#include "BassMesh.h"
#include "Bunkers.h"
#include "CubeTree.h"
#include "PipeFlyby.h"
#include "Progressbar.h"
#include "Rectifier.h"
#include "VectorSlime.h"
#include "torvu/script/DemoScript.h"

#include <memory>

namespace Parvo {

void RegisterLayers(Torvu::DemoScript* script)
{
    // Each temporary unique_ptr is passed straight on, so nothing here keeps a pointer to a layer.
    // The constructors run in this order.
    script->RegisterLayer("progressbar", std::make_unique<Progressbar>());
    script->RegisterLayer("bass", std::make_unique<BassMesh>());
    script->RegisterLayer("slimeBall", std::make_unique<VectorSlime>());
    script->RegisterLayer("cubetree", std::make_unique<CubeTree>());
    script->RegisterLayer("rectifier", std::make_unique<Rectifier>());
    script->RegisterLayer("pipes", std::make_unique<PipeFlyby>());
    script->RegisterLayer("bunkers", std::make_unique<Bunkers>());
}

} // namespace Parvo
