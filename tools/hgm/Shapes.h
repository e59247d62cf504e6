#pragma once

// Parametric meshes as HGM writers, for the content generators, the tools
// that preview shaders and the tests.

#include "HgmWriter.h"

namespace Tools {

// A UV sphere around the origin: positions, normals, uvs (u around, v from
// the south pole up) and a tangent frame along u and v.
HgmWriter Sphere(float radius, int slices, int stacks);

} // namespace Tools
