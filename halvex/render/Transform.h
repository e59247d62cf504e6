#pragma once

#include "halvex/utils/Matrix4.h"
#include "halvex/graphics/Device.h"

namespace Halvex {
namespace Utils {

// World, view and projection as three stacks of 64 matrices, pushed with the
// matrices derived from them into whatever program is bound at each draw.
// Shaders declare parameters named "World", "View", "Projection", "WorldView",
// "ViewProjection", "WorldViewProjection", "ViewportConformFactor",
// "TexelOffset" and "NormalMatrix" and receive them. One per device, made by
// the application and attached for the device's life.
class Transform : public Graphics::Device::DrawCallListener {
public:
    static const int stackDepth = 64;

    explicit Transform(Graphics::Device* device);
    ~Transform() override;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    void OnDrawCall() override;

    void Attach();
    void Detach();

    void LoadIdentityWorld();
    void LoadIdentityView();
    void LoadIdentityProjection();
    void LoadIdentity();

    void SetWorld(const Matrix4& matrix);
    void SetView(const Matrix4& matrix);
    void SetProjection(const Matrix4& matrix);
    const Matrix4& GetWorld() const { return world[worldTop]; }
    const Matrix4& GetView() const { return view[viewTop]; }
    const Matrix4& GetProjection() const { return projection[projectionTop]; }

    // Each applies in the object's own frame, before the world transform so far.
    void Translate(float x, float y, float z);
    void Rotate(float angleDegrees, float x, float y, float z);
    void Scale(float x, float y, float z);
    void LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX, float upY,
                float upZ);
    void Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);

    // Callers never push beyond the 64th entry nor pop the first.
    void PushWorld();
    void PushView();
    void PushProjection();
    void Push();
    void PopWorld();
    void PopView();
    void PopProjection();
    void Pop();

    void EnableViewportConform() { viewportConform = true; }
    void DisableViewportConform() { viewportConform = false; }
    void EnableTexelOffset() { texelOffset = true; }
    void DisableTexelOffset() { texelOffset = false; }

    // For a program about to be deleted: forgets its parameter handles, so a
    // later program at the same address is looked up afresh.
    static void ReleaseProgram(Graphics::Program* program);
    // For when every program has gone with its device: forgets them all.
    static void ReleaseAllPrograms();

private:
    Graphics::Device* device;
    Matrix4 world[stackDepth];
    Matrix4 view[stackDepth];
    Matrix4 projection[stackDepth];
    int worldTop = 0;
    int viewTop = 0;
    int projectionTop = 0;
    Graphics::Program* lastProgram = nullptr;
    bool worldChanged = true;
    bool viewChanged = true;
    bool projectionChanged = true;
    bool viewportConform = true;
    bool texelOffset = true;
    bool attached = false;
};

} // namespace Utils
} // namespace Halvex
