/*
 * Draws a dark bar of full length and a brighter one over it whose right edge follows the
 * progress, as two rectangles in one triangle list.
 */
#include "Progressbar.h"

#include "halvex/render/State.h"

namespace Parvo {

void Progressbar::Load()
{
    program.Load("Shaders/Loader.cg");
    stream.Reset(new Halvex::Utils::GeoStream(Torvu::Services::Current()->GetDevice(), 12));
}

void Progressbar::Run(float progress, float fade, float)
{
    Torvu::Services* services = Torvu::Services::Current();
    services->GetDevice()->SetProgram(program.Get());
    // Both rectangles lie at z = 0, so their drawing order alone decides which shows.
    services->GetState()->DisableDepthTest();
    stream->Begin(Halvex::Graphics::PrimitiveTypeTriangleList);
    const float b = 1 - fade;
    auto rectangle = [&](float x1) {
        const float x0 = -0.625f, y0 = -0.0625f, y1 = 0.0625f;
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (const auto& c : corners) {
            stream->Vertex(c[0], c[1], 0, 1);
        }
    };
    stream->Color(0.2f * b, 0.2f * b, 0.2f * b, 0);
    rectangle(0.625f);
    stream->Color(b, b, b, 0.5f);
    // Progress 0 gives -0.625, no width; 0.5 gives 0, the middle; 1 gives 0.625, the dark bar's
    // end.
    rectangle(progress * 1.25f - 0.625f);
    stream->End(true);
    services->GetState()->EnableDepthTest(Halvex::Graphics::CompareFunctionLessEqual);
}

} // namespace Parvo
