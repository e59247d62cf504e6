/*
 * Looks up a scene's meshes and nodes by id and releases its tables when the scene goes.
 */
#include "Scene.h"

namespace Halvex {
namespace Utils {
namespace Assets {

namespace {

template <class T> void ReleaseAll(Map<String, T*>& table)
{
    for (int i = 0; i < table.Count(); ++i) {
        if (table.GetValue(i)) {
            table.GetValue(i)->Release();
        }
    }
}

// Takes the first entry with the id, so among repeated node ids the earliest listed wins.
template <class T> T* Find(const Map<String, T*>& table, const String& id)
{
    const int index = table.keys.IndexOf(id);
    return index >= 0 ? table.GetValue(index) : nullptr;
}

} // namespace

Scene::~Scene()
{
    // Meshes are left out because the proxy holds their reference.
    ReleaseAll(skins);
    ReleaseAll(cameras);
    ReleaseAll(lights);
    ReleaseAll(materials);
}

Geometry* Scene::GetMesh(const String& id) const { return Find(meshes, id); }

SceneGraph::Node* Scene::GetNode(const String& id) const { return Find(nodes, id); }

} // namespace Assets
} // namespace Utils
} // namespace Halvex
