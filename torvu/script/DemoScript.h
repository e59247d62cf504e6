// torvu/script/: the demo script: its reader, which builds the whole tree of
// elements, the script's camera and its editor, and the standalone services
// tools and tests draw with. The highest of the engine's folders, under the
// application at the top of torvu/.
#pragma once

#include "torvu/loading/AssetPointer.h"
#include "torvu/loading/Loader.h"
#include "torvu/render/Layer.h"
#include "torvu/sync/SyncTracks.h"
#include "torvu/timeline/SplineArray.h"
#include "torvu/timeline/TimelineElementArray.h"
#include "torvu/timeline/Variable.h"
#include "halvex/utils/Map.h"

#include <memory>

namespace Torvu {

class CameraEditor;

// The show's script, "demo.xml": its header, defines and file names, read when
// the application starts, and the loading screen and main timeline, built by
// BuildTimeline once the graphics objects exist. Lives for the process; it
// owns every element, variable and spline table it creates.
class DemoScript : public XmlPointer {
public:
    // Reads the header and the root's children. Errors end the program with the
    // caption "Error Parsing Script".
    DemoScript(const Halvex::Utils::String& name, Halvex::Utils::Assets::Proxy* proxy);
    ~DemoScript() override;
    DemoScript(const DemoScript&) = delete;
    DemoScript& operator=(const DemoScript&) = delete;

    // Builds the loading screen and the main timeline. Errors end the program
    // with the caption "DemoScript Parser" ("Demoscript Loader" without a mainloop).
    void BuildTimeline();

    // Builds one timeline element; null for elements that insert nothing (blocks).
    TimelineElement* CreateElement(Halvex::Utils::Xml::Element* e);
    void ParseChildren(Halvex::Utils::Xml::Element* e, TimelineElementArray* into);

    // The program entry registers each effect before the timeline is built; a
    // repeated name replaces the earlier layer.
    void RegisterLayer(const Halvex::Utils::String& name, Layer* layer);
    // The same, and the script takes the layer: it goes with the script.
    void RegisterLayer(const Halvex::Utils::String& name, std::unique_ptr<Layer> layer);
    Layer* GetLayer(const Halvex::Utils::String& name) const;
    bool IsLayerLoaded(Layer* layer) const;

    Variable<float>* GetFloatVariable(const Halvex::Utils::String& name);
    Variable<bool>* GetBoolVariable(const Halvex::Utils::String& name);

    // The value readers.
    Halvex::Utils::String ResolveDefine(const Halvex::Utils::String& text);
    Halvex::Utils::String ReadName(const Halvex::Utils::String& text);
    float EvaluateFloat(const Halvex::Utils::String& text);
    int EvaluateInt(const Halvex::Utils::String& text);
    bool EvaluateBool(const Halvex::Utils::String& text);
    void ParseResolution(const Halvex::Utils::String& text, int* width, int* height);
    // Throws "Invalid resolution: " + text unless both sides are 1 to maxResolution.
    static void CheckResolution(int width, int height, const Halvex::Utils::String& text);
    static const int maxResolution = 8192;
    // Filter passes a script may ask for: each is a pass over a whole target.
    static const int maxPasses = 64;
    void BindFloat(const Halvex::Utils::String& text, float* slot);
    void BindBool(const Halvex::Utils::String& text, bool* slot);
    void BindVector(const Halvex::Utils::String& text, float* slots, int n);

    const Halvex::Utils::String& GetTitle() const { return title; }
    float GetAspect() const { return aspect; }
    const Halvex::Utils::String& GetNfo() const { return nfo; }
    const Halvex::Utils::String& GetSoundtrack() const { return soundtrack; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    Loader* GetLoader() const { return loader; }
    SplineArray* GetSplines() const { return splines; }
    // The tracks of the header's <sync> file, and its descriptor; null and
    // empty without one.
    SyncTracks* GetSync() const { return sync; }
    const Halvex::Utils::String& GetSyncDescriptor() const { return syncDescriptor; }
    // Made by BuildTimeline; null before.
    CameraEditor* GetCameraEditor() const { return cameraEditor; }
    const Halvex::Utils::Array<TimelineElement*>& GetMain() const { return main; }

    // How long each layer took to load, with its first run, in the order
    // they loaded: for finding where start-up time goes.
    struct LayerLoad {
        Halvex::Utils::String name;
        double seconds;
    };
    const Halvex::Utils::Array<LayerLoad>& GetLayerLoads() const { return layerLoads; }

private:
    struct Owned {
        void* object;
        void (*destroy)(void*);
        bool operator==(const Owned& o) const { return object == o.object; }
    };
    // Creates an object the script owns until it goes.
    template <class T, class... Args> T* Make(Args&&... args);
    void ReleaseOwned();

    void ReadHeader();
    TimelineElement* CreateFloat(Halvex::Utils::Xml::Element* e, int components);
    TimelineElement* CreateTrack(Halvex::Utils::Xml::Element* track, const Halvex::Utils::String& variable);
    TimelineElement* CreateBool(Halvex::Utils::Xml::Element* e);
    TimelineElement* CreateTime(Halvex::Utils::Xml::Element* e);
    TimelineElement* CreateBlock(Halvex::Utils::Xml::Element* e);
    TimelineElement* CreateRun(Halvex::Utils::Xml::Element* e);
    TimelineElement* CreateBlend(Halvex::Utils::Xml::Element* e);
    TimelineElement* CreateSpline(Halvex::Utils::Xml::Element* e, int components);
    TimelineElement* CreateLayer(Halvex::Utils::Xml::Element* e);
    TimelineElement* CreateOverlay(Halvex::Utils::Xml::Element* e, const Halvex::Utils::String& tag);
    TimelineElement* CreateFilter(Halvex::Utils::Xml::Element* e, const Halvex::Utils::String& tag);
    // A resolution attribute; the window viewport's size when absent.
    void ReadResolution(Halvex::Utils::Xml::Element* e, const char* attribute, int* width, int* height);
    Spline4* SplineAt(Halvex::Utils::Xml::Element* e);
    // Throws when appending element under parent would make an element its own ancestor.
    void CheckNotInside(TimelineElement* element, TimelineElementArray* parent, Halvex::Utils::Xml::Element* e);
    int ReadPasses(Halvex::Utils::Xml::Element* e);
    int ReadComponent(const Halvex::Utils::String& text);

    Halvex::Utils::Assets::Proxy* proxy;
    Halvex::Utils::Array<TimelineElement*> main;
    Halvex::Utils::Xml::Element* loaderElement = nullptr;
    Halvex::Utils::Xml::Element* mainloopElement = nullptr;
    Halvex::Utils::String title = "Kestrova Demo Engine 3.0";
    float aspect = 1.6f;
    Halvex::Utils::String nfo = "file_id.diz";
    Halvex::Utils::String soundtrack = "soundtrack.ogg";
    int width = 800;
    int height = 600;
    Loader* loader = nullptr;
    SplineArray* splines = nullptr;
    SyncTracks* sync = nullptr;
    Halvex::Utils::String syncDescriptor;
    Halvex::Utils::Map<Halvex::Utils::String, Halvex::Utils::String> defines;
    Halvex::Utils::Map<Halvex::Utils::String, Variable<float>*> floatVariables;
    Halvex::Utils::Map<Halvex::Utils::String, Variable<bool>*> boolVariables;
    Halvex::Utils::Map<Halvex::Utils::String, TimelineElement*> blocks;
    Halvex::Utils::Map<Halvex::Utils::String, Layer*> layers;
    Halvex::Utils::Map<Layer*, bool> loaded;
    Halvex::Utils::Array<LayerLoad> layerLoads;
    CameraEditor* cameraEditor = nullptr;
    Halvex::Utils::Array<Owned> owned;
};

} // namespace Torvu
