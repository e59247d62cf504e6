#pragma once

#include "torvu/loading/AssetPointer.h"
#include "torvu/render/Layer.h"
#include "halvex/render/GeoStream.h"
#include "halvex/utils/Ref.h"

namespace Parvo {

// The loading screen's layer: a thin bar across the middle that fills while
// the show loads and darkens while the loading screen fades out. The loader
// runs it with the loaded fraction as time and the fade as start.
class Progressbar : public Torvu::Layer {
public:
    void Load() override;
    void Run(float progress, float fade, float end) override;

    Torvu::ProgramPointer program;
    Halvex::Ref<Halvex::Utils::GeoStream> stream;
};

} // namespace Parvo
