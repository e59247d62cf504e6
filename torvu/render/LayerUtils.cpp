#include "LayerUtils.h"

#include "torvu/services/Services.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Geometry.h"
#include "halvex/scenegraph/Material.h"
#include "halvex/scenegraph/Skin.h"
#include "halvex/render/State.h"
#include "halvex/render/Transform.h"

#include <cmath>
#include <vector>

namespace Torvu {

using Halvex::Utils::Matrix4;
using Halvex::Utils::SceneGraph::Batch;
using Halvex::Utils::SceneGraph::Node;

void GetBlendOperands(int mode, int* source, int* destination)
{
    Halvex::Utils::State::GetBlendOperands(mode, source, destination);
}

namespace {

// u = (t - start) * pi / (end - start), every step in single precision.
bool Phase(float t, float start, float end, float* u)
{
    const float span = end - start;
    if (span == 0) {
        return false;
    }
    const float elapsed = t - start;
    const float scaled = elapsed * 3.141592f;
    *u = scaled / span;
    return true;
}

} // namespace

float FadeIn(float t, float start, float end)
{
    float u;
    if (!Phase(t, start, end, &u)) {
        return 1;
    }
    const float c = std::cos(u);
    const float half = c * 0.5f;
    return 0.5f - half;
}

float FadeOut(float t, float start, float end)
{
    float u;
    if (!Phase(t, start, end, &u)) {
        return 1;
    }
    const float c = std::cos(u);
    const float half = c * 0.5f;
    return half + 0.5f;
}

float FadeInOut(float t, float start, float end)
{
    const float span = end - start;
    if (span == 0) {
        return 1;
    }
    const float elapsed = t - start;
    const float scaled = elapsed * 6.283184f;
    const float u = scaled / span;
    const float c = std::cos(u);
    const float half = c * 0.5f;
    return 0.5f - half;
}

float FadeFactor(int mode, float t, float start, float end)
{
    switch (mode) {
    case FadeInMode: return FadeIn(t, start, end);
    case FadeOutMode: return FadeOut(t, start, end);
    case FadeInOutMode: return FadeInOut(t, start, end);
    default: return 1;
    }
}

void UpdateScene(Node* node, const Matrix4* parentWorld, float time)
{
    // Siblings share the parent's matrix and do not depend on each other, so
    // they are walked in a loop; only the depth of the tree recurses.
    for (; node; node = node->GetNextSibling()) {
        node->Update(time, *parentWorld);
        if (node->GetFirstChild()) {
            UpdateScene(node->GetFirstChild(), &node->world, time);
        }
    }
}

namespace {

// Siblings are drawn last first (the following sibling's subtree before the
// node), which a singly linked list can only give through a list of them:
// recursing once per sibling would exhaust the stack on a wide scene. The
// list is kept between calls, so drawing allocates only when a scene is
// wider and deeper than any drawn before (at load, when each layer runs once).
std::vector<Node*>& SiblingScratch()
{
    static std::vector<Node*> scratch;
    return scratch;
}

template <class DrawBatch> void Traverse(Node* first, Halvex::Utils::Transform* transform, DrawBatch& draw)
{
    std::vector<Node*>& scratch = SiblingScratch();
    const size_t base = scratch.size();
    // A draw that throws leaves the list as this call found it.
    struct Restore {
        std::vector<Node*>& scratch;
        size_t base;
        ~Restore() { scratch.resize(base); }
    } restore{scratch, base};
    for (Node* node = first; node; node = node->GetNextSibling()) {
        scratch.push_back(node);
    }
    for (size_t i = scratch.size(); i-- > base;) {
        Node* node = scratch[i];
        transform->PushWorld();
        transform->SetWorld(transform->GetWorld() * node->world);
        for (int b = 0; b < node->batches.Count(); ++b) {
            draw(node->batches[b]);
        }
        transform->PopWorld();
        if (node->GetFirstChild()) {
            Traverse(node->GetFirstChild(), transform, draw);
        }
    }
}

} // namespace

void DrawSceneGeometry(Node* node)
{
    auto draw = [](const Batch& batch) {
        if (batch.geometry) {
            batch.geometry->Draw();
        } else if (batch.skin && batch.skin->geometry) {
            batch.skin->geometry->Draw();
        }
    };
    Traverse(node, Services::Current()->GetTransform(), draw);
}

void DrawScene(Node* node)
{
    Halvex::AddOns::SuperShader* shader = Services::Current()->GetSuperShader();
    auto clear = [shader] {
        shader->diffuseMap = shader->normalMap = shader->transparencyMap = shader->specularityMap = nullptr;
        shader->environmentMapping = false;
    };
    auto draw = [shader, &clear](const Batch& batch) {
        clear();
        if (Halvex::Utils::SceneGraph::Material* m = batch.material) {
            // Made once: a String from a literal would allocate every frame.
            static const Halvex::Utils::String bump("bump");
            shader->diffuseMap = m->GetDiffuseTexture();
            shader->normalMap = m->GetTexture(bump);
            shader->transparencyMap = m->GetTransparentTexture();
            shader->specularityMap = m->GetSpecularTexture();
            if (Halvex::Graphics::Texture* reflective = m->GetReflectiveTexture()) {
                shader->environmentMapping = true;
                shader->diffuseMap = reflective;
            }
        }
        shader->specularLight = shader->specularityMap != nullptr;
        // The transform mode picks the program, so it is set before Apply: a
        // skinned batch is drawn skinned, and the batch after it is not.
        Halvex::Utils::Assets::Geometry* geometry = batch.geometry;
        shader->transformMode = 0;
        if (!geometry && batch.skin) {
            shader->skin = batch.skin;
            shader->transformMode = 2;
            geometry = batch.skin->geometry;
        }
        if (geometry) {
            shader->Apply();
            geometry->Draw();
        }
    };
    Traverse(node, Services::Current()->GetTransform(), draw);
    clear();
    shader->transformMode = 0;
    shader->skin = nullptr;
}

namespace {

unsigned randomState = 1;

} // namespace

void SeedRandom(unsigned seed) { randomState = seed; }

// The linear congruential generator of the Microsoft C library: the show's
// layouts were made with it, and glibc's rand() has another range and sequence.
int Random()
{
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFF);
}

Halvex::Utils::Vector3t<float> RandomVector()
{
    const float z = Random() / 32767.0f * 2 - 1;
    const float y = Random() / 32767.0f * 2 - 1;
    const float x = Random() / 32767.0f * 2 - 1;
    return Halvex::Utils::Vector3t<float>(x, y, z);
}

} // namespace Torvu
