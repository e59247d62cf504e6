// The lightning component and its bolts, in sections: node, line, core,
// fractal, component.

#include "Lightning.h"

#include "LightningCore.h"
#include "LightningFractal.h"
#include "LightningLine.h"
#include "torvu/render/Blitter.h"
#include "torvu/services/Services.h"
#include "halvex/render/State.h"

#include <cstdlib>

namespace Parvo {

using Torvu::Services;

namespace {

// r = rand()/32767 * 2 - 1: a fresh value for each use.
float Signed() { return Random01() * 2 - 1; }

} // namespace

// ---------------------------------------------------------------- node

LightningNode::LightningNode(int count) : points(new float[size_t(count) * 3]()), count(count), phase(Signed()) {}

LightningNode::~LightningNode() { delete[] points; }

void LightningNode::SetEndpointsOnly(const Vec3& start, const Vec3& end)
{
    Vec3 d = end - start;
    // Coinciding ends have no direction; the spread then stays as it was.
    if (d.Length() > 0) {
        d.Normalize();
        const Vec3 s = RotateAxis(d, 90, Vec3(1, 1, 1));
        spread[0] = s.x, spread[1] = s.y, spread[2] = s.z;
    }
    points[0] = start.x, points[1] = start.y, points[2] = start.z;
    float* last = points + (count - 1) * 3;
    last[0] = end.x, last[1] = end.y, last[2] = end.z;
}

void LightningNode::SetEndpoints(const Vec3& start, const Vec3& end)
{
    SetEndpointsOnly(start, end);
    Straighten();
}

void LightningNode::Straighten()
{
    const float* first = points;
    const float* last = points + (count - 1) * 3;
    // The ends are only read. With count 4 and end values 0 and 6 the inner points get 2 and 4;
    // with count 2 there are none.
    for (int i = 1; i < count - 1; ++i) {
        for (int k = 0; k < 3; ++k) {
            points[i * 3 + k] = first[k] + (last[k] - first[k]) / (count - 1) * i;
        }
    }
}

void LightningNode::Displace(int i, float amount)
{
    for (int k = 0; k < 3; ++k) {
        // Signed() is drawn anew for each axis, so the push need not lie exactly along spread.
        // While spread is zero nothing moves.
        points[i * 3 + k] += amount * spread[k] * Signed();
    }
}

void LightningNode::Jitter(float amount)
{
    for (int i = 1; i < count - 1; ++i) {
        Displace(i, amount);
    }
}

void LightningNode::RebuildWhenDue(float amplitude, float interval)
{
    const float clock = float(Services::Current()->GetClock());
    // nextRebuild holds the last rebuild's time plus phase, so the wait is interval + phase: 2 and
    // -0.5 give 1.5. The random phase keeps bolts with equal intervals from rebuilding together.
    if (clock - nextRebuild > interval) {
        // Straightening first keeps the new jitter from piling onto the old. Jitter is virtual, so
        // a fractal places its whole tree of children anew here.
        Straighten();
        Jitter(amplitude);
        nextRebuild = clock + phase;
    }
}

// ---------------------------------------------------------------- line

void LightningLine::DrawBolt(float amplitude, float interval)
{
    // This small jitter adds up from frame to frame until a rebuild discards it.
    Jitter(0.1f * amplitude);
    RebuildWhenDue(amplitude, interval);
    const float t0 = Services::Current()->GetTime();
    const float step = 1.0f / (count - 1);
    for (int i = 0; i < count - 1; ++i) {
        // The first texture coordinate covers t0 to t0 + 1 along the bolt, so it scrolls with
        // time; with count 3 each segment takes 0.5 of it.
        const float g = t0 + i * step, h = g + step;
        const float* a = points + i * 3;
        const float* b = a + 3;
        // Two triangles per segment. Both edges of the ribbon have the same positions and differ
        // only in the second and third coordinates, so the width has to come from the shader
        // program.
        stream->TexCoord(g, 0, 0, 0);
        stream->Vertex(a[0], a[1], a[2]);
        stream->TexCoord(h, 0, 0, 0);
        stream->Vertex(b[0], b[1], b[2]);
        stream->TexCoord(h, 1, 1, 0);
        stream->Vertex(b[0], b[1], b[2]);
        stream->TexCoord(g, 0, 0, 0);
        stream->Vertex(a[0], a[1], a[2]);
        stream->TexCoord(h, 1, 1, 0);
        stream->Vertex(b[0], b[1], b[2]);
        stream->TexCoord(g, 1, 1, 0);
        stream->Vertex(a[0], a[1], a[2]);
    }
}

// ---------------------------------------------------------------- core

void LightningCore::SetEndpointsOnly(const Vec3& start, const Vec3& end)
{
    points[0] = start.x, points[1] = start.y, points[2] = start.z;
    points[3] = end.x, points[4] = end.y, points[5] = end.z;
}

void LightningCore::DrawBolt(float, float)
{
    if (!enabled) {
        return;
    }
    // Amplitude and interval are ignored, as a core never rebuilds. Its texture scrolls four times
    // as fast as a line's, and its far edge carries 4 where a line has 1.
    const float a = 4 * Services::Current()->GetTime();
    const float* p = points;
    const float* q = points + 3;
    stream->TexCoord(a, 0, 0, 0);
    stream->Vertex(p[0], p[1], p[2]);
    stream->TexCoord(a + 1, 0, 0, 0);
    stream->Vertex(q[0], q[1], q[2]);
    stream->TexCoord(a + 1, 1, 4, 0);
    stream->Vertex(q[0], q[1], q[2]);
    stream->TexCoord(a, 0, 0, 0);
    stream->Vertex(p[0], p[1], p[2]);
    stream->TexCoord(a + 1, 1, 4, 0);
    stream->Vertex(q[0], q[1], q[2]);
    stream->TexCoord(a, 1, 4, 0);
    stream->Vertex(p[0], p[1], p[2]);
}

// ---------------------------------------------------------------- fractal

LightningFractal::LightningFractal(Halvex::Utils::GeoStream* stream, int count, int depth)
    : LightningNode(count), children(new LightningNode*[count - 1])
{
    // One child for each segment between neighbouring points. With count 3 and depth 3 this ends
    // in 2 * 2 * 2 = 8 lines.
    for (int i = 0; i < count - 1; ++i) {
        children[i] = depth <= 1 ? static_cast<LightningNode*>(new LightningLine(stream, count))
                                 : new LightningFractal(stream, count, depth - 1);
    }
}

LightningFractal::~LightningFractal()
{
    for (int i = 0; i < count - 1; ++i) {
        delete children[i];
    }
    delete[] children;
}

void LightningFractal::Jitter(float amount)
{
    // Child i - 1 can be placed once point i has moved, since point i - 1 was settled a step
    // earlier. The last child follows after the loop because its far end is never displaced.
    for (int i = 1; i < count - 1; ++i) {
        Displace(i, amount);
        children[i - 1]->SetEndpoints(Point(i - 1), Point(i));
        children[i - 1]->Jitter(amount / 2);
    }
    children[count - 2]->SetEndpoints(Point(count - 2), Point(count - 1));
    children[count - 2]->Jitter(amount / 2);
}

void LightningFractal::DrawBolt(float amplitude, float interval)
{
    if (!enabled) {
        return;
    }
    // A rebuild moves the children's ends, so it comes before they draw. Amplitude and interval
    // halve at each level: at depth 3 the lines get an eighth of both.
    RebuildWhenDue(amplitude, interval);
    for (int i = 0; i < count - 1; ++i) {
        children[i]->DrawBolt(amplitude / 2, interval / 2);
    }
}

// ---------------------------------------------------------------- component

Lightning::Lightning(int fractals, int cores)
{
    Halvex::Graphics::Program* p = program.Load("Lightning/Lightning.cg");
    tex = p->GetParameter("Tex");
    color = p->GetParameter("Color");
    direction = p->GetParameter("Direction");
    cameraRight = p->GetParameter("CameraRight");
    cameraPosition = p->GetParameter("CameraPosition");
    texture.Load("Lightning/Lightning.jpg");
    // A fractal of 3 points and depth 3 has 8 lines of 2 segments, 8 * 2 * 6 = 96 vertices, within
    // its 108; a core takes 6. Bolts with more points or depth need more room.
    stream.Reset(new Halvex::Utils::GeoStream(Services::Current()->GetDevice(), fractals * 108 + cores * 6));
}

void Lightning::DrawSideways(float amplitude, float interval)
{
    Services* s = Services::Current();
    const Vec3 view = s->GetCameraTarget() - s->GetCameraPosition();
    Vec3 d = view.Cross(s->GetCameraUp());
    d.Normalize();
    Draw(d, amplitude, interval);
}

void Lightning::DrawUpright(float amplitude, float interval)
{
    Services* s = Services::Current();
    const Vec3 view = s->GetCameraTarget() - s->GetCameraPosition();
    // A quarter turn about the view makes up point sideways, and the cross product brings it back
    // upright, now square to the view.
    Vec3 d = view.Cross(RotateAxis(s->GetCameraUp(), 1.5707960f, view));
    d.Normalize();
    Draw(d, amplitude, interval);
}

void Lightning::Draw(const Vec3& d, float amplitude, float interval)
{
    using namespace Halvex::Graphics;
    Services* s = Services::Current();
    s->GetDevice()->SetProgram(program.Get());
    tex->SetSampler(texture.Get(), s->GetBlitter()->GetMipmapSampler());
    const float c[4] = {0.7f, 0.7f, 1, 1};
    color->SetFloat4(1, c);
    const float dir[3] = {d.x, d.y, d.z};
    direction->SetFloat3(1, dir);
    Halvex::Utils::State* state = s->GetState();
    state->EnableBlending(BlendOperandSourceAlpha, BlendOperandOne);
    state->SetCullFace(CullFaceNone);
    state->SetDepthWrite(false);
    // All bolts write between this Begin and End, so they must have been made with the stream from
    // GetStream().
    stream->Begin(PrimitiveTypeTriangleList);
    for (int i = 0; i < Count(); ++i) {
        (*this)[i]->DrawBolt(amplitude, interval);
    }
    stream->End(true);
    // These are fixed values, not the ones found on entry: callers are expected to run with depth
    // writes and back-face culling on.
    state->SetDepthWrite(true);
    state->SetCullFace(CullFaceBack);
    state->DisableBlending();
}

} // namespace Parvo
