/*
 * Builds the splines from an XML tree in three nested loops: children of the root are splines,
 * their children keys, and the children of those the left and right values. Tag names are not
 * looked at, only attributes. A spline belongs to a unique_ptr while its keys are read and to the
 * array once complete.
 */
#include "SplineArray.h"

#include "halvex/utils/Exception.h"
#include "halvex/utils/UtilsException.h"

#include <memory>

namespace Torvu {

using Halvex::Exception;
using Halvex::Utils::Array;
using Halvex::Utils::String;
using Halvex::Utils::UtilsException;
using Halvex::Utils::Vector4t;
using Halvex::Utils::Xml::Element;

namespace {

Element* FirstChild(Element* e) { return static_cast<Element*>(e->GetFirstChildElement()); }
Element* Next(Element* e) { return static_cast<Element*>(e->GetNextSiblingElement()); }

// Missing components stay 0 and pieces past the fourth are ignored: "1, 2" gives (1, 2, 0, 0).
Vector4t<float> ParseVector(const String& text)
{
    Array<String> pieces;
    text.Split(',', pieces);
    float c[4] = {0, 0, 0, 0};
    for (int i = 0; i < pieces.Count() && i < 4; ++i) {
        c[i] = pieces[i].Trim().ToDecimalFloat();
    }
    return Vector4t<float>(c[0], c[1], c[2], c[3]);
}

} // namespace

SplineArray::SplineArray(const String& descriptor, Halvex::Utils::Assets::Proxy* proxy) : descriptor(descriptor)
{
    // Outside the try because no spline exists yet if loading throws.
    Element* root = proxy->LoadXml(descriptor, this);
    try {
        for (Element* s = FirstChild(root); s; s = Next(s)) {
            std::unique_ptr<Spline4> spline(new Spline4);
            for (Element* k = FirstChild(s); k; k = Next(k)) {
                if (!k->HasAttribute("time")) {
                    throw Exception("Missing time-attribute in <key>");
                }
                Spline4::Key key;
                key.time = k->GetAttribute("time").Trim().ToDecimalFloat();
                // The curve's segment search assumes ascending keys; nothing sorts them.
                if (spline->keys.Count() > 0 && key.time < spline->keys[spline->keys.Count() - 1].time) {
                    // Equal times pass, which allows a jump: with keys at 0, 4, 4 and 8,
                    // FindSegment(4) steps over the empty segment and returns 2.
                    throw UtilsException(String("Spline keys out of order at time ") + k->GetAttribute("time"));
                }
                // When a name repeats within a key, the last value wins.
                for (Element* v = FirstChild(k); v; v = Next(v)) {
                    if (!v->HasAttribute("name")) {
                        throw Exception("Missing name-attribute in <Vector4>");
                    }
                    if (!v->HasAttribute("value")) {
                        throw Exception("Missing value-attribute in <Vector4>");
                    }
                    const String name = v->GetAttribute("name");
                    const Vector4t<float> value = ParseVector(v->GetAttribute("value"));
                    if (name == "left") {
                        key.left = value;
                    } else if (name == "right") {
                        key.right = value;
                    } else {
                        throw UtilsException(String("Unknown value-name: ") + name);
                    }
                }
                spline->keys.Add(key);
            }
            Add(spline.release());
        }
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the finished splines are
        // deleted here; the one being read goes with its unique_ptr.
        for (int i = 0; i < Count(); ++i) {
            delete (*this)[i];
        }
        throw;
    }
}

SplineArray::~SplineArray()
{
    // Elements hold plain pointers to these splines, so none may run after this.
    for (int i = 0; i < Count(); ++i) {
        delete (*this)[i];
    }
}

} // namespace Torvu
