#pragma once

// What effects share: blend operands and fade factors (also the overlays'),
// the scene functions that pose and draw HSG scenes, and a random vector.

#include "halvex/scenegraph/Node.h"
#include "halvex/utils/Matrix4.h"
#include "halvex/utils/Vector3t.h"

namespace Torvu {

enum BlendMode { BlendNone = 0, BlendAdd = 1, BlendReplace = 2, BlendMultiply = 3, BlendSubtract = 4 };
enum FadeMode { FadeNone = 0, FadeInMode = 1, FadeOutMode = 2, FadeInOutMode = 3 };

// The source and destination operands of a blend mode; throws
// "GetBlendOperands(): Invalid blend mode" for any other number.
void GetBlendOperands(int mode, int* source, int* destination);

// Fade factors over the window [start, end); a window of no length gives 1.
float FadeIn(float t, float start, float end);
float FadeOut(float t, float start, float end);
float FadeInOut(float t, float start, float end);
// The factor of a fade mode (FadeNone gives 1).
float FadeFactor(int mode, float t, float start, float end);

// Poses node, its following siblings and all their descendants: siblings
// with parentWorld, children with their parent's new world matrix.
void UpdateScene(Halvex::Utils::SceneGraph::Node* node, const Halvex::Utils::Matrix4* parentWorld, float time);
// Draws the geometry of node, its following siblings and their descendants
// (a following sibling's subtree first, then the node, then its children),
// each under the current world matrix times the node's world matrix.
void DrawSceneGeometry(Halvex::Utils::SceneGraph::Node* node);
// The same with each batch's material through the uber-shader.
void DrawScene(Halvex::Utils::SceneGraph::Node* node);

// The effects' random numbers: the C library generator of the Windows
// build (the same sequence from the same seed on every platform), 0..32767.
void SeedRandom(unsigned seed);
int Random();
const int randomMax = 32767;

// Components uniform in [-1, 1], from three Random() calls (z, then y, then x).
Halvex::Utils::Vector3t<float> RandomVector();

} // namespace Torvu
