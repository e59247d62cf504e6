#pragma once

#include "halvex/graphics/Device.h"
#include "halvex/utils/Array.h"

namespace Torvu {

// One camera-facing quad, as its owner fills it in.
struct Billboard {
    float position[3];
    float texture[4];  // ua, va, ub, vb
    float color[4];
    float size[2];
    float rotation;  // radians
    float unused;
    bool operator==(const Billboard& o) const { return this == &o; }
};

// The six indices of one quad and its distance from the eye, for sorting.
struct BBIndices {
    uint16_t indices[6];
    float key;
    bool operator==(const BBIndices& o) const { return this == &o; }
};

// Many textured quads facing the camera, drawn in one indexed call through
// the uber-shader's billboard mode. The owner fills `billboards` each frame,
// then UpdateVertices and SortByDistance; everything is made at construction,
// so a frame allocates nothing. Owned by its particle system.
class Billboards {
public:
    static const int vertexStride = 44;
    static const int maxCapacity = 16384;

    Billboards(int capacity, int drawCount);
    virtual ~Billboards();
    Billboards(const Billboards&) = delete;
    Billboards& operator=(const Billboards&) = delete;

    void UpdateVertices();
    // Far to near from the eye, so blended quads cover each other rightly.
    void SortByDistance(float eyeX, float eyeY, float eyeZ);
    virtual void Draw();

    // Turns a corner offset by r radians, keeping its length.
    static void RotateOffset(float* x, float* y, float r);

    Halvex::Utils::Array<Billboard> billboards;
    Halvex::Graphics::VertexBuffer* vertexBuffer;
    Halvex::Graphics::InputLayout* inputLayout;
    Halvex::Graphics::IndexBuffer* indexBuffer;
    int drawCount;

private:
    Halvex::Utils::Array<BBIndices> sorting;  // made once, reused every frame
};

// A particle: seconds left (or another per-particle value), velocity, position.
struct Particle {
    float life;
    float velocity[3];
    float position[3];
    bool operator==(const Particle& o) const { return this == &o; }
};

// The contract of the production's particle effects: Update advances one
// frame and fills the billboards; Draw blends them over the scene.
class ParticleSystem {
public:
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual ~ParticleSystem() {}
};

} // namespace Torvu
