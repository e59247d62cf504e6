// The show's effects against the headless device, with the real content
// (the archive's sources and what the build generated).

#include "torvu/archive/DirectoryFileSystem.h"
#include "torvu/render/Billboards.h"
#include "torvu/render/Blitter.h"
#include "torvu/render/LayerUtils.h"
#include "halvex/addons/SuperShader.h"
#include "halvex/assets/Geometry.h"
#include "halvex/assets/Scene.h"
#include "parvo/BassMesh.h"
#include "parvo/Clouds.h"
#include "parvo/CubeTree.h"
#include "parvo/EffectMath.h"
#include "parvo/LightningCore.h"
#include "parvo/LightningFractal.h"
#include "parvo/LightningLine.h"
#include "parvo/Progressbar.h"
#include "parvo/PuffBuffer.h"
#include "parvo/Rectifier.h"
#include "parvo/SmokeParticleSystem.h"
#include "parvo/VectorSlime.h"
#include "tests/support/TestServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Parvo;
using Halvex::Utils::Vector2t;
using Halvex::Utils::Vector3t;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The shared objects over the show's content, drawn by the recording device.
class EffectsTest : public ::testing::Test {
protected:
    EffectsTest()
    {
        Torvu::DirectoryFileSystem* files = new Torvu::DirectoryFileSystem;
        files->AddRoot(PARVO_ARCHIVE_FOLDER);
        files->AddRoot(PARVO_GENERATED_FOLDER);
        proxy.reset(new Halvex::Utils::Assets::Proxy(files, &services.recordingDevice, nullptr, nullptr));
        files->Release();
        services.proxy = proxy.get();
        services.loading = false;
        services.running = true;
        shader.reset(new Halvex::AddOns::SuperShader(proxy.get()));
        services.superShader = shader.get();
        blitter.reset(new Torvu::Blitter);
        services.blitter = blitter.get();
    }
    ~EffectsTest() override
    {
        blitter.reset();
        shader.reset();
    }

    Testing::TestServices services;
    std::unique_ptr<Halvex::Utils::Assets::Proxy> proxy;
    std::unique_ptr<Halvex::AddOns::SuperShader> shader;
    std::unique_ptr<Torvu::Blitter> blitter;
};

} // namespace

TEST(EffectMath, RotateAxisTurnsTheOtherWayAndKeepsTheLength)
{
    ExpectNear(RotateAxis(Vec3(1, 0, 0), 3.14159265f / 2, Vec3(0, 0, 1)), Vec3(0, -1, 0));
    const Vec3 v(3, -4, 12);
    const Vec3 r = RotateAxis(v, 0.7f, Vec3(2, 1, -1));
    EXPECT_NEAR(r.Length(), v.Length(), 1e-4);
    ExpectNear(RotateAxis(v, 0.7f, Vec3(2, 1, -1)), RotateAxis(v, 0.7f, Vec3(4, 2, -2)));  // the axis is normalised
}

TEST(EffectMath, NormalsOfTwoTrianglesSharingAnEdge)
{
    // A roof: two faces meeting along the y axis at a right angle.
    const float positions[12] = {0, 0, 0, 0, 1, 0, -1, 0, -1, 1, 0, -1};
    const int32_t indices[6] = {0, 1, 2, 0, 3, 1};
    float normals[12];
    RecomputeNormals(normals, positions, indices, 6, 4);
    // The shared vertices point straight up; the others along their own face.
    ExpectNear(Vec3(normals[0], normals[1], normals[2]), Vec3(0, 0, 1));
    ExpectNear(Vec3(normals[3], normals[4], normals[5]), Vec3(0, 0, 1));
    ExpectNear(Vec3(normals[6], normals[7], normals[8]), Vec3(-0.70710678f, 0, 0.70710678f));
}

TEST_F(EffectsTest, ProgressbarGeometry)
{
    Progressbar bar;
    bar.Load();
    const struct {
        float progress, fade, filledRight, grey, fill;
    } cases[] = {{0, 0, -0.625f, 0.2f, 1}, {1, 0, 0.625f, 0.2f, 1}, {0.5f, 1, 0, 0, 0}};
    for (const auto& c : cases) {
        bar.Run(c.progress, c.fade, 1);
        ASSERT_EQ(bar.stream->GetCount(), 12);
        const float* background = bar.stream->GetVertex(1);
        const float* filled = bar.stream->GetVertex(7);
        EXPECT_FLOAT_EQ(background[0], 0.625f);
        EXPECT_FLOAT_EQ(filled[0], c.filledRight) << c.progress;
        EXPECT_FLOAT_EQ(background[7], c.grey);  // colour follows position (4) and normal (3)
        EXPECT_FLOAT_EQ(background[10], 0);      // alpha 0 for the background
        EXPECT_FLOAT_EQ(filled[7], c.fill);
        EXPECT_FLOAT_EQ(filled[10], 0.5f);
        EXPECT_FLOAT_EQ(bar.stream->GetVertex(6)[0], -0.625f);
    }
}

TEST_F(EffectsTest, SlimeFollowsSlowerFartherOutAndNotAtAll)
{
    VectorSlime slime;
    slime.Load();
    const int n = slime.geometry->vertexCount;
    ASSERT_GT(n, 100);
    slime.target[1] = 1;
    slime.amount = 0;
    slime.Run(0, 0, 1);
    for (int i = 0; i < n * 3; ++i) {
        ASSERT_EQ(slime.angles[i], 0);
    }
    slime.amount = 10;
    slime.Run(0, 0, 1);
    // Each vertex moved by (target - 0) / length * d * amount: inversely to its distance.
    int nearest = 0, farthest = 0;
    for (int i = 0; i < n; ++i) {
        nearest = slime.lengths[i] < slime.lengths[nearest] ? i : nearest;
        farthest = slime.lengths[i] > slime.lengths[farthest] ? i : farthest;
    }
    EXPECT_NEAR(slime.angles[nearest * 3 + 1] * slime.lengths[nearest],
                slime.angles[farthest * 3 + 1] * slime.lengths[farthest], 1e-4);
    EXPECT_GT(slime.angles[nearest * 3 + 1], slime.angles[farthest * 3 + 1]);

    // A frame long enough to carry every vertex past the target several times
    // over (a stall, a seek): they arrive and stay there.
    services.frameDelta = 10;
    for (int frame = 0; frame < 3; ++frame) {
        slime.Run(0, 0, 1);
    }
    services.frameDelta = 1.0f / 30;
    for (int i = 0; i < n; ++i) {
        ASSERT_FLOAT_EQ(slime.angles[i * 3 + 1], 1) << i;
    }
}

TEST_F(EffectsTest, LightningLinesStraightenJitterAndRebuild)
{
    Halvex::Utils::GeoStream* stream = new Halvex::Utils::GeoStream(&services.recordingDevice, 2000);
    LightningLine line(stream, 5);
    line.SetEndpoints(Vec3(0, 0, 0), Vec3(4, 0, 0));
    for (int i = 0; i < 5; ++i) {
        ExpectNear(line.Point(i), Vec3(float(i), 0, 0));
    }
    // A long interval: only the per-frame creep of a tenth of the amplitude.
    services.clock = 0;
    line.nextRebuild = 0;
    line.DrawBolt(1, 100);
    for (int i = 1; i < 4; ++i) {
        EXPECT_LE((line.Point(i) - Vec3(float(i), 0, 0)).Length(), 0.1f * 1.7321f + 1e-4f);
    }
    // Interval 0: rebuilt every draw, straight again and jittered by the full amplitude.
    services.clock = 10;
    line.nextRebuild = 0;
    line.DrawBolt(50, 0);
    EXPECT_GT((line.Point(2) - Vec3(2, 0, 0)).Length(), 0.2f);
    EXPECT_FLOAT_EQ(line.nextRebuild, 10 + line.phase);

    // Disabled fractals and cores emit nothing; enabled ones their ribbons.
    LightningFractal fractal(stream, 3, 3);
    LightningCore core(stream);
    fractal.SetEndpoints(Vec3(0, 0, 0), Vec3(0, 0, 100));
    core.SetEndpoints(Vec3(0, 0, 0), Vec3(0, 0, 100));
    stream->Begin(Halvex::Graphics::PrimitiveTypeTriangleList);
    fractal.enabled = core.enabled = false;
    fractal.DrawBolt(10, 1);
    core.DrawBolt(10, 1);
    EXPECT_EQ(stream->GetCount(), 0);
    fractal.enabled = core.enabled = true;
    fractal.DrawBolt(10, 1);
    EXPECT_EQ(stream->GetCount(), 96);  // (3 - 1)^3 lines of 2 segments, 6 vertices each
    core.DrawBolt(10, 1);
    EXPECT_EQ(stream->GetCount(), 102);
    stream->Release();
}

// The layout the fixed seed gives, drawn here with the C library's generator
// as the show's authors had it: speeds (30, 100, 60) times one random vector,
// positions 300 times the next (z 400 apart), toggle times within 5 s; each
// node's eight bolts reach forward one or two nodes (backward from node 17).
TEST_F(EffectsTest, CubeTreeLayoutFollowsItsSeed)
{
    services.clock = 50;
    CubeTree tree;
    tree.Load();
    unsigned state = 313373;
    auto rnd = [&state] {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    };
    auto vector = [&rnd] {
        const float z = rnd() / 32767.0f * 2 - 1, y = rnd() / 32767.0f * 2 - 1, x = rnd() / 32767.0f * 2 - 1;
        return Vec3(x, y, z);
    };
    ASSERT_EQ(tree.nodes.Count(), 20);
    for (int i = 0; i < 20; ++i) {
        const Vec3 a = vector(), b = vector();
        const CubeNode* node = tree.nodes[i];
        EXPECT_FLOAT_EQ(node->speeds[0], 30 * a.x) << i;
        EXPECT_FLOAT_EQ(node->speeds[1], 100 * a.y) << i;
        EXPECT_FLOAT_EQ(node->speeds[2], 60 * a.z) << i;
        EXPECT_FLOAT_EQ(node->position[0], 300 * b.x) << i;
        EXPECT_FLOAT_EQ(node->position[1], 300 * b.y) << i;
        EXPECT_EQ(node->position[2], 400.0f * i);
        EXPECT_FLOAT_EQ(tree.toggleTimes[i], 50 + 5 * (rnd() / 32767.0f)) << i;
    }
    ASSERT_EQ(tree.lightning->Count(), 160);
    for (int s = 0; s < 20; ++s) {
        const LightningNode* bolt = (*tree.lightning)[8 * s];
        const Vec3 end = bolt->Point(bolt->count - 1);
        int partner = -1;
        for (int p = 0; p < 20; ++p) {
            if (end.x == tree.nodes[p]->position[0] && end.y == tree.nodes[p]->position[1] &&
                end.z == tree.nodes[p]->position[2]) {
                partner = p;
            }
        }
        if (s <= 16) {
            EXPECT_TRUE(partner == s + 1 || partner == s + 2) << s << " -> " << partner;
        } else {
            EXPECT_TRUE(partner == s - 1 || partner == s - 2) << s << " -> " << partner;
        }
        for (int b = 1; b < 8; ++b) {
            ExpectNear((*tree.lightning)[8 * s + b]->Point(0), bolt->Point(0));
        }
    }
    // A node's bolts stay on for up to 1 s and off for up to 3 s after a toggle.
    services.clock = 60;
    tree.Run(1, 0, 2);
    for (int i = 0; i < 20; ++i) {
        const bool on = (*tree.lightning)[8 * i]->enabled;
        EXPECT_TRUE(on);
        EXPECT_GT(tree.toggleTimes[i], 60.0f);
        EXPECT_LE(tree.toggleTimes[i], on ? 61.0f : 63.0f);
    }
}

TEST_F(EffectsTest, TwoCubeTreesGetTheSameLayout)
{
    CubeTree first, second;
    first.Load();
    second.Load();
    for (int i = 0; i < CubeTree::cubeCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(first.nodes[i]->position[k], second.nodes[i]->position[k]);
            EXPECT_EQ(first.nodes[i]->speeds[k], second.nodes[i]->speeds[k]);
        }
        EXPECT_GE(first.nodes[i]->position[0], -300);
        EXPECT_LE(first.nodes[i]->position[0], 300);
        EXPECT_EQ(first.nodes[i]->position[2], 400.0f * i);
    }
    for (int b = 0; b < first.lightning->Count(); ++b) {
        EXPECT_FALSE((*first.lightning)[b]->enabled);
        ExpectNear((*first.lightning)[b]->Point(0), (*second.lightning)[b]->Point(0));
    }
    // Bolts switch on once the clock passes a node's toggle time, and its cube shakes.
    services.clock = 100;
    first.Run(1, 0, 2);
    EXPECT_TRUE((*first.lightning)[0]->enabled);
    EXPECT_TRUE((*first.lightning)[7]->enabled);
}

TEST_F(EffectsTest, BassMeshMovesWithASilentSpectrumAndAlongTheNormal)
{
    BassMesh bass;
    bass.Load();
    bass.Run(0.7f, 0, 1);
    // All bands zero: every weight is 0.6 and the surface still moves.
    int moved = 0, alongY = 0;
    for (size_t i = 0; i < bass.restNormals.size() / 3; ++i) {
        const float* n = &bass.restNormals[i * 3];
        const float* p = &bass.restPositions[i * 3];
        const float* q = &bass.positions[i * 3];
        moved += std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]) > 1e-3f;
        if (std::fabs(n[1]) > 0.99999f) {
            // A normal along y moves the vertex only in y (the poles).
            EXPECT_NEAR(q[0], p[0], 1e-3);
            EXPECT_NEAR(q[2], p[2], 1e-3);
            ++alongY;
        }
    }
    EXPECT_GT(moved, int(bass.restNormals.size() / 6));
    EXPECT_GT(alongY, 0);
    // The bolts run from the arms to the centre.
    ExpectNear((*bass.lightning)[0]->Point(2), Vec3(0, 0, 0));
}

// Each odd band j weighs its own wave: a spectrum whose bands 1, 3, ..., 11
// all differ moves every vertex by the sum of the bands' waves, with the axes
// scaled 1, 0.6 and 0.2.
TEST_F(EffectsTest, BassMeshWeighsTheOddBandsAndScalesTheAxes)
{
    for (int j = 0; j < 16; ++j) {
        services.spectrum[j] = 0.01f * float(j * j);
    }
    BassMesh bass;
    bass.Load();
    const float x = 1.3f;
    bass.Run(x, 0, 1);
    const float c = std::sin(1.2f * x + 1), d = std::sin(1.3f * x);
    float a[12] = {};
    a[1] = (2 * std::sqrt(services.spectrum[1]) + 0.1f) * 6;
    for (int j = 3; j <= 11; j += 2) {
        a[j] = (std::sqrt(services.spectrum[j] / j) + 0.1f) * 6;
    }
    for (size_t i = 0; i < bass.restNormals.size() / 3; i += 7) {
        const float* n = &bass.restNormals[i * 3];
        const float* p = &bass.restPositions[i * 3];
        const float* q = &bass.positions[i * 3];
        const float v = 3 * std::sin(x + n[2] * (4 * d + 5)) + std::sin(x + 9 * n[0]) +
                        std::cos(x + n[1] * (4 * c + 5)) + 0.2f;
        float s = 0.7f;
        for (int j = 1; j <= 11; j += 2) {
            s += std::sin(v + std::cos(x * j + v)) * a[j];
        }
        EXPECT_NEAR(q[0], p[0] + n[0] * s, 1e-3f) << i;
        EXPECT_NEAR(q[1], p[1] + n[1] * s * 0.6f, 1e-3f) << i;
        EXPECT_NEAR(q[2], p[2] + n[2] * s * 0.2f, 1e-3f) << i;
    }
}

TEST_F(EffectsTest, BillboardsExpandRotateMapAndSort)
{
    Torvu::Billboards b(8, 3);
    const float placements[3][3] = {{0, 0, -5}, {0, 0, -1}, {0, 0, -3}};
    for (int i = 0; i < 3; ++i) {
        Torvu::Billboard& x = b.billboards[i];
        x = Torvu::Billboard{};
        std::copy(placements[i], placements[i] + 3, x.position);
        x.size[0] = x.size[1] = 2;
        x.texture[0] = 0, x.texture[1] = 0, x.texture[2] = 1, x.texture[3] = 1;
    }
    b.billboards[1].rotation = 3.14159265f / 2;
    b.UpdateVertices();
    b.SortByDistance(0, 0, 0);
    const auto* vertices = static_cast<const float*>(b.vertexBuffer->Lock(Halvex::Graphics::LockModeReadOnly, 0, 0));
    auto vertex = [&](int v) { return vertices + v * 11; };
    const float expectedCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(vertex(c)[9], expectedCorners[c][0]);
        EXPECT_FLOAT_EQ(vertex(c)[10], expectedCorners[c][1]);
    }
    EXPECT_NEAR(vertex(4)[9], -1, 1e-5);  // turned a quarter: the first corner is (-1, 1)
    EXPECT_NEAR(vertex(4)[10], 1, 1e-5);
    EXPECT_EQ(vertex(0)[7], 1);  // (ub, vb) on vertex 0, (ua, va) on vertex 2
    EXPECT_EQ(vertex(0)[8], 1);
    EXPECT_EQ(vertex(2)[7], 0);
    EXPECT_EQ(vertex(2)[8], 0);
    b.vertexBuffer->Unlock();
    const auto* indices = static_cast<const uint16_t*>(b.indexBuffer->Lock(Halvex::Graphics::LockModeReadOnly, 0, 0));
    // Farthest first: billboards 0 (5 away), 2 (3), 1 (1).
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[6], 8);
    EXPECT_EQ(indices[12], 4);
    EXPECT_EQ(indices[13], 5);
    b.indexBuffer->Unlock();
    services.recordingDevice.log.clear();
    b.Draw();
    EXPECT_EQ(services.recordingDevice.log.back(), "DrawIndexed(0,18)");
    EXPECT_EQ(shader->transformMode, 0);
}

TEST_F(EffectsTest, SmokeRisesThenSpreads)
{
    SmokeParticleSystem smoke;
    Torvu::Particle& p = smoke.particles[0];
    p.life = 5;
    p.position[0] = p.position[1] = p.position[2] = 0;
    float lastZ = 0;
    int risen = 0;
    for (int frame = 0; frame < 120 && p.position[2] <= 500; ++frame) {
        smoke.Update();
        if (p.life > 4) {
            EXPECT_GE(p.position[2], lastZ);  // rising
            ++risen;
        }
        lastZ = p.position[2];
    }
    EXPECT_GT(risen, 5);
    // The two plumes show one particle in two places.
    const Torvu::Billboard& a = smoke.billboards->billboards[0];
    const Torvu::Billboard& b = smoke.billboards->billboards[SmokeParticleSystem::particleCount];
    EXPECT_NEAR(a.position[1], 0.8f * p.position[1] - 8120, 1e-2);
    EXPECT_NEAR(b.position[1], 0.67f * p.position[1] - 4800, 1e-2);
    EXPECT_FLOAT_EQ(a.rotation, b.rotation);
}

TEST_F(EffectsTest, CloudOrderUploadsAboutOncePerSecond)
{
    std::vector<Vector3t<float>> positions = {{0, 0, 10}, {0, 0, 1}, {0, 0, 5}};
    PuffBuffer puffs(3, positions);
    puffs.SortByDistance(Vector3t<float>(0, 0, 0));
    EXPECT_EQ(puffs.indices[0], 4);  // nearest first
    EXPECT_EQ(puffs.indices[6], 8);
    EXPECT_EQ(puffs.indices[12], 0);

    // The camera moves every frame, so the sorted order changes every frame;
    // the index buffer takes it about once a second.
    Clouds clouds;
    Clouds::accumulator = 0;
    services.frameDelta = 1.0f / 30;
    auto uploaded = [&] {
        const auto* bytes = static_cast<const uint16_t*>(clouds.puffs->indexBuffer->Lock(
            Halvex::Graphics::LockModeReadOnly, 0, Clouds::puffCount * 12));
        std::vector<uint16_t> copy(bytes, bytes + Clouds::puffCount * 6);
        clouds.puffs->indexBuffer->Unlock();
        return copy;
    };
    std::vector<uint16_t> last = uploaded();
    int changes = 0;
    for (int frame = 0; frame < 90; ++frame) {
        services.cameraPosition = Vector3t<float>(-6000 + 140.0f * frame, 3000 - 70.0f * frame, 900);
        clouds.Draw();
        const std::vector<uint16_t> now = uploaded();
        changes += now != last;
        last = now;
    }
    EXPECT_GE(changes, 2);
    EXPECT_LE(changes, 3);
}

// The clouds go through a half-size target of their own and come back to
// whatever picture they were drawn into: the letterboxed screen, a smaller
// target such as a picture-in-picture window, or a part of one.
TEST_F(EffectsTest, CloudsDrawAtHalfSizeAndGiveThePictureBack)
{
    services.windowViewportSize = Vector2t<int>(640, 360);
    Clouds clouds;
    ASSERT_EQ(clouds.halfSize->GetWidth(), 320);
    ASSERT_EQ(clouds.halfSize->GetHeight(), 180);
    Torvu::Framebuffer window(true, 320, 180);
    Halvex::Graphics::Device* device = &services.recordingDevice;
    const struct {
        Torvu::Framebuffer* target;
        int viewport[4];
        const char* halfViewport;
    } cases[] = {{nullptr, {0, 60, 640, 360}, "SetViewport(0,0,320,180)"},
                 {&window, {0, 0, 320, 180}, "SetViewport(0,0,160,90)"},
                 {&window, {10, 20, 300, 160}, "SetViewport(0,0,150,80)"}};
    for (const auto& c : cases) {
        if (c.target) {
            c.target->Bind();
        }
        device->SetViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        Halvex::Graphics::Surface* before = device->GetColorBuffer(0);
        const int depth = Torvu::Framebuffer::GetStackDepth();
        services.recordingDevice.log.clear();
        Halvex::Graphics::RecordingDevice::logging = true;
        clouds.Draw();
        Halvex::Graphics::RecordingDevice::logging = false;
        const std::vector<std::string>& log = services.recordingDevice.log;
        EXPECT_NE(std::find(log.begin(), log.end(), c.halfViewport), log.end()) << c.halfViewport;
        int x, y, width, height;
        device->GetViewport(&x, &y, &width, &height);
        EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>(c.viewport, c.viewport + 4));
        EXPECT_EQ(device->GetColorBuffer(0), before);
        EXPECT_EQ(Torvu::Framebuffer::GetStackDepth(), depth);
        EXPECT_FALSE(clouds.halfSize->IsBound());
        if (c.target) {
            c.target->Unbind();
        }
    }
}

// The clouds are laid over only the rectangle their puffs can colour. Every
// point of every puff's round image, at the size and depth the cloud shader
// gives it, must fall inside; from below, the sea under the horizon is left out.
TEST_F(EffectsTest, CloudsAreLaidOverOnlyWhereTheyCanShow)
{
    using Halvex::Utils::Matrix4;
    using Halvex::Utils::Vector4t;
    Clouds clouds;
    ASSERT_GT(clouds.footprint, 0.9f);  // read from the puff image: round, nearly touching its sides
    ASSERT_LT(clouds.footprint, 1.0f);
    const Matrix4 projection = Matrix4::PerspectiveMatrix(true, 50, 16.0f / 9, 4, 30000);
    auto check = [&](const Matrix4& view, bool inView, float highestBottom) {
        float r[4];
        ASSERT_EQ(clouds.Cover(view, projection, 640, 360, r), inView);
        if (!inView) {
            return;
        }
        EXPECT_GE(r[1], highestBottom);
        for (int i = 0; i < Clouds::puffCount; ++i) {
            const float* p = clouds.puffs->vertices[size_t(i) * 4].position;
            const Vector4t<float> centre = Vector4t<float>(p[0], p[1], p[2], 1) * view;
            const float frac = i * 0.7548776662f + 0.31f - std::floor(i * 0.7548776662f + 0.31f);
            const float radius = (200 + 260 * frac) * clouds.footprint;
            for (int k = 0; k < 16; ++k) {
                const float a = k * 2 * Halvex::Utils::pi / 16;
                const Vector4t<float> q = Vector4t<float>(centre.x + radius * std::cos(a),
                                                          centre.y + radius * std::sin(a), centre.z, 1) *
                                          projection;
                const float x = q.x / q.w, y = q.y / q.w;
                if (q.w <= 0 || std::fabs(x) > 1 || std::fabs(y) > 1 || q.z < -q.w || q.z > q.w) {
                    continue;  // not on the target
                }
                EXPECT_TRUE(x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3])
                    << "puff " << i << " at (" << x << ", " << y << ")";
            }
        }
    };
    const struct {
        const char* what;
        Vector3t<float> eye, target, up;
        bool inView;
        float highestBottom;  // the rectangle's bottom is at or above this
    } cases[] = {
        {"level, from below", {0, 0, 100}, {0, 5000, 100}, {0, 0, 1}, true, -0.2f},
        {"up through them, from below", {0, 0, 100}, {0, 2000, 3000}, {0, 0, 1}, true, -1},
        {"down on them, from above", {0, 0, 3000}, {0, 2000, 0}, {0, 0, 1}, true, -1},
        {"up, from above: all behind the eye", {0, 0, 3000}, {0, 0, 9000}, {0, 1, 0}, false, -1},
        {"down at the sea, from below: none in view", {0, 0, 100}, {0, 0, -9000}, {0, 1, 0}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        check(Matrix4::LookAtMatrix(c.eye, c.target, c.up), c.inView, c.highestBottom);
    }

    // One puff ahead and the rest behind the eye: that one alone makes the rectangle.
    SCOPED_TRACE("one puff in view");
    for (int i = 0; i < Clouds::puffCount; ++i) {
        for (int c = 0; c < 4; ++c) {
            float* p = clouds.puffs->vertices[size_t(i) * 4 + c].position;
            p[0] = 0, p[1] = i == 7 ? 1500.0f : -3000.0f, p[2] = 700;
        }
    }
    check(Matrix4::LookAtMatrix(Vector3t<float>(0, 0, 100), Vector3t<float>(0, 5000, 100), Vector3t<float>(0, 0, 1)),
          true, 0.1f);
}

TEST_F(EffectsTest, RectifierLoopsAndDrawsItsDepthAtRest)
{
    Rectifier rectifier;
    rectifier.Load();
    Halvex::Utils::SceneGraph::Node* blob = rectifier.mercury.Get()->GetNode("Blob1");
    ASSERT_NE(blob, nullptr);
    rectifier.Run(0.4f, 0, 1);
    const Halvex::Utils::Matrix4 early = blob->world;
    rectifier.Run(0.4f + 1.6666667f, 0, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(blob->world.m[i], early.m[i], 1e-2);
    }
    rectifier.RunCustom(0.9f, 0, 1);
    Halvex::Utils::Matrix4 rest;
    {
        const Halvex::Utils::Matrix4 identity;
        Torvu::UpdateScene(rectifier.mercury.Get()->root.GetFirstChild(), &identity, 0);
        rest = blob->world;
    }
    rectifier.RunCustom(1.3f, 0, 1);
    EXPECT_EQ(blob->world, rest);
}
