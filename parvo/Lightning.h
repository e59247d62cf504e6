#pragma once

#include "LightningNode.h"
#include "torvu/loading/AssetPointer.h"
#include "halvex/utils/Array.h"
#include "halvex/utils/Ref.h"

namespace Parvo {

// Electric bolts drawn as additive ribbons that face the camera, all of them
// in one upload and one draw. The array holds the bolts, owned by whoever
// adds them; the component owns its stream. Made by a layer's Load.
class Lightning : public Halvex::Utils::Array<LightningNode*> {
public:
    // Room in the stream for that many fractal bolts (of 3 points and depth 3) and cores.
    Lightning(int fractals, int cores);

    // Ribbons widened across the view (sideways) or along the camera's up (upright).
    void DrawSideways(float amplitude, float interval);
    void DrawUpright(float amplitude, float interval);

    Halvex::Utils::GeoStream* GetStream() const { return stream.Get(); }

private:
    void Draw(const Vec3& direction, float amplitude, float interval);

    Torvu::ProgramPointer program;
    Halvex::Graphics::Parameter *tex, *color, *direction, *cameraRight, *cameraPosition;
    Torvu::TexturePointer texture;
    Halvex::Ref<Halvex::Utils::GeoStream> stream;
};

} // namespace Parvo
