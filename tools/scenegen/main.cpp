// scenegen: makes the show's scenes from recipe files.
//
//   scenegen RECIPE OUTPUT.hsg
//
// A recipe lists meshes made from parametric shapes, materials, nodes with
// their transformations, keyframed animation, cameras and lights (see
// data/scenes/README.md). The same recipe always gives the same bytes. A bad
// recipe gives its file and line, exit code 1, and leaves no output behind.
//
// scenegen, in sections:
//   numbers  a recipe's numbers and vectors, and noise
//   shapes   the parametric meshes and their winding
//   recipes  meshes, transformations and nodes from a recipe: the scene
//   main     the command line

#include "Mesh.h"
#include "Recipe.h"
#include "tools/hsg/HsgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Tools;

namespace {

const float pi = 3.14159265f;

// ---------------------------------------------------------------- numbers

std::vector<float> Numbers(const Words& w, const std::string& text, const std::string& what)
{
    // An empty text gives an empty list without failing, so callers check the count. They also
    // rely on Fail not returning, as they go on to use the values without another test.
    std::vector<float> out;
    std::stringstream list(text);
    for (std::string part; std::getline(list, part, ',');) {
        char* end = nullptr;
        const float v = std::strtof(part.c_str(), &end);
        // The whole part has to be a number: "2x" leaves text behind, and the empty middle of
        // "1,,2" converts nothing, so both fail.
        if (end == part.c_str() || *end) {
            w.Fail(what + " \"" + text + "\" is not a list of numbers");
        }
        out.push_back(v);
    }
    return out;
}

// The fallback is returned as it is, without the check against n, so its length is up to the
// caller. That lets callers which have already tested for the option pass an empty one.
std::vector<float> Vector(const Words& w, const std::string& key, size_t n, std::vector<float> fallback)
{
    const std::string t = w.OptionText(key, "");
    if (t.empty()) {
        return fallback;
    }
    std::vector<float> v = Numbers(w, t, key);
    if (v.size() != n) {
        w.Fail(key + " needs " + std::to_string(n) + " numbers");
    }
    return v;
}

// A hash noise for displacements (the same numbers everywhere).
float Hash(int x, int y, unsigned seed)
{
    // Unsigned arithmetic wraps by definition, and negative coordinates convert to unsigned in a
    // defined way, so overflow here is part of the mixing.
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 144665u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // 24 bits are kept because a float holds them exactly; the result runs from 0 to 1, both
    // included.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0xFFFFFF);
}

// Blends the hashes of the four lattice points around (x, y), first along x on two rows and then
// along y, so the result stays between 0 and 1.
float Noise(float x, float y, unsigned seed)
{
    // Floor rather than a plain cast, which would round towards zero: x = -0.5 belongs to cell -1
    // with a fraction of 0.5.
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = x - xi, fy = y - yi;
    // Eases the fractions so that the slope is zero at the cell borders and no creases show there:
    // 0.25 becomes 0.156, while 0, 0.5 and 1 stay.
    fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
    const float a = Hash(xi, yi, seed) + (Hash(xi + 1, yi, seed) - Hash(xi, yi, seed)) * fx;
    const float b = Hash(xi, yi + 1, seed) + (Hash(xi + 1, yi + 1, seed) - Hash(xi, yi + 1, seed)) * fx;
    return a + (b - a) * fy;
}

// ---------------------------------------------------------------- shapes

MeshVertex V(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    return MeshVertex{{x, y, z}, {nx, ny, nz}, {u, v}};
}

MeshBuilder Sphere(float radius, int slices, int stacks)
{
    MeshBuilder m;
    m.Surface(slices, stacks, [&](float u, float v) {
        // v runs from pole to pole and u once around. The columns at u = 0 and u = 1 share
        // positions but are separate vertices, so the texture can run up to 1 at the seam.
        const float th = v * pi, ph = u * 2 * pi;
        // z up, as the show's scenes stand: the image's top row at the north pole.
        const float n[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
        return V(n[0] * radius, n[1] * radius, n[2] * radius, n[0], n[1], n[2], u, 1 - v);
    });
    return m;
}

// A ball whose surface rises into sharp spikes around `spikes` directions
// spread evenly (a Fibonacci sphere).
MeshBuilder SpikeBall(float radius, int spikes, float length, float sharpness, int slices, int stacks)
{
    std::vector<std::array<float, 3>> tips;
    for (int i = 0; i < spikes; ++i) {
        // The tips sit at the middles of equal slices of z, two spikes giving 0.5 and -0.5, and
        // each is turned by the golden angle from the one before, so they do not line up.
        const float z = 1 - 2 * (i + 0.5f) / spikes, r = std::sqrt(1 - z * z), a = i * 2.3999632f;
        tips.push_back({r * std::cos(a), z, r * std::sin(a)});
    }
    MeshBuilder m;
    m.Surface(slices, stacks, [&](float u, float v) {
        const float th = v * pi, ph = u * 2 * pi;
        const float n[3] = {std::sin(th) * std::sin(ph), std::cos(th), std::sin(th) * std::cos(ph)};
        // Becomes the cosine of the angle to the nearest tip; -1 is the lowest a cosine can be.
        float best = -1;
        for (const auto& t : tips) {
            best = std::max(best, n[0] * t[0] + n[1] * t[1] + n[2] * t[2]);
        }
        // With radius 1, length 1 and sharpness 40 the surface reaches 2 at a tip, about 1.54 at
        // 10 degrees from it and about 1.003 at 30. Negative cosines are clamped first, since pow
        // gives no number for a negative base with a fractional exponent.
        const float r = radius * (1 + length * std::pow(std::max(0.0f, best), sharpness));
        return V(n[0] * r, n[1] * r, n[2] * r, n[0], n[1], n[2], u, v);
    });
    // The normals handed to V are the plain ball's and do not fit the spikes. This
    // parameterisation already winds outwards, so the ones rebuilt from the faces point outwards
    // too.
    m.RecomputeNormals();
    return m;
}

// A box with its faces as separate quads (sharp edges), uvs 0..1 per face.
MeshBuilder Box(float sx, float sy, float sz, int divisions)
{
    MeshBuilder m;
    const float h[3] = {sx / 2, sy / 2, sz / 2};
    // For each face: normal axis and sign, and the two in-plane axes.
    const int faces[6][4] = {{0, 1, 2, 1}, {0, -1, 1, 2}, {1, 1, 0, 2}, {1, -1, 2, 0}, {2, 1, 1, 0}, {2, -1, 0, 1}};
    for (const auto& f : faces) {
        const int axis = f[0], sign = f[1], a = f[2], b = f[3];
        // Order a, b so that a x b points along the normal.
        int ua = a, ub = b;
        float n[3] = {0, 0, 0};
        n[axis] = float(sign);
        float ea[3] = {0, 0, 0}, eb[3] = {0, 0, 0};
        ea[ua] = 1, eb[ub] = 1;
        const float c[3] = {ea[1] * eb[2] - ea[2] * eb[1], ea[2] * eb[0] - ea[0] * eb[2], ea[0] * eb[1] - ea[1] * eb[0]};
        // Surface winds its quads towards v x u: make that the outward normal.
        if (c[axis] * sign > 0) {
            std::swap(ua, ub);
        }
        // Each face adds its own vertices, so neighbours share none and the edges stay sharp: one
        // division gives 6 x 4 = 24 vertices.
        m.Surface(divisions, divisions, [&](float u, float v) {
            float p[3];
            p[axis] = sign * h[axis];
            // Maps 0..1 to the full width of the face: u = 0.25 with a half size of 2 lands at -1.
            p[ua] = (u * 2 - 1) * h[ua];
            p[ub] = (v * 2 - 1) * h[ub];
            return V(p[0], p[1], p[2], n[0], n[1], n[2], u, v);
        });
    }
    return m;
}

// A box whose edges are rounded with the given radius: a grid on each face
// pushed out to the rounded surface.
MeshBuilder RoundBox(float sx, float sy, float sz, float radius, int divisions)
{
    MeshBuilder m = Box(sx, sy, sz, divisions);
    // Half sizes of the core, the box left after taking the radius off each side. MakeMesh has
    // checked that the radius fits, so they do not go below zero.
    const float inner[3] = {sx / 2 - radius, sy / 2 - radius, sz / 2 - radius};
    for (MeshVertex& v : m.vertices) {
        float core[3], d[3];
        for (int k = 0; k < 3; ++k) {
            // Clamping finds the nearest point of the core, and the vertex is then set at exactly
            // the radius from it. In a box of size 2 with radius 0.5, the corner (1, 1, 1) has
            // core point (0.5, 0.5, 0.5) and moves to about 0.79 on each axis, while the face
            // centre (1, 0, 0) stays.
            core[k] = std::max(-inner[k], std::min(inner[k], v.position[k]));
            d[k] = v.position[k] - core[k];
        }
        const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // With a radius of 0 the core is the box itself and there is no direction to push in; the
        // vertex keeps the position and normal from Box.
        if (l > 0) {
            for (int k = 0; k < 3; ++k) {
                v.position[k] = core[k] + d[k] / l * radius;
                v.normal[k] = d[k] / l;
            }
        }
    }
    return m;
}

// A surface of revolution about z from a profile of (radius, z) points.
MeshBuilder Lathe(const std::vector<float>& profile, int segments)
{
    const int points = int(profile.size() / 2);
    MeshBuilder m;
    // One row per profile point, so row j lands on point j and corners of the profile are not cut
    // off.
    m.Surface(segments, points - 1, [&](float u, float v) {
        const float f = v * (points - 1);
        // At v = 1, f is points - 1, which has no next point to blend with. The limit uses the
        // last segment with t = 1 instead of reading past the profile; it needs two points at
        // least, which the callers ensure.
        const int i = std::min(points - 2, int(f));
        const float t = f - i;
        const float r = profile[2 * i] + (profile[2 * i + 2] - profile[2 * i]) * t;
        const float z = profile[2 * i + 1] + (profile[2 * i + 3] - profile[2 * i + 1]) * t;
        const float a = u * 2 * pi;
        return V(r * std::cos(a), r * std::sin(a), z, std::cos(a), std::sin(a), 0, u, v);
    });
    // The normals given above ignore the slope of the profile and are replaced here. They follow
    // the winding, which depends on the direction the profile runs in; FaceOutwards settles that
    // afterwards.
    m.RecomputeNormals();
    return m;
}

// A tube of the given radius along a polyline (smooth frames, no caps); uv:
// u around, v along (repeating every `repeat` units).
MeshBuilder Tube(const std::vector<float>& path, float radius, int segments, int steps, float repeat)
{
    const int n = int(path.size() / 3);
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < n; ++i) {
        points.push_back({path[3 * i], path[3 * i + 1], path[3 * i + 2]});
    }
    // Resample evenly along the polyline.
    std::vector<float> lengths{0};
    // Running length at each point: segments of 2 and 3 units give 0, 2, 5.
    for (int i = 1; i < n; ++i) {
        const float d = std::hypot(points[i][0] - points[i - 1][0],
                                   std::hypot(points[i][1] - points[i - 1][1], points[i][2] - points[i - 1][2]));
        lengths.push_back(lengths.back() + d);
    }
    // The point at distance s along the path. With lengths 0, 2, 5 and s = 3 it stops at i = 2 and
    // goes a third of the way along the second segment.
    auto at = [&](float s) {
        int i = 1;
        // The bound on i keeps it on the last segment even if rounding puts s slightly past the
        // end.
        while (i < n - 1 && lengths[i] < s) {
            ++i;
        }
        // The minimum length avoids a division by zero when two path points coincide.
        const float t = (s - lengths[i - 1]) / std::max(1e-6f, lengths[i] - lengths[i - 1]);
        return std::array<float, 3>{points[i - 1][0] + (points[i][0] - points[i - 1][0]) * t,
                                    points[i - 1][1] + (points[i][1] - points[i - 1][1]) * t,
                                    points[i - 1][2] + (points[i][2] - points[i - 1][2]) * t};
    };
    const float total = lengths.back();
    MeshBuilder m;
    std::array<float, 3> up = {0, 0, 1};
    std::vector<std::array<float, 3>> centres, sides, ups;
    for (int j = 0; j <= steps; ++j) {
        const float s = total * j / steps;
        // The direction is taken between points half a step either side, which softens corners of
        // the polyline. At the two ends the range is clamped, so the difference becomes one-sided.
        const std::array<float, 3> c = at(s), ahead = at(std::min(total, s + total / steps * 0.5f)),
                                   behind = at(std::max(0.0f, s - total / steps * 0.5f));
        std::array<float, 3> dir = {ahead[0] - behind[0], ahead[1] - behind[1], ahead[2] - behind[2]};
        const float dl = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        for (float& x : dir) {
            x /= dl;
        }
        // Within about 18 degrees of the up vector the cross product below gets short and its
        // direction unreliable, so another axis takes over.
        if (std::fabs(dir[0] * up[0] + dir[1] * up[1] + dir[2] * up[2]) > 0.95f) {
            up = {1, 0, 0};
        }
        std::array<float, 3> side = {dir[1] * up[2] - dir[2] * up[1], dir[2] * up[0] - dir[0] * up[2],
                                     dir[0] * up[1] - dir[1] * up[0]};
        const float sl = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
        for (float& x : side) {
            x /= sl;
        }
        // The corrected up vector carries over to the next ring, so the frame turns along with the
        // path instead of being chosen afresh, which would twist the tube. For a direction along x
        // and up along z, side is -y and up stays z.
        up = {side[1] * dir[2] - side[2] * dir[1], side[2] * dir[0] - side[0] * dir[2], side[0] * dir[1] - side[1] * dir[0]};
        centres.push_back(c), sides.push_back(side), ups.push_back(up);
    }
    m.Surface(segments, steps, [&](float u, float v) {
        // v arrives as the float j / steps; rounding recovers the ring number where cutting off
        // could give the one before.
        const int j = int(std::round(v * steps));
        const float a = u * 2 * pi;
        float n[3];
        for (int k = 0; k < 3; ++k) {
            n[k] = sides[j][k] * std::cos(a) + ups[j][k] * std::sin(a);
        }
        // The texture follows the distance along the path: 50 units with a repeat of 10 run v from
        // 0 to 5.
        return V(centres[j][0] + n[0] * radius, centres[j][1] + n[1] * radius, centres[j][2] + n[2] * radius, n[0],
                 n[1], n[2], u, total * v / repeat);
    });
    return m;
}

// A flat grid in the xy plane, optionally displaced in z by smooth noise.
MeshBuilder Grid(float sx, float sy, int divisions, float displace, float scale, unsigned seed, float repeat)
{
    MeshBuilder m;
    m.Surface(divisions, divisions, [&](float u, float v) {
        // The noise is centred first, so the height stays within half of displace either way: 2
        // gives -1 to 1.
        const float h = displace * (Noise(u * scale, v * scale, seed) - 0.5f);
        // y falls as v rises, which makes Surface wind the quads towards +z. The rebuilt normals
        // then point up.
        return V((u - 0.5f) * sx, (0.5f - v) * sy, h, 0, 0, 1, u * repeat, v * repeat);
    });
    m.RecomputeNormals();
    return m;
}

// A ring of `count` radial fins around z: a fan of thin boxes (the tunnel's ribs).
MeshBuilder Torus(float major, float minor, int segments, int sides)
{
    MeshBuilder m;
    m.Surface(segments, sides, [&](float u, float v) {
        // a goes around the ring and b around the tube's cross-section. With major 1 and minor
        // 0.25 the distance from the axis runs from 0.75 to 1.25. The quads wind inwards here,
        // against the normals, and MakeMesh turns them with WindAlongNormals.
        const float a = u * 2 * pi, b = v * 2 * pi;
        const float n[3] = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
        const float r = major + minor * std::cos(b);
        return V(r * std::cos(a), r * std::sin(a), minor * std::sin(b), n[0], n[1], n[2], u * 4, v);
    });
    return m;
}

// Turns every triangle so that its face agrees with the surface's normals
// (shapes whose parameterisation winds the other way).
void WindAlongNormals(MeshBuilder& m)
{
    // One vote over the whole mesh, after which either all triangles turn or none does. That suits
    // shapes that wind the same way throughout.
    float agreement = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const auto& a = m.vertices[m.indices[t]];
        const auto& b = m.vertices[m.indices[t + 1]];
        const auto& c = m.vertices[m.indices[t + 2]];
        const float e1[3] = {b.position[0] - a.position[0], b.position[1] - a.position[1], b.position[2] - a.position[2]};
        const float e2[3] = {c.position[0] - a.position[0], c.position[1] - a.position[1], c.position[2] - a.position[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // The face normal is not normalised, so large triangles count more and the collapsed ones
        // at a sphere's poles add practically nothing. The normal of the first corner stands for
        // the triangle.
        agreement += n[0] * a.normal[0] + n[1] * a.normal[1] + n[2] * a.normal[2];
    }
    if (agreement < 0) {
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::swap(m.indices[t + 1], m.indices[t + 2]);
        }
    }
}

// A surface of revolution faces away from its axis.
void FaceOutwards(MeshBuilder& m)
{
    // Only x and y enter the sum, as the axis is z: a cylinder's flat ends have normals along z
    // and do not vote, its side decides. The mesh still has to be centred on the axis at this
    // point.
    float outward = 0;
    for (const auto& v : m.vertices) {
        outward += v.normal[0] * v.position[0] + v.normal[1] * v.position[1];
    }
    if (outward < 0) {
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::swap(m.indices[t + 1], m.indices[t + 2]);
        }
        // Lathe derived its normals from the winding, so when one is turned inwards the other is
        // too, and both are reversed together.
        for (auto& v : m.vertices) {
            v.normal = {-v.normal[0], -v.normal[1], -v.normal[2]};
        }
    }
}

// ---------------------------------------------------------------- recipes

MeshBuilder MakeMesh(const Words& w)
{
    const std::string shape = w.Text(2);
    const int slices = int(w.Option("slices", 32)), stacks = int(w.Option("stacks", 16));
    // Checked before a shape is chosen, as the grids divide by these counts.
    if (slices < 3 || stacks < 2 || slices > 1024 || stacks > 1024) {
        w.Fail("slices run from 3 and stacks from 2, both to 1024");
    }
    MeshBuilder m;
    if (shape == "sphere") {
        m = Sphere(w.Option("radius", 1), slices, stacks);
        // The normals come from the formula and are right, so the winding follows them. For lathed
        // shapes the normals come from the winding, and FaceOutwards corrects both.
        WindAlongNormals(m);
    } else if (shape == "spikeball") {
        m = SpikeBall(w.Option("radius", 1), int(w.Option("spikes", 30)), w.Option("length", 1), w.Option("sharpness", 40),
                      slices, stacks);
    } else if (shape == "box") {
        const std::vector<float> s = Vector(w, "size", 3, {1, 1, 1});
        m = Box(s[0], s[1], s[2], int(w.Option("divisions", 1)));
    } else if (shape == "roundbox") {
        const std::vector<float> s = Vector(w, "size", 3, {1, 1, 1});
        const float r = w.Option("radius", 0.1f);
        // A larger radius would make the core's half size negative: a 1 x 1 x 0.2 box takes 0.1 at
        // most.
        if (r * 2 > std::min(s[0], std::min(s[1], s[2]))) {
            w.Fail("the radius must fit the box");
        }
        m = RoundBox(s[0], s[1], s[2], r, int(w.Option("divisions", 8)));
    } else if (shape == "cylinder") {
        const float r = w.Option("radius", 1), l = w.Option("length", 1);
        // Six radius, z points: the bottom's centre, its rim twice, the top's rim twice, the top's
        // centre. The doubled rims give the ends and the side separate vertices, so smoothing does
        // not round the edges; the bands between the doubles have no area and add nothing to the
        // normals.
        m = Lathe({0, 0, r, 0, r, 0, r, l, r, l, 0, l}, slices);
        FaceOutwards(m);
    } else if (shape == "lathe") {
        const std::vector<float> profile = Numbers(w, w.OptionText("profile", ""), "profile");
        if (profile.size() < 4 || profile.size() % 2) {
            w.Fail("profile needs radius,z pairs, at least two");
        }
        m = Lathe(profile, slices);
        FaceOutwards(m);
    } else if (shape == "tube") {
        const std::vector<float> path = Numbers(w, w.OptionText("path", ""), "path");
        // Tube needs two points to have a direction.
        if (path.size() < 6 || path.size() % 3) {
            w.Fail("path needs x,y,z points, at least two");
        }
        m = Tube(path, w.Option("radius", 1), slices, int(w.Option("steps", 64)), w.Option("repeat", 10));
        WindAlongNormals(m);
    } else if (shape == "torus") {
        m = Torus(w.Option("major", 1), w.Option("minor", 0.25f), slices, stacks);
        WindAlongNormals(m);
    } else if (shape == "grid") {
        const std::vector<float> s = Vector(w, "size", 2, {10, 10});
        m = Grid(s[0], s[1], int(w.Option("divisions", 32)), w.Option("displace", 0), w.Option("frequency", 4),
                 unsigned(w.Option("seed", 1)), w.Option("repeat", 1));
    } else {
        w.Fail("\"" + shape + "\" is not a shape (sphere, spikeball, box, roundbox, cylinder, lathe, tube, torus, grid)");
    }
    // Seen from inside (a tunnel, a room): normals and winding turned around.
    if (w.Option("inside", 0) != 0) {
        for (MeshVertex& v : m.vertices) {
            v.normal = {-v.normal[0], -v.normal[1], -v.normal[2]};
        }
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::swap(m.indices[t + 1], m.indices[t + 2]);
        }
    }
    const std::vector<float> scale = Vector(w, "scale", 3, {1, 1, 1});
    const std::vector<float> offset = Vector(w, "offset", 3, {0, 0, 0});
    // Scale first, then offset, so the offset is in final units. Moving the mesh waits until here
    // because FaceOutwards measures from the axis through the origin.
    m.Transform({scale[0], scale[1], scale[2]}, {offset[0], offset[1], offset[2]});
    // The file's indices are 16-bit. A sphere has (slices + 1) x (stacks + 1) vertices: 254 x 255
    // makes 65280 and fits, 255 x 255 makes 65536 and does not.
    if (m.vertices.size() > 65535) {
        w.Fail("has more than 65535 vertices; use fewer slices or split it");
    }
    return m;
}

// The type doubles as the option's key, which is why "rotate2" builds its step by hand in
// NodeCommand.
HsgTransformation Step(const Words& w, const std::string& type, size_t n, const std::vector<float>& fallback)
{
    return HsgTransformation{type, HsgConstant(Vector(w, type, n, fallback))};
}

// Depth first, returning the first match or null. The pointer goes into a vector and is lost when
// that vector grows, so callers use it at once and do not keep it.
HsgNode* FindNode(std::vector<HsgNode>& nodes, const std::string& id)
{
    for (HsgNode& n : nodes) {
        if (n.id == id) {
            return &n;
        }
        if (HsgNode* found = FindNode(n.children, id)) {
            return found;
        }
    }
    return nullptr;
}

// What the recipe has made so far; a line may only name what lines above it made.
struct Building {
    HsgScene scene;
    // Used as sets: only the presence of an id is tested, not the value.
    std::map<std::string, bool> meshes, materials;
};

void VersionCommand(Building& b, const Words& w)
{
    // NodeCommand reads the version while making a node, so this line belongs above the nodes it
    // should affect.
    b.scene.version = w.Integer(1);
    if (b.scene.version != 101 && b.scene.version != 102) {
        w.Fail("the version is 101 or 102");
    }
}

void MeshCommand(Building& b, const Words& w)
{
    const std::string id = w.Text(1);
    // A bad shape fails here, before the scene or the list of known ids has changed.
    MeshBuilder m = MakeMesh(w);
    b.scene.meshes.push_back({id, w.OptionText("name", id), m.Build().Build()});
    b.meshes[id] = true;
}

void MaterialCommand(Building& b, const Words& w)
{
    HsgMaterial m;
    m.id = w.Text(1);
    m.name = w.OptionText("name", m.id);
    m.program = w.OptionText("program", "");
    // Colour and texture of a channel are independent, so a material can have either, both or
    // neither. A channel the recipe leaves out is not written at all, rather than written with a
    // default.
    for (const char* p : {"emission", "ambient", "diffuse", "specular", "reflective", "transparent"}) {
        if (w.Has(p)) {
            m.parameters.push_back({p, HsgConstant(Vector(w, p, 4, {}))});
        }
        const std::string texture = w.OptionText(std::string(p) + ".texture", "");
        if (!texture.empty()) {
            m.textures.push_back({p, texture});
        }
    }
    for (const char* p : {"shininess", "reflectivity", "transparency"}) {
        if (w.Has(p)) {
            m.parameters.push_back({p, HsgConstant({w.Option(p, 0)})});
        }
    }
    const std::string bump = w.OptionText("bump.texture", "");
    if (!bump.empty()) {
        m.textures.push_back({"bump", bump});
    }
    b.scene.materials.push_back(m);
    b.materials[m.id] = true;
}

void NodeCommand(Building& b, const Words& w)
{
    HsgNode n;
    n.id = w.Text(1);
    // FindNode stops at the first match, so later lines could not reach a second node with the
    // same id.
    if (FindNode(b.scene.nodes, n.id)) {
        w.Fail("node " + n.id + " is made twice");
    }
    n.name = w.OptionText("name", n.id);
    n.sid = b.scene.version == 102 ? w.OptionText("sid", n.id) : "";
    // The steps are stored as translate, rotate, rotate2, scale, whatever order the recipe line
    // has them in. AnimateCommand counts on this order when it inserts a missing step.
    if (w.Has("translate")) n.transformations.push_back(Step(w, "translate", 3, {}));
    if (w.Has("rotate")) n.transformations.push_back(Step(w, "rotate", 4, {}));
    if (w.Has("rotate2")) n.transformations.push_back({"rotate", HsgConstant(Vector(w, "rotate2", 4, {}))});
    if (w.Has("scale")) n.transformations.push_back(Step(w, "scale", 3, {}));
    const std::string mesh = w.OptionText("mesh", "");
    if (!mesh.empty()) {
        if (!b.meshes.count(mesh)) {
            w.Fail("mesh " + mesh + " is not made before");
        }
        const std::string material = w.OptionText("material", "");
        if (!material.empty() && !b.materials.count(material)) {
            w.Fail("material " + material + " is not made before");
        }
        n.batches.push_back({mesh, material});
    }
    const std::string parent = w.OptionText("parent", "");
    // The node is copied into the tree once it is complete. Since the parent must exist already, a
    // node cannot end up inside itself.
    if (parent.empty()) {
        b.scene.nodes.push_back(n);
    } else if (HsgNode* p = FindNode(b.scene.nodes, parent)) {
        p->children.push_back(n);
    } else {
        w.Fail("parent " + parent + " is not made before");
    }
}

// animate NODE translate|rotate|scale TIME:VALUES TIME:VALUES ...
void AnimateCommand(Building& b, const Words& w)
{
    HsgNode* n = FindNode(b.scene.nodes, w.Text(1));
    if (!n) {
        w.Fail("node " + w.Text(1) + " is not made before");
    }
    const std::string type = w.Text(2);
    // A rotation takes four numbers, the other two types three; unknown types are rejected right
    // after.
    const size_t count = type == "rotate" ? 4 : 3;
    if (type != "translate" && type != "rotate" && type != "scale") {
        w.Fail("animates translate, rotate or scale");
    }
    std::vector<std::vector<float>> keys;
    for (size_t i = 3; i < w.Count(); ++i) {
        const std::string key = w.Text(i);
        const size_t colon = key.find(':');
        if (colon == std::string::npos) {
            w.Fail("key \"" + key + "\" is not TIME:VALUES");
        }
        // "2.5:1,0,0" splits at the first colon into the time 2.5 and three values, and is stored
        // as one row: 2.5, 1, 0, 0.
        std::vector<float> k = Numbers(w, key.substr(0, colon), "time");
        const std::vector<float> values = Numbers(w, key.substr(colon + 1), "values");
        if (values.size() != count || k.size() != 1) {
            w.Fail("key \"" + key + "\" needs a time and " + std::to_string(count) + " values");
        }
        // Equal times are refused too, so two neighbouring keys have a span of time between them.
        if (!keys.empty() && k[0] <= keys.back()[0]) {
            w.Fail("key times must rise");
        }
        k.insert(k.end(), values.begin(), values.end());
        keys.push_back(k);
    }
    if (keys.size() < 2) {
        w.Fail("needs two keys at least");
    }
    // Replace the node's step of that type, or add one in translate, rotate, scale order.
    HsgTransformation t{type, HsgLinear(keys)};
    bool replaced = false;
    for (HsgTransformation& existing : n->transformations) {
        // Only the first step of the type is replaced: on a node with both rotate and rotate2, the
        // second keeps its constant turn.
        if (existing.type == type && !replaced) {
            existing = t;
            replaced = true;
        }
    }
    if (!replaced) {
        const int rank = type == "translate" ? 0 : type == "rotate" ? 1 : 2;
        auto at = n->transformations.begin();
        // Passes the steps of the same or a lower rank. Adding a rotate to translate, scale steps
        // over the translate and stops at the scale, giving translate, rotate, scale.
        while (at != n->transformations.end() && (at->type == "translate" ? 0 : at->type == "rotate" ? 1 : 2) <= rank) {
            ++at;
        }
        n->transformations.insert(at, t);
    }
}

void CameraCommand(Building& b, const Words& w)
{
    HsgCamera cam;
    cam.id = w.Text(1);
    // Only the id is kept; Build looks the node up after the last line, so a camera may stand
    // above its node.
    cam.nodeId = w.OptionText("node", "");
    cam.parameters = {{"yfov", HsgConstant({w.Option("yfov", 45)})},
                      {"aspect_ratio", HsgConstant({w.Option("aspect", 16.0f / 9)})},
                      {"znear", HsgConstant({w.Option("znear", 1)})},
                      {"zfar", HsgConstant({w.Option("zfar", 10000)})}};
    b.scene.cameras.push_back(cam);
}

void LightCommand(Building& b, const Words& w)
{
    HsgLight l;
    l.id = w.Text(1);
    l.type = w.OptionText("type", "omni");
    l.parameters = {{"color", HsgConstant(Vector(w, "color", 3, {1, 1, 1}))}};
    b.scene.lights.push_back(l);
    // Looked up right away, unlike a camera's node, so the node has to be made above the light.
    // The light is in the scene's list either way.
    if (HsgNode* n = FindNode(b.scene.nodes, w.OptionText("node", ""))) {
        n->lights.push_back(l.id);
    }
}

// Ties a recipe's first word to its function. A new command needs such a function and a row in the
// table below.
struct Command {
    const char* name;
    void (*run)(Building& b, const Words& w);
};
const Command commands[] = {
    {"version", VersionCommand}, {"mesh", MeshCommand},     {"material", MaterialCommand}, {"node", NodeCommand},
    {"animate", AnimateCommand}, {"camera", CameraCommand}, {"light", LightCommand},
};

HsgScene Build(const std::string& recipe)
{
    Building b;
    // The lines run in file order on one shared Building, which is what limits a line to names
    // made above it.
    for (const RecipeLine& line : ReadRecipe(recipe)) {
        const Words w(recipe, line);
        const Command* command = nullptr;
        for (const Command& c : commands) {
            if (w.Command() == c.name) {
                command = &c;
            }
        }
        if (!command) {
            w.Fail("is not a command");
        }
        command->run(b, w);
    }
    // Cameras are attached to their nodes last, once every node exists.
    for (const HsgCamera& cam : b.scene.cameras) {
        if (HsgNode* n = FindNode(b.scene.nodes, cam.nodeId)) {
            n->cameras.push_back(cam.id);
        }
    }
    return b.scene;
}

} // namespace

// ---------------------------------------------------------------- main

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenegen RECIPE OUTPUT.hsg\n");
        return 2;
    }
    try {
        // The bytes are complete before a file is opened, so a bad recipe fails without touching
        // the output.
        const std::vector<unsigned char> bytes = WriteHsg(Build(argv[1]));
        // Written under a temporary name and renamed when complete, so a failed write does not
        // leave a half-written scene under the real name.
        const std::string output = argv[2], temporary = output + ".part";
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the last buffered bytes, and a failure there shows in the stream's
        // state. The test and the rename therefore come after it.
        out.close();
        if (!out || std::rename(temporary.c_str(), output.c_str()) != 0) {
            std::remove(temporary.c_str());
            throw RecipeError("cannot write " + output);
        }
    } catch (const RecipeError& e) {
        std::fprintf(stderr, "scenegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
