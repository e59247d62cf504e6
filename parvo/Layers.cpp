#include "Layers.h"

#include "BassMesh.h"
#include "Bunkers.h"
#include "CubeTree.h"
#include "PipeFlyby.h"
#include "Progressbar.h"
#include "Rectifier.h"
#include "VectorSlime.h"
#include "torvu/script/DemoScript.h"

namespace Parvo {

void RegisterLayers(Torvu::DemoScript* script)
{
    script->RegisterLayer("progressbar", new Progressbar);
    script->RegisterLayer("bass", new BassMesh);
    script->RegisterLayer("slimeBall", new VectorSlime);
    script->RegisterLayer("cubetree", new CubeTree);
    script->RegisterLayer("rectifier", new Rectifier);
    script->RegisterLayer("pipes", new PipeFlyby);
    script->RegisterLayer("bunkers", new Bunkers);
}

} // namespace Parvo
