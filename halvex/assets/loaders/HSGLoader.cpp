/*
 * Loads a whole scene from an HSG file. Load opens the file, checks the version and runs one
 * reader per chunk in file order; the readers share a Loading record with the stream, the proxy
 * and the scene being filled. The order matters beyond the file layout: skins look up meshes, and
 * nodes look up meshes, skins, materials, cameras and lights, by id. References that point forward
 * to nodes wait in two pending lists until Resolve runs after the last node.
 */
#include "HSGLoader.h"

#include "BinaryReader.h"
#include "HGMLoader.h"
#include "halvex/assets/Proxy.h"
#include "halvex/assets/Scene.h"
#include "halvex/scenegraph/KeyframedController.h"
#include "halvex/utils/Exception.h"
#include "halvex/utils/Ref.h"
#include "halvex/utils/UtilsException.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Halvex {
namespace Utils {
namespace Assets {
namespace Loaders {

using namespace SceneGraph;

namespace {

// Deeper trees than this are taken for a damaged file rather than recursed into.
const int maxNodeDepth = 1000;

// The key-frame walk relies on finite times in order, as the format stores
// them; a damaged file must not reach it otherwise.
void CheckKeyTime(float time, float previous, int index)
{
    // NaN and infinity are refused for each key; the first key has no predecessor to compare with.
    // Equal times pass: 0, 0.5, 0.5 is accepted, 0.5 followed by 0.4 is not.
    if (!std::isfinite(time) || (index > 0 && time < previous)) {
        throw Exception("HSG animation keys must have finite times in increasing order");
    }
}

// Reads one controller per channel, each introduced by its type text. The caller receives the
// reference and has to pass it on or release it.
Animation* ReadAnimation(BinaryReader& in)
{
    const int32_t channels = in.Count(4);
    Ref<Animation> animation(new Animation(channels));
    for (int c = 0; c < channels; ++c) {
        const String type = in.Text();
        if (type == "none") {
            animation->SetController(c, new ConstantController(in.Float()));
        } else if (type == "linear") {
            Ref<LinearController> controller(new LinearController);
            const int32_t keys = in.Count(8);
            for (int k = 0; k < keys; ++k) {
                LinearKeyframe key;
                key.time = in.Float();
                key.value = in.Float();
                // Relies on AddKey having put the previous key at k - 1; the test on k keeps the
                // first pass from reading before the array.
                CheckKeyTime(key.time, k > 0 ? controller->keys[k - 1].time : 0, k);
                controller->AddKey(key);
            }
            animation->SetController(c, controller.Take());
        } else if (type == "bezier") {
            Ref<BezierController> controller(new BezierController);
            const int32_t keys = in.Count(24);
            for (int k = 0; k < keys; ++k) {
                BezierKeyframe key;
                key.time = in.Float();
                key.value = in.Float();
                for (float& t : key.tangents) {
                    t = in.Float();
                }
                CheckKeyTime(key.time, k > 0 ? controller->keys[k - 1].time : 0, k);
                controller->AddKey(key);
            }
            animation->SetController(c, controller.Take());
        } else {
            throw UtilsException(String("Unsupported Controller Type: ") + type);
        }
    }
    return animation.Take();
}

template <class T> void ReadParameters(BinaryReader& in, T* target)
{
    const int32_t count = in.Count(8);
    for (int i = 0; i < count; ++i) {
        // Read in a statement of its own: as function arguments the two reads could run in either
        // order.
        const String parameter = in.Text();
        target->SetAnimation(parameter, ReadAnimation(in));
    }
}

// Key assignment: a repeated id replaces (and releases) the earlier entry.
template <class T> void Store(Map<String, T*>& table, const String& id, T* object)
{
    // A reference into the table, so the assignment below replaces the entry itself. The table
    // takes over the caller's reference to the object.
    T*& slot = table[id];
    if (slot) {
        slot->Release();
    }
    slot = object;
}

template <class T> T* Find(const Map<String, T*>& table, const String& id)
{
    const int index = table.keys.IndexOf(id);
    return index >= 0 ? table.GetValue(index) : nullptr;
}

// The position in the list is the type number handed to Transformation, so the order of the names
// must not change: "rotate" gives 2.
int TransformationType(const String& text)
{
    static const char* const names[6] = {"matrix", "translate", "rotate", "scale", "lookat", "perspective"};
    for (int i = 0; i < 6; ++i) {
        if (text == names[i]) {
            return i;
        }
    }
    throw UtilsException(String("Unsupported Transformation Type: ") + text);
}

// As with transformations, the position is the number passed on, here to Light's constructor:
// "spot" gives 2.
int LightType(const String& text)
{
    static const char* const names[4] = {"ambient", "omni", "spot", "directional"};
    for (int i = 0; i < 4; ++i) {
        if (text == names[i]) {
            return i;
        }
    }
    throw UtilsException(String("Unsupported Light Type: ") + text);
}

// Skins name their bones and cameras their nodes before the nodes are read:
// they are resolved once the whole file is in.
struct PendingSkin {
    // Not owned: the scene's skin table holds the reference. Forget has to drop this entry before
    // Store releases the object.
    Skin* object;
    Array<String> joints;
};
struct PendingCamera {
    Camera* object;
    String node;
};

// State shared by the chunk readers. The scene pointer is borrowed from the Ref in
// HSGLoader::Load, and the path comes without any mesh suffix, since mesh ids are appended to it.
// ReadNode needs the version to know the node layout and passes clipDepthFlag on to each
// Transformation.
struct Loading {
    BinaryReader in;
    Proxy* proxy;
    String path;
    Scene* scene;
    int version;
    int clipDepthFlag;
    std::vector<PendingSkin> skins;
    std::vector<PendingCamera> cameras;
};

// A repeated id releases the earlier object: it no longer needs resolving.
template <class Pending, class T> void Forget(std::vector<Pending>& pending, T* replaced)
{
    if (replaced) {
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&](const Pending& p) { return p.object == replaced; }),
                      pending.end());
    }
}

// Fills a node that its caller has already attached to the tree, then recurses into its children.
// The stream must stand at the node's first field. Ids are read even if their entry is then
// dropped, or the following fields would be misread.
void ReadNode(Loading& l, Node* node, int depth)
{
    if (depth > maxNodeDepth) {
        throw Exception("HSG node tree is too deep");
    }
    BinaryReader& in = l.in;
    node->id = in.Text();
    node->name = in.Text();
    // Version 101 has no sid in the file; reading one would shift the fields after it.
    if (l.version == 102) {
        node->sid = in.Text();
    }
    const int32_t transformations = in.Count(8);
    for (int i = 0; i < transformations; ++i) {
        const int type = TransformationType(in.Text());
        Animation* animation = ReadAnimation(in);
        // The animation is still a bare pointer here, so it is released by hand before the throw.
        if (animation->GetChannelCount() > 16) {
            animation->Release();
            throw Exception("HSG transformation has more than 16 channels");
        }
        node->transformations.Add(new Transformation(animation, type, l.clipDepthFlag));
    }
    const int32_t batches = in.Count(8);
    for (int i = 0; i < batches; ++i) {
        const String meshOrSkin = in.Text();
        const String material = in.Text();
        Batch batch;
        // A mesh wins over a skin with the same id. If neither is found the batch is dropped,
        // while an unknown material leaves a batch with a null material.
        batch.geometry = Find(l.scene->meshes, meshOrSkin);
        if (!batch.geometry) {
            batch.skin = Find(l.scene->skins, meshOrSkin);
        }
        batch.material = Find(l.scene->materials, material);
        if (batch.geometry || batch.skin) {
            node->batches.Add(batch);
        }
    }
    // Unknown camera and light ids are skipped: a null entry would only trip up whoever draws.
    const int32_t cameras = in.Count(4);
    for (int i = 0; i < cameras; ++i) {
        if (Camera* camera = Find(l.scene->cameras, in.Text())) {
            node->cameras.Add(camera);
        }
    }
    const int32_t lights = in.Count(4);
    for (int i = 0; i < lights; ++i) {
        if (Light* light = Find(l.scene->lights, in.Text())) {
            node->lights.Add(light);
        }
    }
    const int32_t children = in.Count(4);
    for (int i = 0; i < children; ++i) {
        // Attached before it is read, so an exception further down leaves the child in the tree
        // instead of stray. Top-level nodes start at depth 1, so depth 1000 is accepted and 1001
        // throws.
        Node* child = new Node(node);
        node->AppendChild(child);
        ReadNode(l, child, depth + 1);
    }
    // Added after the children: a parent P with children A and B is registered as A, B, P.
    l.scene->nodes.Add(node->id, node);
}

int ReadVersion(BinaryReader& in)
{
    // Zeroed so that a file too short for the magic matches neither version and ends in the
    // exception.
    char magic[6] = {};
    if (in.Left() >= 6) {
        in.Bytes(magic, 6);
    }
    if (!std::memcmp(magic, "HSG101", 6)) {
        return 101;
    }
    if (!std::memcmp(magic, "HSG102", 6)) {
        return 102;
    }
    throw Exception("Unsupported format/version");
}

// Each mesh is an HGM file inside the scene's, loaded through the proxy.
void ReadMeshes(Loading& l)
{
    BinaryReader& in = l.in;
    const int32_t meshes = in.Count(8);
    for (int i = 0; i < meshes; ++i) {
        const String id = in.Text();
        const String meshName = in.Text();
        // A mesh that is really read takes at least its 6 magic bytes, so an unchanged position
        // means that the proxy gave back a mesh without reading.
        const int before = in.Stream()->Tell();
        Geometry* geometry = static_cast<Geometry*>(l.proxy->Load(AssetGeometry, in.Stream(), l.path + id, nullptr));
        // Answered from the cache (the same file under another descriptor): step over the bytes.
        if (in.Stream()->Tell() == before) {
            HGMLoader::Skip(in.Stream());
        }
        geometry->name = meshName;
        l.scene->meshes[id] = geometry;
    }
}

void ReadSkins(Loading& l)
{
    BinaryReader& in = l.in;
    const int32_t skins = in.Count(8);
    for (int i = 0; i < skins; ++i) {
        Ref<Skin> skin(new Skin);
        skin->id = in.Text();
        skin->name = in.Text();
        skin->geometry = Find(l.scene->meshes, in.Text());
        if (in.Int() != 16) {
            throw Exception("Error reading BindShapeMatrix: Invalid number of components");
        }
        for (float& v : skin->bindShapeMatrix.m) {
            v = in.Float();
        }
        PendingSkin pending{skin.Get(), {}};
        const int32_t joints = in.Count(4);
        if (joints > Skin::maxBones) {
            throw UtilsException(String("Skin ") + skin->id + " has " + String(joints) + " bones; at most " +
                                 String((int32_t)Skin::maxBones) + " are supported");
        }
        // Joint order is kept, as bone j later goes with inverse bind matrix j.
        for (int j = 0; j < joints; ++j) {
            pending.joints.Add(in.Text());
        }
        const int32_t components = in.Int();
        // The count is in floats, 16 to a matrix: 48 means 3 matrices and 48 * 4 = 192 bytes.
        if (components < 0 || components % 16 != 0) {
            throw Exception("Error reading InverseBindMatrices: Invalid number of components");
        }
        if (int64_t(components) * 4 > in.Left()) {
            throw Exception("Truncated HSG file");
        }
        for (int m = 0; m < components / 16; ++m) {
            Matrix4 matrix;
            for (float& v : matrix.m) {
                v = in.Float();
            }
            skin->inverseBindMatrices.Add(matrix);
        }
        // GetBoneMatrices reads one matrix per bone.
        if (skin->inverseBindMatrices.Count() < joints) {
            throw Exception("Error reading InverseBindMatrices: Fewer matrices than joints");
        }
        // Copied because the skin is given away by Take in the same call that uses the id. Forget
        // comes before Store, which may release the earlier skin and leave its pending entry
        // dangling.
        const String id = skin->id;
        Forget(l.skins, Find(l.scene->skins, id));
        l.skins.push_back(pending);
        Store(l.scene->skins, id, skin.Take());
    }
}

void ReadCameras(Loading& l)
{
    BinaryReader& in = l.in;
    const int32_t cameras = in.Count(16);
    for (int i = 0; i < cameras; ++i) {
        Ref<Camera> camera(new Camera);
        camera->id = in.Text();
        camera->name = in.Text();
        const String node = in.Text();
        ReadParameters(in, camera.Get());
        const String id = camera->id;
        Forget(l.cameras, Find(l.scene->cameras, id));
        // An empty name means that the camera has no node to resolve.
        if (node.Length() > 0) {
            l.cameras.push_back({camera.Get(), node});
        }
        Store(l.scene->cameras, id, camera.Take());
    }
}

void ReadLights(Loading& l)
{
    BinaryReader& in = l.in;
    const int32_t lights = in.Count(16);
    for (int i = 0; i < lights; ++i) {
        // Held in locals because Light needs its type on construction, and the type comes after id
        // and name in the file.
        const String id = in.Text();
        const String lightName = in.Text();
        Ref<Light> light(new Light(LightType(in.Text())));
        light->id = id;
        light->name = lightName;
        ReadParameters(in, light.Get());
        Store(l.scene->lights, id, light.Take());
    }
}

// A material's program and textures are loaded through the proxy.
void ReadMaterials(Loading& l)
{
    BinaryReader& in = l.in;
    const int32_t materials = in.Count(20);
    for (int i = 0; i < materials; ++i) {
        Ref<Material> material(new Material);
        material->id = in.Text();
        material->name = in.Text();
        const String program = in.Text();
        if (program.Length() > 0) {
            material->SetProgram(l.proxy->LoadProgram(program, nullptr));
        }
        ReadParameters(in, material.Get());
        const int32_t textures = in.Count(8);
        for (int t = 0; t < textures; ++t) {
            const String parameter = in.Text();
            const String descriptor = in.Text();
            // Both texts are read before this test, so an empty descriptor skips the texture
            // without losing the place in the file.
            if (descriptor.Length() > 0) {
                material->SetTexture(parameter, l.proxy->LoadTexture(descriptor, nullptr));
            }
        }
        const String id = material->id;
        Store(l.scene->materials, id, material.Take());
    }
}

void ReadNodes(Loading& l)
{
    const int32_t topLevel = l.in.Count(4);
    for (int i = 0; i < topLevel; ++i) {
        // Top-level nodes hang from the scene's own root, which is not itself added to the node
        // table here.
        Node* node = new Node(&l.scene->root);
        l.scene->root.AppendChild(node);
        ReadNode(l, node, 1);
    }
}

// Bones by their sid, cameras' nodes by id (or id + "-node").
void Resolve(Loading& l)
{
    Scene* scene = l.scene;
    // Runs through the nodes for each joint and stops at the first with a matching sid. One
    // unresolved joint fails the entire load.
    for (PendingSkin& pending : l.skins) {
        for (int j = 0; j < pending.joints.Count(); ++j) {
            Node* bone = nullptr;
            for (int n = 0; n < scene->nodes.Count() && !bone; ++n) {
                if (scene->nodes.GetValue(n)->sid == pending.joints[j]) {
                    bone = scene->nodes.GetValue(n);
                }
            }
            if (!bone) {
                throw UtilsException(String("Unresolved internal reference: SID=") + pending.joints[j] +
                                     " . HSG file is corrupt.");
            }
            pending.object->bones.Add(bone);
        }
    }
    for (PendingCamera& pending : l.cameras) {
        Node* node = scene->GetNode(pending.node);
        if (!node) {
            // For "cam1" the node "cam1" is tried first, then "cam1-node".
            node = scene->GetNode(pending.node + "-node");
        }
        if (!node) {
            throw UtilsException(String("Unresolved internal reference: ID=") + pending.node +
                                 " . HSG file is corrupt.");
        }
        pending.object->node = node;
    }
}

} // namespace

Asset* HSGLoader::Load(int type, const String& name, Proxy* proxy)
{
    if (type != AssetScene) {
        return nullptr;
    }
    // A name such as "a.hsg:body" loads the whole scene "a.hsg"; the part after the colon is
    // ignored here.
    const int colon = name.IndexOf(':', 0);
    const String path = colon < 0 ? name : name.SubString(0, colon);
    Ref<InputStream> stream(proxy->OpenFile(path));
    // The reader works on a raw pointer, so the stream's Ref has to outlive it. The scene is set
    // only after the version is accepted.
    Loading l{BinaryReader(stream.operator->(), "Truncated HSG file"), proxy, path, nullptr, 0, 0, {}, {}};
    l.version = ReadVersion(l.in);
    // Releases the partly filled scene if a reader or Resolve throws.
    Ref<Scene> scene(new Scene);
    l.scene = scene.Get();
    l.clipDepthFlag = proxy->GetDevice() && proxy->GetDevice()->HasSymmetricDepthRange() ? 1 : 0;
    // The chunks in the file's order.
    ReadMeshes(l);
    ReadSkins(l);
    ReadCameras(l);
    ReadLights(l);
    ReadMaterials(l);
    ReadNodes(l);
    Resolve(l);
    return scene.Take();
}

} // namespace Loaders
} // namespace Assets
} // namespace Utils
} // namespace Halvex
