// hsginfo: prints what an HSG scene holds, read through the engine's own
// loader (with a headless device), and optionally every node's world matrix
// at given times.
//
//   hsginfo FILE.hsg [--data DIR] [--at SECONDS]...

#include "torvu/archive/DirectoryFileSystem.h"
#include "halvex/assets/Proxy.h"
#include "halvex/assets/Scene.h"
#include "halvex/assets/WrapperAsset.h"
#include "halvex/scenegraph/KeyframedController.h"
#include "halvex/utils/Exception.h"
#include "halvex/graphics/null/RecordingDevice.h"
#include "tools/args/Arguments.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Halvex::Utils;
using namespace Halvex::Utils::Assets;
using namespace Halvex::Utils::SceneGraph;

namespace {

// Span of key times seen so far. It starts inverted (first above last), which marks it as empty:
// the first Add sets both ends, and main tests first <= last to tell "no keys at all" from a
// single key, where both ends are equal.
struct Range {
    float first = FLT_MAX, last = -FLT_MAX;
    void Add(float t)
    {
        first = std::min(first, t);
        last = std::max(last, t);
    }
};

// Names the controller by its dynamic type. Whatever is neither linear nor bezier counts as
// "constant", so a new keyed controller class needs its own test here, and one in Collect as well,
// or its keys go unreported. Describe compares against the literal "constant", so the two must
// change together.
const char* Kind(Controller* c)
{
    if (!c) {
        return "empty";
    }
    if (dynamic_cast<LinearController*>(c)) {
        return "linear";
    }
    if (dynamic_cast<BezierController*>(c)) {
        return "bezier";
    }
    return "constant";
}

// Widens the range by the key times of the animation. Linear and bezier channels are the ones read
// for keys; constant and empty channels leave the range as it was, and a null animation is
// skipped.
void Collect(Animation* a, Range& range)
{
    if (!a) {
        return;
    }
    for (int i = 0; i < a->GetChannelCount(); ++i) {
        if (auto* l = dynamic_cast<LinearController*>(a->GetController(i))) {
            for (int k = 0; k < l->keys.Count(); ++k) {
                range.Add(l->keys[k].time);
            }
        } else if (auto* b = dynamic_cast<BezierController*>(a->GetController(i))) {
            for (int k = 0; k < b->keys.Count(); ++k) {
                range.Add(b->keys[k].time);
            }
        }
    }
}

// The channel kinds of an animation and, when all are constant, their values.
std::string Describe(Animation* a)
{
    if (!a) {
        return "(none)";
    }
    // Both texts are built in the same pass, because only after the last channel is it known which
    // one applies. Constant channels 1, 0 and 0.5 give "(1 0 0.5)", while a linear channel
    // followed by a constant one gives "[linear constant]".
    std::string kinds, values;
    bool constant = true;
    char number[32];
    for (int i = 0; i < a->GetChannelCount(); ++i) {
        Controller* c = a->GetController(i);
        const char* kind = Kind(c);
        // An empty channel also clears the flag, so the 0 written for it below ends up in the
        // discarded values text and is never shown as if it were real data.
        constant = constant && std::strcmp(kind, "constant") == 0;
        kinds += (i ? " " : "") + std::string(kind);
        std::snprintf(number, sizeof number, "%s%g", i ? " " : "", c ? c->Evaluate(0) : 0.0f);
        values += number;
    }
    return constant ? "(" + values + ")" : "[" + kinds + "]";
}

// Prints each animated parameter by name and adds its keys to the range. T appears only inside
// T::ParameterCount, from which the compiler cannot deduce it, so callers have to spell it out, as
// in Parameters<Light>.
template <class T> void Parameters(const AnimatedParameters<T::ParameterCount>& p, Range& range)
{
    for (int i = 0; i < p.animations.Count(); ++i) {
        std::printf("    %s %s\n", p.animations.GetKey(i).CStr(), Describe(p.animations.GetValue(i)).c_str());
        Collect(p.animations.GetValue(i), range);
    }
}

// Finds the asset name of a program by searching the proxy's records for the one that wraps this
// same pointer. Gives "?" when no record matches.
String ProgramName(Proxy& proxy, Halvex::Graphics::Program* program)
{
    for (int i = 0; i < proxy.GetRecordCount(); ++i) {
        const Proxy::AssetRecord* r = proxy.GetRecord(i);
        // The type test has to come before the static_cast, which checks nothing itself: only a
        // record marked AssetProgram is treated as a program wrapper. Records without an asset are
        // passed over.
        if (r->type == AssetProgram && r->asset &&
            static_cast<WrapperAsset<Halvex::Graphics::Program*, AssetProgram>*>(r->asset)->Get() == program) {
            return r->name;
        }
    }
    return "?";
}

// Prints a node, then its children one level deeper, in sibling order. The same range travels
// through the whole recursion, so it ends up covering the transformation keys of the full subtree.
// Indentation is two spaces per depth.
void PrintTree(Node* node, int depth, Range& range)
{
    const std::string indent(2 * depth, ' ');
    std::printf("%s%s \"%s\"%s%s\n", indent.c_str(), node->id.CStr(), node->name.CStr(),
                node->sid.Length() ? " sid=" : "", node->sid.CStr());
    // Indexed by Transformation::type, so the order must follow the numeric values of that type.
    // Numbers outside 0 to 5 print as "?".
    static const char* const types[6] = {"matrix", "translate", "rotate", "scale", "lookat", "perspective"};
    for (int i = 0; i < node->transformations.Count(); ++i) {
        Transformation* t = node->transformations[i];
        std::printf("%s  %s %s\n", indent.c_str(), t->type >= 0 && t->type < 6 ? types[t->type] : "?",
                    Describe(t->animation).c_str());
        Collect(t->animation, range);
    }
    for (int i = 0; i < node->batches.Count(); ++i) {
        const Batch& b = node->batches[i];
        // A skin takes precedence: the batch's own geometry is read only when there is no skin.
        std::printf("%s  draws %s %s with %s\n", indent.c_str(), b.skin ? "skin" : "mesh",
                    b.skin ? b.skin->id.CStr() : b.geometry->name.CStr(), b.material ? b.material->id.CStr() : "-");
    }
    for (int i = 0; i < node->cameras.Count(); ++i) {
        std::printf("%s  camera %s\n", indent.c_str(), node->cameras[i]->id.CStr());
    }
    for (int i = 0; i < node->lights.Count(); ++i) {
        std::printf("%s  light %s\n", indent.c_str(), node->lights[i]->id.CStr());
    }
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        PrintTree(child, depth + 1, range);
    }
}

// Updates and prints everything below the node, but not the node itself, whose matrix comes in as
// parent. This overwrites the world matrices stored in the scene, so they hold the last time
// posed.
void Pose(Node* node, const Matrix4& parent, float time)
{
    for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        // Must run before the matrix is printed and before the recursion, since the children are
        // posed against child->world.
        child->Update(time, parent);
        std::printf("  %s", child->id.CStr());
        for (int i = 0; i < 16; ++i) {
            // Puts " | " before elements 4, 8 and 12, which splits the sixteen numbers into four
            // groups of four.
            std::printf("%s%.4g", i % 4 ? " " : (i ? " | " : " "), child->world.m[i]);
        }
        std::printf("\n");
        Pose(child, child->world, time);
    }
}

// Returns the exit status for a bad command line, so that main can return it directly. It is 2,
// distinct from the 1 used when loading fails.
int Usage()
{
    std::fprintf(stderr, "usage: hsginfo FILE.hsg [--data DIR] [--at SECONDS]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file, data;
    std::vector<float> times;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, fails this test and the next one, then reaches
        // the "--" branch and ends in the usage text. A repeated --data replaces the earlier
        // folder, while each --at adds another time.
        if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--at" && i + 1 < argc) {
            float at;
            if (!Tools::ParseFinite(argv[++i], &at)) {
                return Usage();
            }
            times.push_back(at);
        } else if (a.rfind("--", 0) == 0 || !file.empty()) {
            return Usage();
        } else {
            file = a;
        }
    }
    if (file.empty()) {
        return Usage();
    }
    // Descriptors inside the scene are found beside it, then in the data folder.
    const size_t slash = file.rfind('/');
    // "scenes/a.hsg" splits into folder "scenes" and name "a.hsg"; a bare "a.hsg" is looked up in
    // ".".
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    Torvu::DirectoryFileSystem* files = new Torvu::DirectoryFileSystem(folder.c_str());
    if (!data.empty()) {
        files->AddRoot(data.c_str());
    }
    Halvex::Graphics::RecordingDevice* device = new Halvex::Graphics::RecordingDevice;
    int status = 0;
    {
        // The inner block exists for this object's lifetime: the proxy is destroyed at its end,
        // after success or a caught exception, and so before main releases the files and device it
        // was given.
        Proxy proxy(files, device, nullptr, nullptr);
        try {
            Scene* scene = proxy.LoadScene(name.c_str(), nullptr);
            // Shared by the material, light, camera and node listings below, so the animation line
            // can only be printed after all of them.
            Range range;
            std::printf("meshes: %d\n", scene->meshes.Count());
            for (int i = 0; i < scene->meshes.Count(); ++i) {
                Geometry* g = scene->meshes.GetValue(i);
                std::printf("  %s \"%s\": %d vertices, %d indices\n", scene->meshes.GetKey(i).CStr(), g->name.CStr(),
                            g->vertexCount, g->indexCount);
            }
            std::printf("materials: %d\n", scene->materials.Count());
            for (int i = 0; i < scene->materials.Count(); ++i) {
                Material* m = scene->materials.GetValue(i);
                std::printf("  %s \"%s\" program %s\n", m->id.CStr(), m->name.CStr(),
                            m->GetProgram() ? ProgramName(proxy, m->GetProgram()).CStr() : "-");
                Parameters<Material>(m->parameters, range);
                for (int t = 0; t < m->textures.Count(); ++t) {
                    std::printf("    texture %s\n", m->textures.GetKey(t).CStr());
                }
            }
            static const char* const lightTypes[4] = {"ambient", "omni", "spot", "directional"};
            std::printf("lights: %d\n", scene->lights.Count());
            for (int i = 0; i < scene->lights.Count(); ++i) {
                Light* l = scene->lights.GetValue(i);
                std::printf("  %s \"%s\" %s\n", l->id.CStr(), l->name.CStr(),
                            l->type >= 0 && l->type < 4 ? lightTypes[l->type] : "?");
                Parameters<Light>(l->parameters, range);
            }
            std::printf("cameras: %d\n", scene->cameras.Count());
            for (int i = 0; i < scene->cameras.Count(); ++i) {
                Camera* c = scene->cameras.GetValue(i);
                std::printf("  %s \"%s\" at node %s\n", c->id.CStr(), c->name.CStr(),
                            c->node ? c->node->id.CStr() : "-");
                Parameters<Camera>(c->parameters, range);
            }
            std::printf("skins: %d\n", scene->skins.Count());
            for (int i = 0; i < scene->skins.Count(); ++i) {
                Skin* s = scene->skins.GetValue(i);
                std::printf("  %s \"%s\" mesh %s, bones:", s->id.CStr(), s->name.CStr(),
                            s->geometry ? s->geometry->name.CStr() : "-");
                for (int b = 0; b < s->bones.Count(); ++b) {
                    std::printf(" %s", s->bones[b]->id.CStr());
                }
                std::printf("\n");
            }
            std::printf("nodes:\n");
            for (Node* n = scene->root.GetFirstChild(); n; n = n->GetNextSibling()) {
                PrintTree(n, 1, range);
            }
            if (range.first <= range.last) {
                std::printf("animation: %g to %g s\n", range.first, range.last);
            } else {
                std::printf("animation: none\n");
            }
            for (float t : times) {
                std::printf("world matrices at %g s (row-major):\n", t);
                Pose(&scene->root, Matrix4(), t);
            }
        } catch (const Halvex::Exception& e) {
            // Whatever was already listed stays on stdout. Control then goes on to the releases
            // below rather than returning from here.
            std::fprintf(stderr, "%s\n", e.GetMessage());
            status = 1;
        }
    }
    files->Release();
    device->Release();
    return status;
}
