/*
 * Keeps the current world, view and projection matrices and, at each draw, sends them and their
 * products to the bound program. Setters and pops change the top of a stack and raise its flag;
 * OnDrawCall uses the flags to skip matrices the same program already has, and sends the full set
 * after a program change. Parameter lookups sit in one table shared by all Transforms and keyed by
 * program address. Products are written for row vectors, so world * view * projection applies
 * world first.
 */
#include "Transform.h"

#include "halvex/utils/Map.h"

namespace Halvex {
namespace Utils {

using Graphics::Parameter;
using Graphics::Program;

namespace {

enum Handle {
    HandleWorld,
    HandleView,
    HandleProjection,
    HandleWorldView,
    HandleViewProjection,
    HandleWorldViewProjection,
    HandleViewportConformFactor,
    HandleTexelOffset,
    HandleNormalMatrix,
    HandleCount
};

// Indexed by Handle, so the order must follow the enum; a swapped pair would send a matrix to the
// wrong parameter.
const char* const handleNames[HandleCount] = {
    "World",          "View", "Projection", "WorldView", "ViewProjection", "WorldViewProjection",
    "ViewportConformFactor", "TexelOffset", "NormalMatrix",
};

struct Handles {
    Parameter* parameters[HandleCount];
};

// Filled the first time a program is seen at a draw, kept for the run; the
// records go with the process.
struct HandleTable : Map<Program*, Handles*> {
    ~HandleTable() override
    {
        for (int i = 0; i < Count(); ++i) {
            delete GetValue(i);
        }
    }
};

Map<Program*, Handles*>& Table()
{
    static HandleTable table;
    return table;
}

Handles* HandlesOf(Program* program)
{
    Handles*& handles = Table()[program];
    if (!handles) {
        handles = new Handles;
        for (int i = 0; i < HandleCount; ++i) {
            Parameter* p = program->GetParameter(handleNames[i]);
            // A parameter the program lacks, or an invalid one, is stored as null, and SetMatrix,
            // SetVector and SetNormalMatrix then skip it.
            handles->parameters[i] = p && p->IsValid() ? p : nullptr;
        }
    }
    return handles;
}

void SetMatrix(Handles* h, Handle which, const Matrix4& matrix)
{
    if (h->parameters[which]) {
        h->parameters[which]->SetMatrix4x4(1, matrix.m);
    }
}

void SetVector(Handles* h, Handle which, const Vector4t<float>& v)
{
    if (h->parameters[which]) {
        const float values[4] = {v.x, v.y, v.z, v.w};
        h->parameters[which]->SetFloat4(1, values);
    }
}

void SetNormalMatrix(Handles* h, const Matrix4& worldMatrix)
{
    if (!h->parameters[HandleNormalMatrix]) {
        return;
    }
    // A singular world matrix stays as it is: its own transpose is used.
    Matrix4 normal = worldMatrix;
    normal.Inverse();
    // The inverse transpose keeps normals at right angles to surfaces under uneven scaling: a
    // world scale of (2, 1, 1) yields a normal matrix with 0.5, 1, 1 on its diagonal.
    normal.Transpose();
    h->parameters[HandleNormalMatrix]->SetMatrix3x3(1, normal.Upper3x3().m);
}

} // namespace

Transform::Transform(Graphics::Device* device) : device(device)
{
    Attach();
}

Transform::~Transform()
{
    Detach();
}

void Transform::Attach()
{
    if (!attached) {
        device->AddDrawCallListener(this);
        attached = true;
    }
}

void Transform::Detach()
{
    if (attached) {
        device->RemoveDrawCallListener(this);
        attached = false;
    }
}

void Transform::ReleaseAllPrograms()
{
    Map<Program*, Handles*>& table = Table();
    for (int i = 0; i < table.Count(); ++i) {
        delete table.values[i];
    }
    table.keys.Reserve(0);
    table.values.Reserve(0);
}

void Transform::ReleaseProgram(Program* program)
{
    Map<Program*, Handles*>& table = Table();
    // IndexOf, unlike the indexing in HandlesOf, adds no entry for a program that was never drawn
    // with.
    const int index = table.keys.IndexOf(program);
    if (index >= 0) {
        delete table.values[index];
        table.keys.RemoveAt(index);
        table.values.RemoveAt(index);
    }
}

void Transform::LoadIdentityWorld() { SetWorld(Matrix4()); }
void Transform::LoadIdentityView() { SetView(Matrix4()); }
void Transform::LoadIdentityProjection() { SetProjection(Matrix4()); }

void Transform::LoadIdentity()
{
    LoadIdentityWorld();
    LoadIdentityView();
    LoadIdentityProjection();
}

void Transform::SetWorld(const Matrix4& matrix)
{
    world[worldTop] = matrix;
    worldChanged = true;
}

void Transform::SetView(const Matrix4& matrix)
{
    view[viewTop] = matrix;
    viewChanged = true;
}

void Transform::SetProjection(const Matrix4& matrix)
{
    projection[projectionTop] = matrix;
    projectionChanged = true;
}

// The new matrix goes on the left, so it acts on a point first. With a world scale of 2,
// Translate(1, 0, 0) moves the origin to x = 1 and the scale then takes it to x = 2.
void Transform::Translate(float x, float y, float z) { SetWorld(Matrix4::Translation(x, y, z) * world[worldTop]); }

void Transform::Rotate(float angleDegrees, float x, float y, float z)
{
    SetWorld(Matrix4::Rotation(angleDegrees, x, y, z) * world[worldTop]);
}

void Transform::Scale(float x, float y, float z) { SetWorld(Matrix4::Scaling(x, y, z) * world[worldTop]); }

void Transform::LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                       float upY, float upZ)
{
    SetView(Matrix4::LookAtMatrix(Vector3t<float>(eyeX, eyeY, eyeZ), Vector3t<float>(targetX, targetY, targetZ),
                                  Vector3t<float>(upX, upY, upZ)));
}

void Transform::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane)
{
    SetProjection(Matrix4::PerspectiveMatrix(device->HasSymmetricDepthRange(), fovYDegrees, aspect, nearPlane, farPlane));
}

// Copies the top, so the current matrix stays the same and no changed flag is needed; a pop does
// raise it, since it uncovers a matrix that may differ.
void Transform::PushWorld()
{
    world[worldTop + 1] = world[worldTop];
    ++worldTop;
}

void Transform::PushView()
{
    view[viewTop + 1] = view[viewTop];
    ++viewTop;
}

void Transform::PushProjection()
{
    projection[projectionTop + 1] = projection[projectionTop];
    ++projectionTop;
}

void Transform::Push()
{
    PushWorld();
    PushView();
    PushProjection();
}

void Transform::PopWorld()
{
    --worldTop;
    worldChanged = true;
}

void Transform::PopView()
{
    --viewTop;
    viewChanged = true;
}

void Transform::PopProjection()
{
    --projectionTop;
    projectionChanged = true;
}

void Transform::Pop()
{
    PopWorld();
    PopView();
    PopProjection();
}

void Transform::OnDrawCall()
{
    Program* program = device->GetProgram();
    // With no program bound the flags stay up, so the changes reach the next draw that has one.
    if (!program) {
        return;
    }
    Handles* h = HandlesOf(program);

    Vector4t<float> conform(1, 1, 1, 1);
    const Matrix4 keptProjection = projection[projectionTop];
    // Rendering into textures with the origin at the top: flip so render-target
    // images come out the same way up on both backends.
    const bool flipped = viewportConform && !device->IsTextureOriginLowerLeft() && device->GetColorBufferCount() > 0;
    if (flipped) {
        // Multiplying on the right negates y after projection: a clip y of 0.5 becomes -0.5. The
        // flag below makes a program that is still bound receive the flipped matrix and the
        // conform factor.
        projection[projectionTop] = projection[projectionTop] * Matrix4::Scaling(1, -1, 1);
        conform.y = -1;
        projectionChanged = true;
    }

    Vector4t<float> texel(0, 0, 0, 0);
    if (texelOffset) {
        if (!device->IsTextureOriginLowerLeft()) {
            int x, y, width, height;
            device->GetViewport(&x, &y, &width, &height);
            // Half a pixel as a fraction of the viewport: 800 by 600 gives 0.000625 and about
            // 0.00083.
            texel.x = 0.5f / width;
            texel.y = 0.5f / height;
        }
        // Sent at every draw while offsets are on, because the viewport can change without any
        // matrix changing.
        SetVector(h, HandleTexelOffset, texel);
    }

    const Matrix4& w = world[worldTop];
    const Matrix4& v = view[viewTop];
    const Matrix4& p = projection[projectionTop];
    if (program == lastProgram) {
        // A product is sent when one of its factors changed: after a view change alone, View,
        // WorldView, ViewProjection and WorldViewProjection go out, while World, Projection and
        // NormalMatrix keep their values from the last draw.
        if (worldChanged || viewChanged || projectionChanged) {
            if (worldChanged) {
                SetMatrix(h, HandleWorld, w);
            }
            if (viewChanged) {
                SetMatrix(h, HandleView, v);
            }
            if (projectionChanged) {
                SetMatrix(h, HandleProjection, p);
            }
            if (worldChanged || viewChanged) {
                SetMatrix(h, HandleWorldView, w * v);
            }
            if (viewChanged || projectionChanged) {
                SetMatrix(h, HandleViewProjection, v * p);
            }
            SetMatrix(h, HandleWorldViewProjection, w * v * p);
            SetVector(h, HandleViewportConformFactor, conform);
            SetVector(h, HandleTexelOffset, texel);
            if (worldChanged) {
                SetNormalMatrix(h, w);
            }
            worldChanged = viewChanged = projectionChanged = false;
        }
    } else {
        // Another program may hold matrices from an earlier draw or none at all, so the flags are
        // ignored here.
        SetMatrix(h, HandleWorld, w);
        SetMatrix(h, HandleView, v);
        SetMatrix(h, HandleProjection, p);
        SetMatrix(h, HandleWorldView, w * v);
        SetMatrix(h, HandleViewProjection, v * p);
        SetMatrix(h, HandleWorldViewProjection, w * v * p);
        SetVector(h, HandleViewportConformFactor, conform);
        SetNormalMatrix(h, w);
    }

    if (flipped) {
        // Put back only after the uploads, because p refers to this very entry. Raising the flag
        // makes the next draw with a program resend the projection, flipped or not, together with
        // its conform factor.
        projection[projectionTop] = keptProjection;
        projectionChanged = true;
    }
    lastProgram = device->GetProgram();
}

} // namespace Utils
} // namespace Halvex
