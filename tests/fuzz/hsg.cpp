// HSG scenes: loaded, then posed and drawn at a few times, so the animation
// and skin paths run as a layer runs them.

#include "tests/fuzz/FuzzTarget.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Environment environment;
    environment.files->files["a.hsg"] = Fuzz::Bytes(data, size);
    environment.files->files["SuperShader.cg"] =
        "uniform sampler2D DiffuseMap;\nuniform float4 DiffuseColor;\nuniform float4x4 Bones[64];\n";
    Fuzz::Refusable([&] {
        Halvex::AddOns::SuperShader shader(&environment.proxy);
        environment.services.superShader = &shader;
        Halvex::Utils::Assets::Scene* scene = environment.proxy.LoadScene("a.hsg", nullptr);
        for (float time : {0.0f, 0.4f, 1.7f, 30.0f}) {
            Torvu::UpdateScene(scene->root.GetFirstChild(), &environment.services.recordingTransform.GetWorld(), time);
            Torvu::DrawScene(scene->root.GetFirstChild());
        }
        environment.services.superShader = nullptr;
    });
    return 0;
}
