// The demo script, in sections:
//   ownership   what the script creates and frees
//   reading     the constructor: header, defines, file names
//   values      the value readers and bindings
//   building    BuildTimeline, CreateElement and one builder per element

#include "DemoScript.h"

#include "Camera.h"
#include "torvu/overlays/OverlayFill.h"
#include "torvu/overlays/OverlayImage.h"
#include "torvu/overlays/OverlayImageDrawer.h"
#include "torvu/overlays/OverlayTarget.h"

#include "torvu/filters/Blend.h"
#include "torvu/filters/Blur.h"
#include "torvu/filters/DepthOfField.h"
#include "torvu/filters/Glow.h"
#include "torvu/filters/MotionBlur.h"
#include "torvu/filters/RadialBlur.h"
#include "torvu/services/FatalError.h"
#include "torvu/sync/FloatTrackVariable.h"
#include "torvu/timeline/BoolVariable.h"
#include "torvu/timeline/FloatLinearVariable.h"
#include "torvu/timeline/FloatSpectrumVariable.h"
#include "torvu/timeline/FloatSplineVariable.h"
#include "torvu/timeline/FloatVariable.h"
#include "torvu/timeline/TimelineEx.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Timer.h"
#include "halvex/utils/UtilsException.h"

#include <cmath>
#include <set>
#include <vector>

namespace Torvu {

using Halvex::Exception;
using Halvex::Utils::Array;
using Halvex::Utils::String;
using Halvex::Utils::UtilsException;
using Halvex::Utils::Xml::Element;

namespace {

// A null pointer stays null through the cast, which is what ends the child loops.
Element* FirstChild(Element* e) { return static_cast<Element*>(e->GetFirstChildElement()); }
Element* Next(Element* e) { return static_cast<Element*>(e->GetNextSiblingElement()); }

// Indexed by component: a vector variable is a group of scalar ones, so a float3 "pos" lives as
// "pos.x", "pos.y" and "pos.z".
const char* const componentSuffixes[4] = {".x", ".y", ".z", ".w"};
// Valid band indices run from 0 to 511. CreateTrack's error message spells out the 511, so change
// both together.
const int spectrumBandCount = 512;

} // namespace

// ---------------------------------------------------------------- ownership

template <class T, class... Args> T* DemoScript::Make(Args&&... args)
{
    // The object is listed after its constructor returns. What that constructor makes through the
    // script, as CameraEditor's does with its variables, therefore stands earlier in the list and
    // is freed later.
    T* object = new T(std::forward<Args>(args)...);
    // The lambda captures nothing and so converts to a plain function pointer, yet it remembers T:
    // the void pointer is deleted as the type it was made with.
    owned.Add(Owned{object, [](void* p) { delete static_cast<T*>(p); }});
    return object;
}

DemoScript::~DemoScript() { ReleaseOwned(); }

// Frees newest first, because later objects are handed pointers to earlier ones: variables,
// splines, sync tracks. The lookup maps keep their pointers, so nothing may be looked up through
// them afterwards.
void DemoScript::ReleaseOwned()
{
    for (int i = owned.Count() - 1; i >= 0; --i) {
        owned[i].destroy(owned[i].object);
    }
    // An empty list makes a second call do nothing.
    owned = Halvex::Utils::Array<Owned>();
}

// ---------------------------------------------------------------- reading

DemoScript::DemoScript(const String& name, Halvex::Utils::Assets::Proxy* proxy) : proxy(proxy)
{
    // No destructor runs for a constructor that throws, and a fatal-error
    // handler may throw (the authors' player goes on after a bad script):
    // what the header made goes before the error leaves.
    try {
        Load(name, proxy);
        ReadHeader();
    } catch (const Exception& e) {
        ReleaseOwned();
        FatalError(e, "Error Parsing Script");
    } catch (...) {
        // Exceptions of other types travel on to the caller unchanged, without a FatalError
        // message.
        ReleaseOwned();
        throw;
    }
}

// Takes settings from the root's attributes, then walks its children once in document order. The
// loader and mainloop elements are merely remembered: their content can name layers, which must be
// registered before BuildTimeline parses them.
void DemoScript::ReadHeader()
{
    Element* root = Get();
    if (root->GetName() != "demo") {
        throw Exception("Invalid Demoscript File");
    }
    // Read before any define exists.
    if (root->HasAttribute("title")) {
        title = root->GetAttribute("title");
    }
    if (root->HasAttribute("aspect")) {
        Array<String> parts;
        root->GetAttribute("aspect").Split(':', parts);
        // "16:9" gives 16 / 9, about 1.78, and a lone "1.6" is taken as it stands. "16:0" gives
        // infinity and "0:0" NaN; the check below refuses both.
        aspect = parts.Count() >= 2 ? parts[0].Trim().ToDecimalFloat() / parts[1].Trim().ToDecimalFloat()
                                    : parts[0].Trim().ToDecimalFloat();
        // The letterbox divides by it.
        if (!(aspect > 0) || !std::isfinite(aspect)) {
            throw UtilsException(String("Invalid aspect: ") + root->GetAttribute("aspect"));
        }
    }
    // ParseResolution looks its text up among the defines, which are still empty here, so this
    // size has to be written out as numbers.
    if (root->HasAttribute("defaultResolution")) {
        ParseResolution(root->GetAttribute("defaultResolution"), &width, &height);
        CheckResolution(width, height, root->GetAttribute("defaultResolution"));
    }

    for (Element* child = FirstChild(root); child; child = Next(child)) {
        const String tag = child->GetName();
        if (tag == "soundtrack") {
            if (child->HasAttribute("desc")) {
                soundtrack = child->GetAttribute("desc");
            }
        } else if (tag == "nfo") {
            if (child->HasAttribute("desc")) {
                nfo = child->GetAttribute("desc");
            }
        } else if (tag == "define") {
            if (child->HasAttribute("name") && child->HasAttribute("value")) {
                // The name may itself be an earlier define, which ReadName replaces. The value is
                // stored as written and interpreted where it is used; a repeated name takes the
                // later value.
                defines[ReadName(child->GetAttribute("name"))] = child->GetAttribute("value");
            }
        } else if (tag == "loader") {
            loaderElement = child;
        } else if (tag == "mainloop") {
            mainloopElement = child;
        } else if (tag == "splines") {
            if (!child->HasAttribute("desc")) {
                throw Exception("<splines> missing desc-attribute");
            }
            splines = Make<SplineArray>(child->GetAttribute("desc"), proxy);
        } else if (tag == "sync") {
            if (!child->HasAttribute("desc")) {
                throw Exception("<sync> missing desc-attribute");
            }
            syncDescriptor = child->GetAttribute("desc");
            // Owned before it is read, so that a failing Read or LoadXml leaves it to
            // ReleaseOwned. The descriptor is kept because CreateTrack names it when a track is
            // missing.
            sync = Make<SyncTracks>();
            sync->Read(proxy->LoadXml(syncDescriptor, sync));
        } else {
            // An unknown header tag stops the script, so a misspelt element is not silently
            // skipped.
            throw UtilsException(String("Invalid tag: ") + tag);
        }
    }
}

// Makes the variable on first request and returns the same one from then on. Asking has a lasting
// effect: once a name is in the map, BindFloat treats that text as a variable and no longer as a
// number.
Variable<float>* DemoScript::GetFloatVariable(const String& name)
{
    // A reference to the map's own slot, so the assignment below also stores the new variable in
    // the map.
    Variable<float>*& v = floatVariables[name];
    if (!v) {
        v = Make<Variable<float>>();
    }
    return v;
}

Variable<bool>* DemoScript::GetBoolVariable(const String& name)
{
    Variable<bool>*& v = boolVariables[name];
    if (!v) {
        v = Make<Variable<bool>>();
    }
    return v;
}

// ---------------------------------------------------------------- values

String DemoScript::ResolveDefine(const String& text)
{
    // One lookup, not repeated: with A defined as "B" and B as "3", the text "A" gives "B". The
    // whole text has to match a define's name.
    return defines.Contains(text) ? defines[text] : text;
}

// Replaces a define, then insists on a leading letter. BindFloat looks for a variable before it
// evaluates a text, so a variable named "1" would otherwise take the place of the number 1.
String DemoScript::ReadName(const String& text)
{
    const String name = ResolveDefine(text);
    const char first = name[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
        throw Exception("name-attribute must start with a letter");
    }
    return name;
}

namespace {

// True when text[start, i) is a decimal mantissa followed by an exponent
// letter, so that a sign at i belongs to the exponent (5.5e+1), not to an
// operator.
bool EndsInExponentLetter(const String& text, int start, int i)
{
    // Leading blanks and one sign are stepped over first, so that "2 + 5e-1" is judged from the 5
    // when its minus is reached.
    while (start < i && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    if (start < i && (text[start] == '+' || text[start] == '-')) {
        ++start;
    }
    // At least one character has to stand before the exponent letter.
    if (i - start < 2 || (text[i - 1] != 'e' && text[i - 1] != 'E')) {
        return false;
    }
    int digits = 0;
    for (int k = start; k < i - 1; ++k) {
        if (text[k] >= '0' && text[k] <= '9') {
            ++digits;
        } else if (text[k] != '.') {
            // Any other character means a name. In "scale-1" the text before the minus ends in e,
            // but the s is neither digit nor point, so the minus stays an operator.
            return false;
        }
    }
    // A point alone is no mantissa: ".e+1" is refused here, while "5.5e+1" counts two digits and
    // passes.
    return digits > 0;
}

} // namespace

// Operands separated by + - * /, strictly left to right; a sign in the first
// character belongs to the first operand, and a sign after an exponent
// letter to its number. Every operand must be a whole number, and so must the
// result be finite: a NaN or infinity would only surface later as a search
// over keys or a size that never ends.
float DemoScript::EvaluateFloat(const String& text)
{
    // Empty text counts as 0 and is not an error.
    if (text.Length() == 0) {
        return 0;
    }
    // Starting from 0 with a pending plus lets the first operand go through the same switch as the
    // rest. "2+3*4" runs 0+2=2, 2+3=5, 5*4=20: multiplication has no precedence.
    float accumulator = 0;
    char operation = '+';
    int operandStart = 0;
    // Starting at 1 keeps a leading sign inside the first operand. The step at i == Length() has
    // no operator to find; it applies the last operand. Only the first character is exempt, so in
    // "3*-2" the minus ends an empty operand.
    for (int i = 1; i <= text.Length(); ++i) {
        const char c = text[i];
        if (i < text.Length() && c != '+' && c != '-' && c != '*' && c != '/') {
            continue;
        }
        if (i < text.Length() && (c == '+' || c == '-') && EndsInExponentLetter(text, operandStart, i)) {
            continue;
        }
        // Trimmed twice: before the lookup, because a define's name has to match exactly, and
        // after it, because the define's value may carry blanks of its own.
        const float operand =
            ResolveDefine(text.SubString(operandStart, i - operandStart).Trim()).Trim().ToDecimalFloat();
        switch (operation) {
        case '+': accumulator += operand; break;
        case '-': accumulator -= operand; break;
        case '*': accumulator *= operand; break;
        default: accumulator /= operand; break;
        }
        // The operator just found applies to the next operand; the one just read used the operator
        // before it.
        operation = c;
        operandStart = i + 1;
    }
    if (!std::isfinite(accumulator)) {
        throw UtilsException(String("Not a finite number: ") + text);
    }
    return accumulator;
}

int DemoScript::EvaluateInt(const String& text)
{
    const float value = EvaluateFloat(text);
    // A float outside the int range has no integer value (the cast is undefined).
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        throw UtilsException(String("Not an integer value: ") + text);
    }
    // The cast cuts toward zero: "7/2" is 3.5 and gives 3, "-7/2" gives -3. The sum was done in
    // float, so whole numbers above 16777216 may already be rounded.
    return (int)value;
}

// A define or a literal, with no operators: unlike EvaluateFloat, this looks up the text as one
// piece.
bool DemoScript::EvaluateBool(const String& text) { return ResolveDefine(text).ToBool(); }

// "640x480" gives 640 and 480, and a lone "512" gives a square. A side outside 0 to 65536 becomes
// 0, as does a fraction below 1, so callers have to pass the result to CheckResolution, which
// refuses 0.
void DemoScript::ParseResolution(const String& text, int* w, int* h)
{
    Array<String> parts;
    ResolveDefine(text).Split('x', parts);
    const float width = parts[0].Trim().ToDecimalFloat();
    const float height = parts.Count() >= 2 ? parts[1].Trim().ToDecimalFloat() : width;
    // Casting a float beyond the int range is undefined; such a size is refused by the caller anyway.
    *w = width > 0 && width < 65536 ? (int)width : 0;
    *h = height > 0 && height < 65536 ? (int)height : 0;
}

// The text serves the message alone; the numbers decide.
void DemoScript::CheckResolution(int width, int height, const String& text)
{
    if (width < 1 || height < 1 || width > maxResolution || height > maxResolution) {
        throw UtilsException(String("Invalid resolution: ") + text);
    }
}

// Links the slot to a variable, or fills it once with a constant. The whole text has to be the
// name of a variable that exists already, so elements that create variables must come earlier in
// the script, and "fade*2" is evaluated as an expression and not bound. A bound slot has to stay
// at its address.
void DemoScript::BindFloat(const String& text, float* slot)
{
    if (floatVariables.Contains(text)) {
        floatVariables[text]->Bind(slot);
    } else {
        *slot = EvaluateFloat(text);
    }
}

// The same rule for bools, with a map of their own: a float variable of the same name is not found
// here.
void DemoScript::BindBool(const String& text, bool* slot)
{
    if (boolVariables.Contains(text)) {
        boolVariables[text]->Bind(slot);
    } else {
        *slot = EvaluateBool(text);
    }
}

// Fills n slots either from a group of component variables or from a comma list. In a list each
// part goes through BindFloat by itself, so "0.5, fade, 1/4" can mix constants, a variable and an
// expression.
void DemoScript::BindVector(const String& text, float* slots, int n)
{
    if (floatVariables.Contains(text + ".x") && floatVariables.Contains(text + ".y")) {
        for (int i = 0; i < n; ++i) {
            // GetFloatVariable and not a plain map read: the test above covers just .x and .y, so
            // a third or fourth component may have to be made here.
            GetFloatVariable(text + componentSuffixes[i])->Bind(&slots[i]);
        }
        return;
    }
    Array<String> parts;
    text.Split(',', parts);
    // n is the caller's need. Parts beyond it are ignored, so "1,2,3" read for two slots gives 1
    // and 2.
    if (parts.Count() < n) {
        throw Exception("Too few values in vector");
    }
    for (int i = 0; i < n; ++i) {
        BindFloat(parts[i].Trim(), &slots[i]);
    }
}

// ---------------------------------------------------------------- building

void DemoScript::BuildTimeline()
{
    if (!mainloopElement) {
        FatalError("No mainloop-element", "Demoscript Loader");
    }
    try {
        // Made before any element is parsed: camera elements are handed this pointer, and its
        // constructor creates variables such as "position.x" and "fov", which attributes can then
        // refer to by name. A repeated call reuses it.
        if (!cameraEditor) {
            cameraEditor = Make<CameraEditor>(this);
        }
        // The loader comes before the main loop so that it is there while the main loop's layers
        // load. It turns active once its own children are in place; the StepLoader calls made
        // while parsing them come earlier.
        if (loaderElement && loaderElement->HasAttribute("desc")) {
            loader = Make<Loader>(loaderElement->GetAttribute("desc"), proxy);
            ParseChildren(loaderElement, loader);
            loader->active = true;
        }
        for (Element* child = FirstChild(mainloopElement); child; child = Next(child)) {
            // A null result places nothing: a block is stored until a run element places it, and
            // an empty bool just creates its variable.
            if (TimelineElement* element = CreateElement(child)) {
                main.Add(element);
            }
        }
    } catch (const Exception& e) {
        // No release here, unlike in the constructor: the script object is complete, so its
        // destructor frees whatever was made before the failure.
        FatalError(e, "DemoScript Parser");
    }
}

// Builds each child completely, with its own children, before attaching it. Together with
// CreateElement this is a recursion as deep as the script's nesting.
void DemoScript::ParseChildren(Element* e, TimelineElementArray* into)
{
    for (Element* child = FirstChild(e); child; child = Next(child)) {
        if (TimelineElement* element = CreateElement(child)) {
            // Tested before Append, so that a refused element is not attached.
            CheckNotInside(element, into, child);
            into->Append(element);
        }
    }
}

// Layers and blocks are shared instances, so the script can place one inside
// itself (directly, or through a block it runs); running that would recurse
// without end.
void DemoScript::CheckNotInside(TimelineElement* element, TimelineElementArray* parent, Element* e)
{
    // Searches downward from the element for the parent it is about to join. If block B holds
    // layer A and A then runs B, the walk starts at B, finds its child A, which is the parent, and
    // throws. An element that is its own parent matches on the first step.
    std::vector<TimelineElement*> pending{element};
    std::set<TimelineElement*> seen;
    while (!pending.empty()) {
        TimelineElement* next = pending.back();
        pending.pop_back();
        if (next == parent) {
            const String name = e->HasAttribute("name")    ? e->GetAttribute("name")
                                : e->HasAttribute("block") ? e->GetAttribute("block")
                                                           : String();
            throw UtilsException(String("Element placed inside itself: <") + e->GetName() +
                                 (name.Length() ? String(" ") + name : String()) + ">");
        }
        // Shared instances can be reached by several routes. Walking each once keeps the work in
        // proportion to the number of elements and not to the number of routes.
        if (!seen.insert(next).second) {
            continue;
        }
        // Elements that are not arrays have no children, so a route ends there.
        if (TimelineElementArray* array = dynamic_cast<TimelineElementArray*>(next)) {
            for (int i = 0; i < array->children.Count(); ++i) {
                pending.push_back(array->children[i]);
            }
        }
    }
}

// Picks the builder by tag after one StepLoader call, so the loader is stepped for nested elements
// too. The result belongs to the script, not to the parent it is placed in, and may be null.
TimelineElement* DemoScript::CreateElement(Element* e)
{
    StepLoader();
    const String tag = e->GetName();
    if (tag == "float") {
        return CreateFloat(e, 1);
    }
    if (tag == "float2") {
        return CreateFloat(e, 2);
    }
    if (tag == "float3") {
        return CreateFloat(e, 3);
    }
    if (tag == "float4") {
        return CreateFloat(e, 4);
    }
    if (tag == "bool") {
        return CreateBool(e);
    }
    if (tag == "time") {
        return CreateTime(e);
    }
    if (tag == "layer") {
        return CreateLayer(e);
    }
    if (tag == "block") {
        return CreateBlock(e);
    }
    if (tag == "run") {
        return CreateRun(e);
    }
    if (tag == "target" || tag == "fill" || tag == "image" || tag == "imageDrawer") {
        return CreateOverlay(e, tag);
    }
    if (tag == "blur" || tag == "radialBlur" || tag == "motionBlur" || tag == "depthOfField" || tag == "glow") {
        return CreateFilter(e, tag);
    }
    if (tag == "blend") {
        return CreateBlend(e);
    }
    if (tag == "camera") {
        // Camera elements share the one editor, so several of them in a script drive the same
        // values.
        Camera* camera = Make<Camera>(cameraEditor);
        ParseChildren(e, camera);
        return camera;
    }
    if (tag == "spline") {
        return CreateSpline(e, 1);
    }
    if (tag == "spline2") {
        return CreateSpline(e, 2);
    }
    if (tag == "spline3") {
        return CreateSpline(e, 3);
    }
    if (tag == "spline4") {
        return CreateSpline(e, 4);
    }
    throw UtilsException(String("Unknown element: ") + tag);
}

// Enters a layer without taking ownership: the caller keeps it alive as long as the script uses
// it. It starts as not loaded; CreateLayer loads it on first reference.
void DemoScript::RegisterLayer(const String& name, Layer* layer)
{
    layers[name] = layer;
    loaded[layer] = false;
}

// Takes ownership as well. The layer is deleted through a Layer pointer, which for a derived class
// relies on a virtual destructor.
void DemoScript::RegisterLayer(const String& name, std::unique_ptr<Layer> layer)
{
    Layer* taken = layer.release();
    owned.Add(Owned{taken, [](void* p) { delete static_cast<Layer*>(p); }});
    RegisterLayer(name, taken);
}

// Searches the keys instead of indexing the map, which suits a const method and adds no entry for
// an unknown name. Null means not registered.
Layer* DemoScript::GetLayer(const String& name) const
{
    const int index = layers.keys.IndexOf(name);
    return index >= 0 ? layers.GetValue(index) : nullptr;
}

bool DemoScript::IsLayerLoaded(Layer* layer) const
{
    const int index = loaded.keys.IndexOf(layer);
    // A layer that was not registered counts as not loaded.
    return index >= 0 && loaded.GetValue(index);
}

namespace {

// The name passes through ReadName, so a define may supply it.
String RequiredName(DemoScript* script, Element* e)
{
    if (!e->HasAttribute("name")) {
        throw Exception("Missing name-attribute");
    }
    return script->ReadName(e->GetAttribute("name"));
}

} // namespace

// Loads a registered layer on its first reference and places the same instance on later ones. A
// layer named three times is loaded once and has one entry in layerLoads.
TimelineElement* DemoScript::CreateLayer(Element* e)
{
    const String name = RequiredName(this, e);
    Layer* layer = GetLayer(name);
    if (!layer) {
        throw UtilsException(String("Not a layer: ") + name);
    }
    if (!IsLayerLoaded(layer)) {
        const double started = Halvex::Utils::Now();
        try {
            layer->Load();
            StepLoader();
            // One run at time 0 in a window from 0 to 1, before the script's children are
            // attached, so it exercises the layer's own work alone. Whatever the layer does on its
            // first run falls into the measured loading time.
            layer->Run(0, 0, 1.0f);
            StepLoader();
        } catch (const Exception& failure) {
            FatalError(failure, String("Error Loading Layer: ") + name);
        }
        loaded[layer] = true;
        layerLoads.Add(LayerLoad{name, Halvex::Utils::Now() - started});
    }
    // A layer named twice is one instance; each reference adds its children.
    ParseChildren(e, layer);
    return layer;
}

// A filter's pass count, 1 by default. Each pass renders a whole target, so
// a count in the millions would hold the show on one frame for ever.
int DemoScript::ReadPasses(Element* e)
{
    // Zero passes are accepted. The count is read once as a number and not bound, so a variable
    // cannot change it during the show.
    if (!e->HasAttribute("passes")) {
        return 1;
    }
    const int passes = EvaluateInt(e->GetAttribute("passes"));
    if (passes < 0 || passes > maxPasses) {
        throw UtilsException(String("passes out of range (0 to ") + String((int32_t)maxPasses) +
                             "): " + e->GetAttribute("passes"));
    }
    return passes;
}

// Reads a size from the named attribute, with the window's size as the default.
void DemoScript::ReadResolution(Element* e, const char* attribute, int* width, int* height)
{
    const Halvex::Utils::Vector2t<int> window = Services::Current()->GetWindowViewportSize();
    *width = window.x;
    *height = window.y;
    if (e->HasAttribute(attribute)) {
        ParseResolution(e->GetAttribute(attribute), width, height);
    }
    // The default goes through the same check: a window with a side of 0 is refused just as a bad
    // attribute is.
    CheckResolution(*width, *height, e->GetAttribute(attribute));
}

// Builds the part that depends on the tag, then reads the attributes that overlays share through
// the base class. The final branches rely on CreateElement sending no tags but target, fill, image
// and imageDrawer.
TimelineElement* DemoScript::CreateOverlay(Element* e, const String& tag)
{
    Overlay* overlay;
    if (tag == "target") {
        int width, height;
        ReadResolution(e, "resolution", &width, &height);
        overlay = Make<OverlayTarget>(width, height);
    } else if (tag == "fill") {
        OverlayFill* fill = Make<OverlayFill>();
        if (e->HasAttribute("color")) {
            BindVector(e->GetAttribute("color"), fill->color, 3);
        }
        overlay = fill;
    } else {
        if (!e->HasAttribute("desc")) {
            throw Exception("Missing desc-attribute");
        }
        if (tag == "image") {
            OverlayImage* image = Make<OverlayImage>();
            image->image.Load(e->GetAttribute("desc"), proxy);
            overlay = image;
        } else {
            OverlayImageDrawer* drawer = Make<OverlayImageDrawer>();
            drawer->image.Load(e->GetAttribute("desc"), proxy);
            drawer->FindContent(proxy, e->GetAttribute("desc"));
            if (e->HasAttribute("path")) {
                drawer->path.Load(e->GetAttribute("path"), proxy);
                drawer->noPath = false;
            }
            overlay = drawer;
        }
    }
    if (e->HasAttribute("position")) {
        BindVector(e->GetAttribute("position"), overlay->position, 2);
        // Position or size alone is enough to mark the overlay as positioned; the other keeps its
        // default.
        overlay->positioned = true;
    }
    if (e->HasAttribute("size")) {
        BindVector(e->GetAttribute("size"), overlay->size, 2);
        overlay->positioned = true;
    }
    if (e->HasAttribute("alpha")) {
        BindFloat(e->GetAttribute("alpha"), &overlay->alpha);
    }
    if (e->HasAttribute("fade")) {
        static const char* const fades[4] = {"none", "in", "out", "inout"};
        const String fade = e->GetAttribute("fade");
        // -1 marks "no match yet". The index in the list becomes the mode, so the order has to
        // follow FadeMode: "inout" is entry 3, which is FadeInOutMode.
        overlay->fadeMode = -1;
        for (int i = 0; i < 4; ++i) {
            if (fade == fades[i]) {
                overlay->fadeMode = i;
            }
        }
        if (overlay->fadeMode < 0) {
            throw Exception("Invalid Fade Mode");
        }
    }
    if (e->HasAttribute("blend")) {
        // In BlendMode order for the same reason: "multiply" is entry 3, BlendMultiply.
        static const char* const blends[5] = {"none", "add", "replace", "multiply", "subtract"};
        const String blend = e->GetAttribute("blend");
        overlay->blendMode = -1;
        for (int i = 0; i < 5; ++i) {
            if (blend == blends[i]) {
                overlay->blendMode = i;
            }
        }
        if (overlay->blendMode < 0) {
            throw Exception("Invalid Blend Mode");
        }
    }
    // Children come after the attributes. A variable first created by a child is therefore unknown
    // when alpha, position or size is read, and has to be introduced by an earlier element.
    ParseChildren(e, overlay);
    return overlay;
}

// Reads the values the filters have in common, builds the one named by the tag, binds its own
// attributes and leaves absent ones at their defaults. Children are parsed last, through the
// common base.
TimelineElement* DemoScript::CreateFilter(Element* e, const String& tag)
{
    int width, height;
    ReadResolution(e, "resolution", &width, &height);
    // Read before the filter makes its targets, so a bad count costs nothing.
    const int passes = tag == "motionBlur" ? 1 : ReadPasses(e);
    TimelineElementArray* filter;
    if (tag == "blur") {
        Filters::Blur* blur = Make<Filters::Blur>(width, height);
        blur->passes = passes;
        if (e->HasAttribute("factor")) {
            BindFloat(e->GetAttribute("factor"), &blur->factor);
        }
        filter = blur;
    } else if (tag == "radialBlur") {
        Filters::RadialBlur* radial = Make<Filters::RadialBlur>(width, height);
        radial->passes = passes;
        if (e->HasAttribute("c")) {
            BindFloat(e->GetAttribute("c"), &radial->c);
        }
        if (e->HasAttribute("z")) {
            BindFloat(e->GetAttribute("z"), &radial->z);
        }
        if (e->HasAttribute("offset")) {
            BindVector(e->GetAttribute("offset"), radial->offset, 2);
        }
        filter = radial;
    } else if (tag == "motionBlur") {
        // Takes nothing but its size; a passes attribute on this element is not read.
        filter = Make<Filters::MotionBlur>(width, height);
    } else if (tag == "depthOfField") {
        Filters::DepthOfField* dof = Make<Filters::DepthOfField>(width, height);
        dof->passes = passes;
        if (e->HasAttribute("focus")) {
            BindFloat(e->GetAttribute("focus"), &dof->focus);
        }
        filter = dof;
    } else {
        // A second size, which also falls back to the window and not to the first resolution.
        int targetWidth, targetHeight;
        ReadResolution(e, "targetResolution", &targetWidth, &targetHeight);
        Filters::Glow* glow = Make<Filters::Glow>(width, height, targetWidth, targetHeight);
        glow->passes = passes;
        if (e->HasAttribute("gamma")) {
            BindFloat(e->GetAttribute("gamma"), &glow->gamma);
        }
        filter = glow;
    }
    ParseChildren(e, filter);
    return filter;
}

// Has two forms: a value attribute sets the components together, or one child element per
// component drives each by itself. With a value attribute the children are not looked at.
TimelineElement* DemoScript::CreateFloat(Element* e, int components)
{
    const String name = RequiredName(this, e);
    if (e->HasAttribute("value")) {
        const String value = e->GetAttribute("value");
        Variable<float>* v[4] = {};
        for (int i = 0; i < components; ++i) {
            // A single float uses the bare name and the others add suffixes, so a float "pos" and
            // a float2 "pos" are different variables.
            v[i] = GetFloatVariable(components == 1 ? name : name + componentSuffixes[i]);
        }
        switch (components) {
        case 1: {
            FloatVariable* f = Make<FloatVariable>(v[0]);
            // The value may be the name of another variable, so one variable can feed another.
            BindFloat(value, &f->value);
            return f;
        }
        case 2: {
            Float2Variable* f = Make<Float2Variable>(v[0], v[1]);
            BindVector(value, f->values, 2);
            return f;
        }
        case 3: {
            Float3Variable* f = Make<Float3Variable>(v[0], v[1], v[2]);
            BindVector(value, f->values, 3);
            return f;
        }
        default: {
            Float4Variable* f = Make<Float4Variable>(v[0], v[1], v[2], v[3]);
            BindVector(value, f->values, 4);
            return f;
        }
        }
    }
    TimelineElementArray* tracks = Make<TimelineElementArray>();
    int k = 0;
    // Stops after the needed number: a float2 with three children uses the first two. The tracks
    // share one plain array, so the parent sees a single element.
    for (Element* child = FirstChild(e); child && k < components; child = Next(child), ++k) {
        tracks->Append(CreateTrack(child, components == 1 ? name : name + componentSuffixes[k]));
    }
    // A float3 with two children leaves the loop with k at 2 and is refused.
    if (k < components) {
        throw UtilsException(String("Invalid number of child-elements. Must be ") + String((int32_t)components));
    }
    return tracks;
}

// Builds the element that drives one component, chosen by the child's tag. Most settings go
// through bind and so may follow variables; those that select data, such as index, component and
// track name, are fixed at load.
TimelineElement* DemoScript::CreateTrack(Element* track, const String& variableName)
{
    const String tag = track->GetName();
    Variable<float>* variable = GetFloatVariable(variableName);
    // An absent attribute keeps the element's default.
    auto bind = [&](const char* attribute, float* slot) {
        if (track->HasAttribute(attribute)) {
            BindFloat(track->GetAttribute(attribute), slot);
        }
    };
    if (tag == "const") {
        FloatVariable* f = Make<FloatVariable>(variable);
        bind("value", &f->value);
        return f;
    }
    if (tag == "linear") {
        FloatLinearVariable* f = Make<FloatLinearVariable>(variable);
        bind("scale", &f->scale);
        bind("bias", &f->bias);
        return f;
    }
    if (tag == "sinus") {
        FloatSinusVariable* f = Make<FloatSinusVariable>(variable);
        bind("amp", &f->amp);
        bind("ampOffset", &f->ampOffset);
        bind("freq", &f->freq);
        bind("freqOffset", &f->freqOffset);
        return f;
    }
    if (tag == "spectrum") {
        FloatSpectrumVariable* f = Make<FloatSpectrumVariable>(variable);
        if (track->HasAttribute("index")) {
            f->index = EvaluateInt(track->GetAttribute("index"));
            // Being a fixed number, the index can be checked once, here, and not on each frame.
            if (f->index < 0 || f->index >= spectrumBandCount) {
                throw UtilsException(String("Spectrum index out of range (0 to 511): ") + track->GetAttribute("index"));
            }
        }
        bind("scale", &f->scale);
        bind("bias", &f->bias);
        bind("threshold", &f->threshold);
        return f;
    }
    if (tag == "track") {
        if (!track->HasAttribute("name")) {
            throw Exception("Missing name-attribute in <track>");
        }
        // Only defines are applied, not ReadName, so a track's name need not start with a letter.
        const String trackName = ResolveDefine(track->GetAttribute("name"));
        // The sync element is read by the constructor, so it may stand before or after the
        // mainloop in the file.
        if (!sync) {
            throw UtilsException(String("Sync track ") + trackName + " read without a <sync> file");
        }
        SyncTrack* synced = sync->Find(trackName.CStr());
        if (!synced) {
            throw UtilsException(String("Sync track missing from ") + syncDescriptor + ": " + trackName);
        }
        sync->MarkUsed(synced);
        FloatTrackVariable* f = Make<FloatTrackVariable>(sync, synced, variable);
        bind("bias", &f->bias);
        return f;
    }
    if (tag == "spline") {
        // Drives this component from one component of a spline, so a float3 can mix a spline with,
        // say, a constant and a sinus.
        FloatSplineVariable* f = Make<FloatSplineVariable>(SplineAt(track), variable);
        if (track->HasAttribute("component")) {
            f->component = ReadComponent(track->GetAttribute("component"));
        }
        if (track->HasAttribute("loop")) {
            BindBool(track->GetAttribute("loop"), &f->loop);
        }
        return f;
    }
    throw UtilsException(String("Invalid <float> Element: ") + tag);
}

// The variable is requested first, so its name is known to BindBool even when no element results.
TimelineElement* DemoScript::CreateBool(Element* e)
{
    Variable<bool>* variable = GetBoolVariable(RequiredName(this, e));
    if (e->HasAttribute("value")) {
        BoolVariable* b = Make<BoolVariable>(variable);
        // Evaluated once and not bound: this form gives a constant. The switch form below accepts
        // a variable for its value.
        b->value = EvaluateBool(e->GetAttribute("value"));
        return b;
    }
    Element* child = FirstChild(e);
    if (!child) {
        return nullptr;
    }
    // Looks at the first child alone; later ones are ignored.
    if (child->GetName() == "trigger") {
        BoolTriggerVariable* t = Make<BoolTriggerVariable>(variable);
        if (child->HasAttribute("time")) {
            BindFloat(child->GetAttribute("time"), &t->time);
        }
        return t;
    }
    if (child->GetName() == "switch") {
        BoolSwitchVariable* s = Make<BoolSwitchVariable>(variable);
        if (child->HasAttribute("value")) {
            BindBool(child->GetAttribute("value"), &s->value);
        }
        if (child->HasAttribute("time")) {
            BindFloat(child->GetAttribute("time"), &s->time);
        }
        return s;
    }
    throw UtilsException(String("Invalid <bool> Element: ") + child->GetName());
}

// Uses the extended timeline just when a factor or offset is given. The window's from and to are
// set through the base pointer in both cases.
TimelineElement* DemoScript::CreateTime(Element* e)
{
    Timeline* timeline;
    if (e->HasAttribute("factor") || e->HasAttribute("offset")) {
        TimelineEx* ex = Make<TimelineEx>();
        if (e->HasAttribute("factor")) {
            BindFloat(e->GetAttribute("factor"), &ex->factor);
        }
        if (e->HasAttribute("offset")) {
            BindFloat(e->GetAttribute("offset"), &ex->offset);
        }
        timeline = ex;
    } else {
        timeline = Make<Timeline>();
    }
    if (e->HasAttribute("from")) {
        BindFloat(e->GetAttribute("from"), &timeline->from);
    }
    if (e->HasAttribute("to")) {
        BindFloat(e->GetAttribute("to"), &timeline->to);
    }
    ParseChildren(e, timeline);
    return timeline;
}

TimelineElement* DemoScript::CreateBlock(Element* e)
{
    const String name = RequiredName(this, e);
    TimelineElementArray* block = Make<TimelineElementArray>();
    ParseChildren(e, block);
    // Stored after its children are parsed, so a run of the same name inside it does not find this
    // block: it gets an earlier block of that name, or fails. Reusing a name affects later runs;
    // those already placed keep the earlier block.
    blocks[name] = block;
    return nullptr;
}

// Returns the stored instance and not a copy, so a block run in two places is one set of elements
// with one state. The block has to stand before its run in the script.
TimelineElement* DemoScript::CreateRun(Element* e)
{
    if (!e->HasAttribute("block")) {
        throw Exception("Missing block-attribute");
    }
    const String name = ReadName(e->GetAttribute("block"));
    if (!blocks.Contains(name)) {
        throw Exception("Invalid block-name");
    }
    return blocks[name];
}

// Without a mode, a blend element blends as "replace" does.
TimelineElement* DemoScript::CreateBlend(Element* e)
{
    const String mode = e->HasAttribute("mode") ? e->GetAttribute("mode") : String("replace");
    int source, destination;
    if (mode == "add") {
        // With the two products added, add gives source times alpha on top of the destination.
        // Replace at alpha 0.25 mixes a quarter source with three quarters destination.
        source = Halvex::Graphics::BlendOperandSourceAlpha;
        destination = Halvex::Graphics::BlendOperandOne;
    } else if (mode == "replace") {
        source = Halvex::Graphics::BlendOperandSourceAlpha;
        destination = Halvex::Graphics::BlendOperandOneMinusSourceAlpha;
    } else if (mode == "multiply") {
        // Multiply gives source times destination, the second product being zero.
        source = Halvex::Graphics::BlendOperandDestinationColor;
        destination = Halvex::Graphics::BlendOperandZero;
    } else if (mode == "subtract") {
        // Gives s(1-d) + d(1-s): black leaves the destination as it is, and white turns 0.8 into
        // 0.2.
        source = Halvex::Graphics::BlendOperandOneMinusDestinationColor;
        destination = Halvex::Graphics::BlendOperandOneMinusSourceColor;
    } else {
        throw UtilsException(String("Not a blend mode: ") + mode);
    }
    Filters::Blend* blend = Make<Filters::Blend>(source, destination);
    ParseChildren(e, blend);
    return blend;
}

// EvaluateInt has already cut the fraction, so "3.9" is accepted as 3. The value picks x, y, z or
// w of a spline.
int DemoScript::ReadComponent(const String& text)
{
    const int component = EvaluateInt(text);
    if (component < 0 || component > 3) {
        throw UtilsException(String("Spline component out of range (0 to 3): ") + text);
    }
    return component;
}

// Returns a spline that stays the property of the script's spline array. That array is made in the
// constructor, before the elements that use it, and so is freed after them.
Spline4* DemoScript::SplineAt(Element* e)
{
    if (!e->HasAttribute("index")) {
        throw Exception("Missing index-attribute");
    }
    const int index = EvaluateInt(e->GetAttribute("index"));
    // A script without a splines element is caught by the first test, before Count() is called.
    if (!splines || index < 0 || index >= splines->Count()) {
        throw Exception("Index out of bounds");
    }
    return (*splines)[index];
}

// Drives one variable from a chosen component, or two to four variables together; the component
// attribute is read for a single one alone.
TimelineElement* DemoScript::CreateSpline(Element* e, int components)
{
    if (!e->HasAttribute("index")) {
        throw Exception("Missing index-attribute");
    }
    const String name = RequiredName(this, e);
    Spline4* spline = SplineAt(e);
    if (components == 1) {
        FloatSplineVariable* f = Make<FloatSplineVariable>(spline, GetFloatVariable(name));
        if (e->HasAttribute("component")) {
            f->component = ReadComponent(e->GetAttribute("component"));
        }
        if (e->HasAttribute("loop")) {
            BindBool(e->GetAttribute("loop"), &f->loop);
        }
        return f;
    }
    // Just the first components entries are filled; the rest stay unset and must not be read.
    Variable<float>* variables[4];
    for (int i = 0; i < components; ++i) {
        variables[i] = GetFloatVariable(name + componentSuffixes[i]);
    }
    TimelineElement* element;
    // Each branch notes the address of its own loop field, so the attribute can be bound in one
    // place below. The address stays valid because the script owns the element.
    bool* loop;
    if (components == 2) {
        auto* f = Make<Float2SplineVariable>(spline, variables);
        element = f;
        loop = &f->loop;
    } else if (components == 3) {
        auto* f = Make<Float3SplineVariable>(spline, variables);
        element = f;
        loop = &f->loop;
    } else {
        auto* f = Make<Float4SplineVariable>(spline, variables);
        element = f;
        loop = &f->loop;
    }
    if (e->HasAttribute("loop")) {
        BindBool(e->GetAttribute("loop"), loop);
    }
    return element;
}

} // namespace Torvu
