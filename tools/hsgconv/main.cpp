// hsgconv: converts a scene authored in a standard tool (glTF 2.0, COLLADA,
// Wavefront OBJ and whatever else the Open Asset Import Library reads) into
// an HSG scene for the show.
//
//   hsgconv INPUT OUTPUT.hsg [--scale S] [--version 101|102] [--program DESC] [--rate HZ]
//
// Meshes keep positions, normals, texture coordinates, colours, tangents
// where the source has them and up to four bone weights; meshes of more than
// 65535 vertices are split so every index fits 16 bits. Animated nodes get
// translate / rotate (axis-angle) / scale channels sampled at the source keys
// and at --rate samples a second. Cameras and lights stay at their nodes.
// The textures the materials name are written beside the output (see
// Textures.h). Anything the format cannot carry is named in a warning on
// standard error.
//
// hsgconv, in sections:
//   options    input formats, options, warnings, unique names
//   meshes     matrices and the mesh pieces written per material
//   converter  the walk over the imported scene: meshes, nodes, cameras, lights, animation
//   main       the command line

#include "Textures.h"
#include "halvex/scenegraph/Skin.h"
#include "tools/hgm/HgmWriter.h"
#include "tools/hsg/HsgWriter.h"
#include "tools/args/Arguments.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tools;

namespace {

// ---------------------------------------------------------------- options

// Formats whose importers need a word of their own.
enum class Format { Gltf, Collada, Other };

// Takes the text after the last dot in lower case: "Stage.GLB" is Gltf. A path without a dot gives
// an empty extension and so Other.
Format FormatOf(const std::string& path)
{
    std::string extension = path.substr(path.rfind('.') == std::string::npos ? path.size() : path.rfind('.') + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == "gltf" || extension == "glb" ? Format::Gltf : extension == "dae" ? Format::Collada : Format::Other;
}

// The most samples --rate may put in one file, all its channels together.
const int maxSamples = 1000000;

// The defaults hold for options left out on the command line. A rate of 0 turns the even sampling
// off, leaving the source keys alone.
struct Options {
    std::string input, output, program;
    float scale = 1;
    int version = 102;
    float rate = 30;
};

// Only changes the closing summary; warnings do not affect the exit status.
int warnings = 0;

// Also handed to TextureCarrier as its callback, so texture warnings are counted with the rest.
void Warn(const std::string& text)
{
    std::fprintf(stderr, "hsgconv: warning: %s\n", text.c_str());
    ++warnings;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Node names become ids and SIDs; assimp may leave them empty or repeat them.
class Names {
public:
    // Three nodes called "Bone" become "Bone", "Bone_2" and "Bone_3". Made-up names are reserved
    // as well, so a later node really called "Bone_2" moves on to "Bone_2_2".
    std::string Unique(const std::string& wanted, const std::string& fallback)
    {
        std::string base = wanted.empty() ? fallback : wanted;
        std::string name = base;
        for (int i = 2; used.count(name); ++i) {
            name = base + "_" + std::to_string(i);
        }
        used.insert(name);
        return name;
    }

private:
    std::set<std::string> used;
};

// ---------------------------------------------------------------- meshes

// Row-major storage of a column-vector matrix: what HSG's matrix channels and
// inverse-bind matrices hold. Translations are scaled with the scene.
std::vector<float> Columns(const aiMatrix4x4& m, float scale)
{
    // Only the last column is a length. Vertices are scaled evenly by the same factor, so rotation
    // and scale parts hold unchanged: a translation of 200 at scale 0.01 becomes 2.
    return {m.a1, m.a2, m.a3, m.a4 * scale, m.b1, m.b2, m.b3, m.b4 * scale,
            m.c1, m.c2, m.c3, m.c4 * scale, m.d1, m.d2, m.d3, m.d4};
}

// What became of one source mesh. The list stays empty when the mesh was left out, and nodes that
// use it then get no batches.
struct MeshPieces {
    std::vector<std::string> ids;  // one per piece of at most 65535 vertices
    bool skinned = false;
};

// The importer draws a skeleton it found without geometry as a mesh of its
// own, unnamed, with a material of that name: nothing the author made.
const char* const placeholderMaterial = "SkeletonMaterial";

bool IsPlaceholder(const aiScene* scene, const aiMesh* mesh)
{
    // All three signs are required, so an unnamed mesh with an ordinary material is still carried.
    // The index is tested before it is used to reach the material.
    return mesh->mName.length == 0 && mesh->mMaterialIndex < scene->mNumMaterials &&
           std::strcmp(scene->mMaterials[mesh->mMaterialIndex]->GetName().C_Str(), placeholderMaterial) == 0;
}

// A camera's or light's own frame within its node, when it is not the one the
// engine assumes (at the node's origin, looking down -z, y up).
bool OwnFrame(const aiVector3D& position, aiVector3D direction, aiVector3D up, aiMatrix4x4* frame)
{
    direction.Normalize();
    // A missing up vector falls back to the y axis, the one the engine assumes.
    up = up.SquareLength() > 0 ? up.Normalize() : aiVector3D(0, 1, 0);
    const bool assumed = position.SquareLength() < 1e-12f && (direction - aiVector3D(0, 0, -1)).SquareLength() < 1e-8f &&
                         (up - aiVector3D(0, 1, 0)).SquareLength() < 1e-8f;
    // A unit direction has square length 1, so a value under 0.5 means that none was given and
    // there is nothing to build a frame from. `frame` is left untouched whenever the result is
    // false.
    if (assumed || direction.SquareLength() < 0.5f) {
        return false;
    }
    // The frame looks down its own -z, so z points against the direction and x = up ^ z, a cross
    // product, points to the right.
    const aiVector3D z = -direction;
    aiVector3D x = up ^ z;
    // Up and direction are parallel, so their cross product vanishes and another axis must stand
    // in. A light pointing straight down has z = (0, 1, 0); its z.y is over 0.9, so the x axis is
    // used and x becomes (0, 0, 1).
    if (x.SquareLength() < 1e-8f) {
        x = (std::fabs(z.y) < 0.9f ? aiVector3D(0, 1, 0) : aiVector3D(1, 0, 0)) ^ z;
    }
    x.Normalize();
    // Both are perpendicular unit vectors, so y needs no normalising. The three axes become the
    // columns of the matrix, with the position as the fourth.
    const aiVector3D y = z ^ x;
    *frame = aiMatrix4x4(x.x, y.x, z.x, position.x, x.y, y.y, z.y, position.y, x.z, y.z, z.z, position.z, 0, 0, 0, 1);
    return true;
}

// One piece of a mesh: the triangles [first, last) with their own vertex numbering.
HsgMesh WritePiece(const aiMesh* mesh, const std::vector<unsigned>& triangles, const std::string& id,
                   const Options& o, const std::map<std::string, int>& boneIndex)
{
    // `remap` leads from a source vertex to its number in this piece and `order` leads back. Faces
    // (7, 9, 8) and (9, 10, 8) give the order 7, 9, 8, 10 and the indices 0, 1, 2, 1, 3, 2.
    std::map<unsigned, uint32_t> remap;
    std::vector<unsigned> order;
    std::vector<uint32_t> indices;
    for (unsigned f : triangles) {
        const aiFace& face = mesh->mFaces[f];
        for (unsigned k = 0; k < 3; ++k) {
            auto found = remap.find(face.mIndices[k]);
            if (found == remap.end()) {
                found = remap.emplace(face.mIndices[k], uint32_t(order.size())).first;
                order.push_back(face.mIndices[k]);
            }
            indices.push_back(found->second);
        }
    }
    HgmWriter w(101);
    // Collects one attribute in the piece's vertex order, so all streams line up with the indices.
    // `get` must fill at least `components` of the four floats, as only those are copied.
    auto stream = [&](const char* semantic, int components, auto get) {
        std::vector<float> values;
        for (unsigned v : order) {
            float c[4];
            get(v, c);
            values.insert(values.end(), c, c + components);
        }
        w.AddFloatStream(semantic, components, values);
    };
    // Positions alone are scaled here; normals and tangents are directions, which an even scale
    // leaves as they are.
    stream("POSITION", 3, [&](unsigned v, float* c) {
        c[0] = mesh->mVertices[v].x * o.scale, c[1] = mesh->mVertices[v].y * o.scale, c[2] = mesh->mVertices[v].z * o.scale;
    });
    if (mesh->HasNormals()) {
        stream("NORMAL", 3, [&](unsigned v, float* c) {
            c[0] = mesh->mNormals[v].x, c[1] = mesh->mNormals[v].y, c[2] = mesh->mNormals[v].z;
        });
    }
    if (mesh->HasVertexColors(0)) {
        stream("COLOR", 4, [&](unsigned v, float* c) {
            const aiColor4D& k = mesh->mColors[0][v];
            c[0] = k.r, c[1] = k.g, c[2] = k.b, c[3] = k.a;
        });
    }
    // Stops at the first set the mesh does not have, so the TEXCOORD numbers written run without a
    // gap from 0.
    for (unsigned set = 0; set < 8 && mesh->HasTextureCoords(set); ++set) {
        const std::string semantic = "TEXCOORD" + std::to_string(set);
        // Anything but three components is written as two, a one-component set included.
        const int components = mesh->mNumUVComponents[set] == 3 ? 3 : 2;
        stream(semantic.c_str(), components, [&](unsigned v, float* c) {
            const aiVector3D& t = mesh->mTextureCoords[set][v];
            // v = 0 at the image's bottom, as the importer gives it and our textures are laid out.
            c[0] = t.x, c[1] = t.y, c[2] = t.z;
        });
    }
    if (mesh->HasTangentsAndBitangents()) {
        stream("TEXTANGENT", 3, [&](unsigned v, float* c) {
            c[0] = mesh->mTangents[v].x, c[1] = mesh->mTangents[v].y, c[2] = mesh->mTangents[v].z;
        });
        stream("TEXBINORMAL", 3, [&](unsigned v, float* c) {
            c[0] = mesh->mBitangents[v].x, c[1] = mesh->mBitangents[v].y, c[2] = mesh->mBitangents[v].z;
        });
    }
    if (mesh->HasBones()) {
        // Up to four (bone, weight) pairs per vertex, heaviest first.
        std::vector<std::vector<std::pair<float, int>>> weights(mesh->mNumVertices);
        // The importer lists vertices by bone; this turns the lists round to bones by vertex. They
        // use source vertex numbers, so they cover the whole mesh even when the piece holds a part
        // of it.
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            const aiBone* bone = mesh->mBones[b];
            // The map was built from this same mesh's bones, so the name is always present.
            const int index = boneIndex.at(bone->mName.C_Str());
            for (unsigned k = 0; k < bone->mNumWeights; ++k) {
                weights[bone->mWeights[k].mVertexId].push_back({bone->mWeights[k].mWeight, index});
            }
        }
        // Dropping weights past the fourth changes the sum, so the rest are brought back to 1:
        // 0.4, 0.3, 0.1, 0.1, 0.1 keeps four with a sum of 0.9, and the first becomes 0.444. A sum
        // of 0 leaves zero weights instead of dividing by it.
        for (auto& list : weights) {
            std::sort(list.begin(), list.end(), [](auto a, auto b) { return a.first > b.first; });
            list.resize(std::min<size_t>(list.size(), 4));
            float sum = 0;
            for (auto& p : list) {
                sum += p.first;
            }
            for (auto& p : list) {
                p.first = sum > 0 ? p.first / sum : 0;
            }
        }
        // Vertices with fewer than four bones fill up with bone 0 at weight 0, which adds nothing
        // to the blend.
        stream("BLENDINDICES", 4, [&](unsigned v, float* c) {
            for (int k = 0; k < 4; ++k) {
                c[k] = k < int(weights[v].size()) ? float(weights[v][k].second) : 0;
            }
        });
        stream("BLENDWEIGHT", 4, [&](unsigned v, float* c) {
            for (int k = 0; k < 4; ++k) {
                c[k] = k < int(weights[v].size()) ? weights[v][k].first : 0;
            }
        });
    }
    // Sixteen bits are enough because Meshes cuts the pieces at 65535 vertices, making 65534 the
    // highest index.
    w.SetIndices(indices, true);
    return {id, mesh->mName.C_Str(), w.Build()};
}

// ---------------------------------------------------------------- converter

struct Converter {
    // Keeps the scene by pointer and the carrier by reference, so both must outlive the converter;
    // the options are copied.
    Converter(const aiScene* source, const Options& options, TextureCarrier& textures)
        : source(source), options(options), textures(textures)
    {
    }

    const aiScene* source;
    Options options;
    TextureCarrier& textures;
    // The result: Convert fills it and main then passes it to WriteHsg.
    HsgScene scene;
    // One pool for the ids of nodes, including the child nodes added for camera and light frames.
    // Meshes and materials draw on pools of their own.
    Names names;
    // Filled by NameNodes for the whole tree before Node or the joint renaming looks anything up.
    std::map<const aiNode*, std::string> nodeIds;
    // Runs parallel to the source's meshes, since Node looks up by source index. Every path
    // through the loop in Meshes therefore has to add exactly one entry.
    std::vector<MeshPieces> meshes;
    // Parallel to the source's materials in the same way; the skipped placeholder leaves an empty
    // id to hold its place.
    std::vector<std::string> materialIds;
    std::map<std::string, size_t> cameraAt, lightAt;  // node name -> index in the scene's cameras / lights

    void Materials()
    {
        // The order is a ranking where two kinds share a parameter: a diffuse texture wins over a
        // base colour, and a normal map over a height map.
        static const struct {
            aiTextureType type;
            const char* parameter;
        } textureKinds[] = {{aiTextureType_DIFFUSE, "diffuse"},     {aiTextureType_SPECULAR, "specular"},
                            {aiTextureType_EMISSIVE, "emission"},   {aiTextureType_NORMALS, "bump"},
                            {aiTextureType_HEIGHT, "bump"},         {aiTextureType_OPACITY, "transparent"},
                            {aiTextureType_AMBIENT, "ambient"},     {aiTextureType_REFLECTION, "reflective"},
                            {aiTextureType_BASE_COLOR, "diffuse"},  {aiTextureType_AMBIENT_OCCLUSION, "occlusion"}};
        Names materialNames;
        for (unsigned i = 0; i < source->mNumMaterials; ++i) {
            const aiMaterial* m = source->mMaterials[i];
            HsgMaterial out;
            aiString name;
            m->Get(AI_MATKEY_NAME, name);
            if (std::strcmp(name.C_Str(), placeholderMaterial) == 0) {
                materialIds.push_back("");
                continue;
            }
            out.id = materialNames.Unique(name.C_Str(), "material" + std::to_string(i));
            out.name = name.C_Str();
            out.program = options.program;
            auto color = [&](const char* key, unsigned type, unsigned index, const char* parameter) {
                aiColor4D c;
                // A property the source does not set adds no parameter at all, rather than a
                // made-up default.
                if (m->Get(key, type, index, c) == AI_SUCCESS) {
                    out.parameters.push_back({parameter, HsgConstant({c.r, c.g, c.b, c.a})});
                }
            };
            color(AI_MATKEY_COLOR_DIFFUSE, "diffuse");
            color(AI_MATKEY_COLOR_SPECULAR, "specular");
            color(AI_MATKEY_COLOR_EMISSIVE, "emission");
            color(AI_MATKEY_COLOR_AMBIENT, "ambient");
            float shininess;
            if (m->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS) {
                out.parameters.push_back({"shininess", HsgConstant({shininess})});
            }
            float opacity;
            // Opaque materials carry no transparency parameter; only an opacity below 1 is worth
            // writing.
            if (m->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 1) {
                out.parameters.push_back({"transparency", HsgConstant({opacity})});
            }
            std::set<std::string> given;
            for (const auto& kind : textureKinds) {
                for (unsigned t = 0; t < m->GetTextureCount(kind.type); ++t) {
                    aiString path;
                    m->GetTexture(kind.type, t, &path);
                    // Catches both a second texture of one kind and a second kind with the same
                    // parameter, so each parameter names one texture at most.
                    if (t > 0 || given.count(kind.parameter)) {
                        Warn("material " + out.id + ": more than one " + kind.parameter + " texture, kept the first");
                        continue;
                    }
                    // Carry may write the texture file right here, well before the scene file
                    // exists.
                    out.textures.push_back({kind.parameter, textures.Carry(path.C_Str(), "material " + out.id)});
                    given.insert(kind.parameter);
                }
            }
            materialIds.push_back(out.id);
            scene.materials.push_back(out);
        }
    }

    // Bone names of the whole scene, in a fixed order: a mesh's skin lists its own.
    std::map<std::string, int> BoneIndex(const aiMesh* mesh)
    {
        std::map<std::string, int> index;
        for (unsigned b = 0; b < mesh->mNumBones; ++b) {
            // The number is the bone's place in mBones, the order in which Meshes lists the skin's
            // joints, so a blend index of 2 means skin.joints[2]. The two loops must keep the same
            // order.
            index[mesh->mBones[b]->mName.C_Str()] = int(b);
        }
        return index;
    }

    // Splits each source mesh into pieces, writes every piece as an HGM mesh and, for a mesh with
    // bones, adds a skin for each piece. Node later finds the pieces through `meshes`.
    void Meshes()
    {
        Names meshNames;
        for (unsigned i = 0; i < source->mNumMeshes; ++i) {
            const aiMesh* mesh = source->mMeshes[i];
            MeshPieces pieces;
            if (IsPlaceholder(source, mesh)) {
                Warn("the importer drew the skeleton as a mesh of its own; not carried");
                meshes.push_back(pieces);
                continue;
            }
            const std::string id = meshNames.Unique(mesh->mName.C_Str(), "mesh" + std::to_string(i));
            if (mesh->mNumAnimMeshes > 0) {
                Warn("mesh " + id + ": morph targets are not carried");
            }
            // The engine refuses such a skin when it loads the scene.
            if (mesh->mNumBones > unsigned(Halvex::Utils::SceneGraph::Skin::maxBones)) {
                // Thrown as a std::string, as are the other refusals in this converter; main
                // catches that type apart from the library exceptions.
                throw "mesh " + id + ": " + std::to_string(mesh->mNumBones) + " bones; a skin has at most " +
                    std::to_string(Halvex::Utils::SceneGraph::Skin::maxBones);
            }
            // Triangles only (the importer triangulates); points and lines are dropped.
            std::vector<unsigned> triangles;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                if (mesh->mFaces[f].mNumIndices == 3) {
                    triangles.push_back(f);
                }
            }
            if (triangles.size() < mesh->mNumFaces) {
                Warn("mesh " + id + ": " + std::to_string(mesh->mNumFaces - triangles.size()) +
                     " point and line primitives dropped");
            }
            // Nothing to draw is no error: the empty entry keeps `meshes` in step with the source.
            if (triangles.empty()) {
                meshes.push_back(pieces);
                continue;
            }
            // Cut into pieces whose vertices fit 16-bit indices.
            std::vector<std::vector<unsigned>> groups(1);
            std::set<unsigned> seen;
            for (unsigned f : triangles) {
                // Counts the vertices this triangle would bring into the current piece. With 65534
                // seen and two new ones the total would be 65536, so a new piece starts. An index
                // repeated within the face counts twice, which at worst cuts a little early.
                size_t added = 0;
                for (unsigned k = 0; k < 3; ++k) {
                    added += !seen.count(mesh->mFaces[f].mIndices[k]);
                }
                if (seen.size() + added > 65535) {
                    // Starting afresh means that vertices on the cut are written in both pieces,
                    // each with its own numbering.
                    groups.emplace_back();
                    seen.clear();
                }
                for (unsigned k = 0; k < 3; ++k) {
                    seen.insert(mesh->mFaces[f].mIndices[k]);
                }
                groups.back().push_back(f);
            }
            const std::map<std::string, int> boneIndex = BoneIndex(mesh);
            for (size_t g = 0; g < groups.size(); ++g) {
                // A mesh that fits in one piece keeps its plain id; "body" cut in two becomes
                // "body_1" and "body_2".
                const std::string pieceId = groups.size() == 1 ? id : id + "_" + std::to_string(g + 1);
                scene.meshes.push_back(WritePiece(mesh, groups[g], pieceId, options, boneIndex));
                pieces.ids.push_back(pieceId);
                // Every piece gets the mesh's full joint list, even bones it does not touch, so
                // one set of bone numbers serves them all. The bind shape stays at its default,
                // the identity.
                if (mesh->HasBones()) {
                    HsgSkin skin;
                    skin.id = pieceId + "-skin";
                    skin.name = mesh->mName.C_Str();
                    skin.meshId = pieceId;
                    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                        skin.joints.push_back(mesh->mBones[b]->mName.C_Str());
                        // The offset matrix leads from mesh space to the bone. Its translation
                        // must shrink or grow with the vertices, or the skin would come apart at
                        // any scale but 1.
                        const std::vector<float> m = Columns(mesh->mBones[b]->mOffsetMatrix, options.scale);
                        skin.inverseBind.insert(skin.inverseBind.end(), m.begin(), m.end());
                    }
                    scene.skins.push_back(skin);
                }
            }
            pieces.skinned = mesh->HasBones();
            meshes.push_back(pieces);
        }
    }

    void CamerasAndLights()
    {
        for (unsigned i = 0; i < source->mNumCameras; ++i) {
            const aiCamera* c = source->mCameras[i];
            HsgCamera out;
            out.id = std::string(c->mName.C_Str()) + "-camera";
            out.name = c->mName.C_Str();
            // Written as !(x > 0) so that a NaN angle is turned away along with zero and negative
            // ones.
            if (c->mOrthographicWidth > 0 || !(c->mHorizontalFOV > 0)) {
                // Its node stays, without the camera; the rest of the scene converts.
                Warn("camera " + out.name + ": orthographic cameras are left out (scene cameras are perspective)");
                continue;
            }
            // A source without an aspect gets 4:3 here, as the scene camera needs a value.
            const float aspect = c->mAspect > 0 ? c->mAspect : 4.0f / 3.0f;
            // The importers give the whole horizontal angle, whatever the
            // header says of half; the vertical one follows from the aspect.
            // The glTF importer makes it the vertical angle times the aspect,
            // or the vertical angle itself when the file gives no aspect.
            const float yfov = FormatOf(options.input) == Format::Gltf
                                   ? c->mHorizontalFOV / (c->mAspect > 0 ? c->mAspect : 1) * 180 / float(AI_MATH_PI)
                                   : 2 * std::atan(std::tan(c->mHorizontalFOV / 2) / aspect) * 180 / float(AI_MATH_PI);
            // The clip planes are distances, so they follow the scene's scale; the angle and the
            // aspect do not.
            out.parameters = {{"yfov", HsgConstant({yfov})},
                              {"aspect_ratio", HsgConstant({aspect})},
                              {"znear", HsgConstant({c->mClipPlaneNear * options.scale})},
                              {"zfar", HsgConstant({c->mClipPlaneFar * options.scale})}};
            cameraAt[c->mName.C_Str()] = scene.cameras.size();
            scene.cameras.push_back(out);
        }
        for (unsigned i = 0; i < source->mNumLights; ++i) {
            const aiLight* l = source->mLights[i];
            HsgLight out;
            out.id = std::string(l->mName.C_Str()) + "-light";
            out.name = l->mName.C_Str();
            switch (l->mType) {
            case aiLightSource_DIRECTIONAL: out.type = "directional"; break;
            case aiLightSource_POINT: out.type = "omni"; break;
            case aiLightSource_SPOT: out.type = "spot"; break;
            case aiLightSource_AMBIENT: out.type = "ambient"; break;
            default:
                Warn("light " + out.name + ": this kind of light is not carried");
                // Leaves the loop's turn, not just the switch, so a light of this kind gets no
                // entry in lightAt and its node stays without one.
                continue;
            }
            // The importer keeps an ambient light's colour in a field of its own.
            const aiColor3D& c = l->mType == aiLightSource_AMBIENT ? l->mColorAmbient : l->mColorDiffuse;
            // Attenuation divides by c + l * d + q * d * d. When distances d grow by the scale, l
            // has to be divided by it and q by its square to give the same brightness: at scale
            // 0.01, l = 1 becomes 100 and q = 1 becomes 10000.
            out.parameters = {{"color", HsgConstant({c.r, c.g, c.b})},
                              {"constant_attenuation", HsgConstant({l->mAttenuationConstant})},
                              {"linear_attenuation", HsgConstant({l->mAttenuationLinear / options.scale})},
                              {"quadratic_attenuation",
                               HsgConstant({l->mAttenuationQuadratic / (options.scale * options.scale)})}};
            if (l->mType == aiLightSource_SPOT) {
                // The whole angle of the cone: COLLADA's own value comes back
                // as the inner cone; glTF's outer cone is measured from the axis.
                const Format format = FormatOf(options.input);
                // A glTF outer cone of 0.5 radians from the axis is 1 radian across, written as
                // about 57.3 degrees.
                const float cone = format == Format::Collada ? l->mAngleInnerCone
                                   : format == Format::Gltf  ? 2 * l->mAngleOuterCone
                                                             : l->mAngleOuterCone;
                out.parameters.push_back({"falloff_angle", HsgConstant({cone * 180 / float(AI_MATH_PI)})});
                out.parameters.push_back({"falloff_exponent", HsgConstant({0})});
            }
            // Taken before the push, so this is the index the light is about to get. Skipped
            // lights make it differ from the source's index.
            lightAt[l->mName.C_Str()] = scene.lights.size();
            scene.lights.push_back(out);
        }
    }

    // Samples of one node channel: the source keys and `rate` samples a second.
    std::vector<double> SampleTimes(const aiNodeAnim* channel, double ticksPerSecond, double duration)
    {
        // The set sorts the times and merges equal ones, so keys of all three tracks and the even
        // samples join into one list without repeats.
        std::set<double> times;
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
            times.insert(channel->mPositionKeys[k].mTime);
        }
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
            times.insert(channel->mRotationKeys[k].mTime);
        }
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
            times.insert(channel->mScalingKeys[k].mTime);
        }
        if (options.rate > 0) {
            // The step is in ticks: at 25 ticks a second and a rate of 50, a sample falls every
            // 0.5 ticks.
            const double step = ticksPerSecond / options.rate;
            for (double t = 0; t < duration; t += step) {
                times.insert(t);
            }
            // The loop stops short of the end, so the final pose is added by itself.
            times.insert(duration);
        }
        return std::vector<double>(times.begin(), times.end());
    }

    // The value of one track at `time`, held at the first key before it and at the last key after
    // it. Needs at least one key, which Animated checks, and keys in order of time. `mix` blends
    // two neighbours, with 0 giving the first and 1 the second.
    template <class K, class V> static V Interpolated(const K* keys, unsigned count, double time, V (*mix)(const V&, const V&, float))
    {
        if (count == 1 || time <= keys[0].mTime) {
            return keys[0].mValue;
        }
        for (unsigned k = 0; k + 1 < count; ++k) {
            if (time <= keys[k + 1].mTime) {
                const double span = keys[k + 1].mTime - keys[k].mTime;
                // Two keys at the same time have no span to divide by; the earlier one is used
                // then.
                return mix(keys[k].mValue, keys[k + 1].mValue, span > 0 ? float((time - keys[k].mTime) / span) : 0);
            }
        }
        return keys[count - 1].mValue;
    }

    static aiVector3D MixVector(const aiVector3D& a, const aiVector3D& b, float u) { return a + (b - a) * u; }
    static aiQuaternion MixQuaternion(const aiQuaternion& a, const aiQuaternion& b, float u)
    {
        // Interpolates on the sphere, so a turn keeps an even speed between keys, and normalises
        // away the rounding before the angle is taken from w.
        aiQuaternion out;
        aiQuaternion::Interpolate(out, a, b, u);
        return out.Normalize();
    }

    // Samples a channel into translate, rotate and scale tracks that share the same times.
    // Rotations are turned into an axis and an angle only after blending, because blending those
    // four numbers directly would not give the rotation in between.
    std::vector<HsgTransformation> Animated(const aiNodeAnim* channel, double ticksPerSecond, double duration)
    {
        std::vector<std::vector<float>> translate, rotate, scale;
        // Starting values for the first sample: the identity decides its sign, and the z axis
        // serves if the animation begins without any rotation.
        aiQuaternion previous(1, 0, 0, 0);
        aiVector3D previousAxis(0, 0, 1);
        for (double t : SampleTimes(channel, ticksPerSecond, duration)) {
            const float seconds = float(t / ticksPerSecond);
            // A track without keys takes its neutral value, here and for scale and rotation below:
            // no shift, scale 1, no turn.
            const aiVector3D p = channel->mNumPositionKeys
                                     ? Interpolated(channel->mPositionKeys, channel->mNumPositionKeys, t, MixVector)
                                     : aiVector3D();
            const aiVector3D s = channel->mNumScalingKeys
                                     ? Interpolated(channel->mScalingKeys, channel->mNumScalingKeys, t, MixVector)
                                     : aiVector3D(1, 1, 1);
            aiQuaternion q = channel->mNumRotationKeys
                                 ? Interpolated(channel->mRotationKeys, channel->mNumRotationKeys, t, MixQuaternion)
                                 : aiQuaternion();
            // Keep neighbouring samples on one side so the angle channel does not jump.
            if (q.w * previous.w + q.x * previous.x + q.y * previous.y + q.z * previous.z < 0) {
                q = aiQuaternion(-q.w, -q.x, -q.y, -q.z);
            }
            previous = q;
            // Rounding can push w just past 1, where acos would return NaN.
            const float w = std::max(-1.0f, std::min(1.0f, q.w));
            const float angle = 2 * std::acos(w);
            // The sine of the half angle, by which the quaternion's vector part is longer or
            // shorter than the axis. At 90 degrees w is 0.7071 and so is the sine. Close to no
            // turn the axis is undefined, and keeping the previous one avoids a jump in its
            // channels.
            const float sine = std::sqrt(std::max(0.0f, 1 - w * w));
            aiVector3D axis = sine > 1e-5f ? aiVector3D(q.x, q.y, q.z) / sine : previousAxis;
            previousAxis = axis;
            translate.push_back({seconds, p.x * options.scale, p.y * options.scale, p.z * options.scale});
            rotate.push_back({seconds, axis.x, axis.y, axis.z, angle * 180 / float(AI_MATH_PI)});
            scale.push_back({seconds, s.x, s.y, s.z});
        }
        // The order matters: applied as translate * rotate * scale, it is how the importer's keys
        // make up a node's matrix.
        return {{"translate", HsgLinear(translate)}, {"rotate", HsgLinear(rotate)}, {"scale", HsgLinear(scale)}};
    }

    // Converts a node and, by recursion, everything under it. Relies on nodeIds, materialIds,
    // meshes, cameraAt and lightAt being complete, so it runs last in Convert.
    HsgNode Node(const aiNode* node, const std::map<std::string, const aiNodeAnim*>& animated, double ticksPerSecond,
                 double duration)
    {
        HsgNode out;
        out.id = nodeIds.at(node);
        out.name = node->mName.C_Str();
        if (options.version == 102) {
            out.sid = out.id;
        }
        // Looked up by the source's name, not by the unique id, since that is what animation
        // channels refer to. A channel holds the node's whole local transform, so it replaces the
        // static matrix instead of adding to it.
        auto channel = animated.find(node->mName.C_Str());
        if (channel != animated.end()) {
            out.transformations = Animated(channel->second, ticksPerSecond, duration);
        } else if (!node->mTransformation.IsIdentity()) {
            out.transformations = {{"matrix", HsgConstant(Columns(node->mTransformation, options.scale))}};
        }
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const unsigned m = node->mMeshes[i];
            const std::string& material = materialIds[source->mMeshes[m]->mMaterialIndex];
            for (const std::string& id : meshes[m].ids) {
                // Must match the skin id formed in Meshes, the piece's id with "-skin" after it.
                out.batches.push_back({meshes[m].skinned ? id + "-skin" : id, material});
            }
        }
        // A camera or light with a frame of its own in the node hangs from a
        // child node that carries that frame.
        auto attach = [&](const std::string& kind, bool own, const aiMatrix4x4& frame) {
            // With no frame of its own the camera or light hangs from the node itself, and `frame`
            // is not read, as OwnFrame may have left it unset.
            if (!own) {
                return &out;
            }
            HsgNode child;
            child.id = names.Unique(out.id + "-" + kind, "node");
            child.name = child.id;
            if (options.version == 102) {
                child.sid = child.id;
            }
            child.transformations = {{"matrix", HsgConstant(Columns(frame, options.scale))}};
            out.children.push_back(child);
            // Points into the vector of children, so it holds only until the next child is added.
            // The callers finish with it before that happens.
            return &out.children.back();
        };
        auto camera = cameraAt.find(node->mName.C_Str());
        if (camera != cameraAt.end()) {
            const aiCamera* c = source->mCameras[camera->second];
            aiMatrix4x4 frame;
            // The glTF importer gives the node's own translation as the
            // camera's position; glTF cameras sit at their node.
            const bool own = FormatOf(options.input) != Format::Gltf && OwnFrame(c->mPosition, c->mLookAt, c->mUp, &frame);
            HsgCamera& entry = scene.cameras[camera->second];
            HsgNode* at = attach("camera", own, frame);
            at->cameras.push_back(entry.id);
            // The camera entry also names the node that holds it, which is the added child when
            // there is one. The scene is written only after the whole tree is built, so setting it
            // this late is in time.
            entry.nodeId = at->id;
        }
        auto light = lightAt.find(node->mName.C_Str());
        if (light != lightAt.end()) {
            // Found by name because skipped lights leave the scene's list shorter than the
            // source's, and an index into one does not fit the other.
            const aiLight* l = FindLight(scene.lights[light->second].name);
            aiMatrix4x4 frame;
            const bool own = l && OwnFrame(l->mPosition, l->mDirection, l->mUp, &frame);
            HsgNode* at = attach("light", own, frame);
            at->lights.push_back(scene.lights[light->second].id);
        }
        // The source's children come after any nodes added for a camera or light.
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            out.children.push_back(Node(node->mChildren[i], animated, ticksPerSecond, duration));
        }
        return out;
    }

    const aiLight* FindLight(const std::string& name) const
    {
        for (unsigned i = 0; i < source->mNumLights; ++i) {
            if (name == source->mLights[i]->mName.C_Str()) {
                return source->mLights[i];
            }
        }
        return nullptr;
    }

    // Names a parent before its children, so of several nodes with one name the first in the walk
    // keeps it unchanged. It runs over the whole tree in advance because joints may name nodes
    // anywhere in it.
    void NameNodes(const aiNode* node)
    {
        nodeIds[node] = names.Unique(node->mName.C_Str(), "node");
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            NameNodes(node->mChildren[i]);
        }
    }

    // Runs the steps in the order they depend on each other: materials, meshes, cameras and lights
    // fill the tables, animation is checked and indexed, nodes are named, and the tree is built
    // last. Refusals are thrown before `scene.nodes` is filled.
    void Convert()
    {
        scene.version = options.version;
        Materials();
        Meshes();
        CamerasAndLights();
        if (!scene.skins.empty() && options.version == 101) {
            throw std::string("skins need joint SIDs, which only HSG102 has");
        }
        std::map<std::string, const aiNodeAnim*> animated;
        // 25 ticks a second stands in when the source gives no usable rate. Without an animation
        // neither value matters, as no node finds a channel.
        double ticksPerSecond = 25, duration = 0;
        if (source->mNumAnimations > 0) {
            const aiAnimation* a = source->mAnimations[0];
            if (source->mNumAnimations > 1) {
                Warn("only the first of " + std::to_string(source->mNumAnimations) + " animations is carried");
            }
            if (a->mNumMeshChannels || a->mNumMorphMeshChannels) {
                Warn("mesh and morph animation channels are not carried");
            }
            ticksPerSecond = a->mTicksPerSecond > 0 && std::isfinite(a->mTicksPerSecond) ? a->mTicksPerSecond : 25;
            duration = a->mDuration;
            // An endless or NaN duration would break the sampling loop, which counts up to it.
            if (!std::isfinite(duration) || duration < 0) {
                throw std::string("the animation's duration is not a time");
            }
            // Samples the whole file holds at --rate, every channel's: a small
            // file must not be able to ask for all of memory.
            const double seconds = duration / ticksPerSecond;
            double samples = 0;
            for (unsigned c = 0; c < a->mNumChannels; ++c) {
                const aiNodeAnim* channel = a->mChannels[c];
                samples += double(channel->mNumPositionKeys) + channel->mNumRotationKeys + channel->mNumScalingKeys;
                // An upper bound for each channel: 10 s at 30 a second counts 302, while the loop
                // makes 300 samples and the end adds one. The sum is kept as a double, so huge
                // counts cannot wrap round and slip under the limit.
                samples += options.rate > 0 ? std::floor(seconds * options.rate) + 2 : 0;
            }
            if (samples > maxSamples) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "an animation of %g s in %u channels at %g samples a second is more than the %d samples "
                              "a file may hold; give a lower --rate",
                              seconds, a->mNumChannels, double(options.rate), maxSamples);
                throw std::string(text);
            }
            for (unsigned c = 0; c < a->mNumChannels; ++c) {
                // If two channels name the same node, the later one is used.
                animated[a->mChannels[c]->mNodeName.C_Str()] = a->mChannels[c];
            }
        }
        NameNodes(source->mRootNode);
        // Joint SIDs are the bones' node names, which the naming above may have made unique.
        for (HsgSkin& skin : scene.skins) {
            for (std::string& joint : skin.joints) {
                // A joint whose node is not in the tree keeps the bone's name.
                if (const aiNode* n = source->mRootNode->FindNode(joint.c_str())) {
                    joint = nodeIds.at(n);
                }
            }
        }
        scene.nodes.push_back(Node(source->mRootNode, animated, ticksPerSecond, duration));
    }
};

// ---------------------------------------------------------------- main

int Usage()
{
    // Exit status 2 marks a wrong command line, as against 1 for a conversion that failed.
    std::fprintf(stderr,
                 "usage: hsgconv INPUT OUTPUT.hsg [--scale S] [--version 101|102] [--program DESC] [--rate HZ]\n");
    return 2;
}

// A finite number from low to high.
bool Number(const char* text, float low, float high, float* out)
{
    return Tools::ParseFinite(text, out) && *out >= low && *out <= high;
}

} // namespace

// Reads the options, imports the source, converts it in memory and only then touches the output
// file. Errors before that point leave an existing output as it was.
int main(int argc, char** argv)
{
    Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        float value;
        // Scales whose square leaves float's range would turn attenuations into NaN.
        if (a == "--scale" && i + 1 < argc && Number(argv[i + 1], 1e-6f, 1e6f, &value)) {
            // The extra step skips the option's value, which would otherwise be taken for a file
            // name.
            o.scale = value, ++i;
        } else if (a == "--version" && i + 1 < argc && (std::strcmp(argv[i + 1], "101") == 0 ||
                                                          std::strcmp(argv[i + 1], "102") == 0)) {
            o.version = std::atoi(argv[++i]);
        } else if (a == "--program" && i + 1 < argc) {
            // Takes the next word whatever it is, even one that starts with two dashes.
            o.program = argv[++i];
        } else if (a == "--rate" && i + 1 < argc && Number(argv[i + 1], 0, 1000, &value)) {
            o.rate = value, ++i;
        } else if (a.rfind("--", 0) == 0) {
            // Also reached by a known option whose value is missing or out of range, since the
            // tests above then fail.
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        return Usage();
    }
    o.input = files[0];
    o.output = files[1];

    // Owns the imported scene, so it must live until the conversion is over.
    Assimp::Importer importer;
    // Later steps count on these: triangulating lets Meshes keep only faces of three indices,
    // joining shares vertices between faces, and sorting by primitive type puts points and lines
    // in meshes of their own. Normals are generated only where the source has none.
    const aiScene* source = importer.ReadFile(
        o.input, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                     aiProcess_LimitBoneWeights | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (!source || !source->mRootNode) {
        std::fprintf(stderr, "hsgconv: %s: %s\n", o.input.c_str(), importer.GetErrorString());
        return 1;
    }
    if (source->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
        Warn("the importer marked the scene incomplete");
    }
    // "out/show.hsg" gives "out", "show.hsg" gives "." and "/show.hsg" gives "/", so a slash and a
    // file name can be added to the result.
    auto folderOf = [](const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    };
    std::string stem = BaseName(o.output);
    // Drops the last extension, "show.final.hsg" leaving "show.final"; embedded textures without a
    // name are called after it. Without a dot the whole name stays.
    stem = stem.substr(0, stem.rfind('.'));
    std::vector<unsigned char> bytes;
    std::string summary;
    // Whatever fails, out of memory included, ends with a message and no file.
    try {
        // Declared before the converter, which holds a reference to it.
        TextureCarrier textures(source, folderOf(o.input), folderOf(o.output), stem, Warn);
        Converter converter(source, o, textures);
        converter.Convert();
        bytes = WriteHsg(converter.scene);
        const HsgScene& scene = converter.scene;
        summary = std::to_string(scene.meshes.size()) + " meshes, " + std::to_string(scene.skins.size()) +
                  " skins, " + std::to_string(scene.materials.size()) + " materials, " +
                  std::to_string(scene.cameras.size()) + " cameras, " + std::to_string(scene.lights.size()) +
                  " lights";
    } catch (const std::string& error) {
        std::fprintf(stderr, "hsgconv: %s\n", error.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        // Has to come before std::exception, its base class, which would otherwise catch it and
        // lose the name of the input.
        std::fprintf(stderr, "hsgconv: %s: out of memory\n", o.input.c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hsgconv: %s\n", error.what());
        return 1;
    }
    // Written beside the target and renamed, so a failure leaves no half file.
    const std::string temporary = o.output + ".part";
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // The stream is tested after closing and before renaming, so a write that failed never
    // replaces an older output. The leftover is removed in both cases.
    if (!out || std::rename(temporary.c_str(), o.output.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "hsgconv: cannot write %s\n", o.output.c_str());
        return 1;
    }
    std::fprintf(stderr, "hsgconv: %s%s\n", summary.c_str(), warnings ? ", with warnings" : "");
    return 0;
}
