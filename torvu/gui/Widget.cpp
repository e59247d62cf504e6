/*
 * Shares one set of GUI resources by counting live widgets: the constructor loads the set when the
 * count is zero, and the destructor gives it up when the count returns to zero. The first widget
 * needs current Services with a proxy and a device.
 */
#include "Widget.h"

#include "torvu/services/Services.h"
#include "halvex/assets/Proxy.h"

namespace Torvu {
namespace GUI {

Widget::Resources Widget::resources;
int Widget::count = 0;

Widget::Widget()
{
    if (count == 0) {
        Services* services = Services::Current();
        Halvex::Utils::Assets::Proxy* proxy = services->GetProxy();
        // Filled locally and published last, so a load that throws leaves the shared set and the
        // count untouched.
        Resources r;
        r.normal = proxy->LoadFont("Fonts/calibri.ttf:20", nullptr);
        r.bold = proxy->LoadFont("Fonts/calibrib.ttf:20", nullptr);
        r.small = proxy->LoadFont("Fonts/calibri.ttf:18", nullptr);
        r.program = proxy->LoadProgram("Shaders/ColorTex2D.cg", nullptr);
        r.resolution = r.program->GetParameter("Resolution");
        r.texture = r.program->GetParameter("Tex");
        r.quad = new Halvex::Utils::GeoStream(services->GetDevice(), 6);
        resources = r;
    }
    ++count;
}

Widget::~Widget()
{
    if (--count == 0) {
        // The fonts and the program are the proxy's; only the stream is ours.
        resources.quad->Release();
        resources = Resources();
    }
}

} // namespace GUI
} // namespace Torvu
