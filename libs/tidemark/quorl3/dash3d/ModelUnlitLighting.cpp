// Normals, merged normals of neighbouring models, and lighting an unlit
// model into a lit one.

#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/dash3d/VertexPositionIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zun::tidemark {

namespace {

// Merge stamps: per vertex of the first and of the second model, the
// generation of the last merge that found the vertex shared. Sized at
// load to the usual largest model and grown to the largest model merged.
constexpr uint64_t MERGE_STAMPS = 10000;
vmk::Array<int32_t> g_mergeStampsA;
vmk::Array<int32_t> g_mergeStampsB;
int32_t g_mergeGeneration = 0;
VertexPositionIndex g_otherVertices;
// The light at each vertex of the model being lit: a corner's light
// depends on its vertex alone, so it is worked out once per vertex rather
// than once per corner (a division each).
vmk::Array<int64_t> g_vertexLight;

void GrowStamps(vmk::Array<int32_t>& stamps, int32_t vertices)
{
    if (stamps.size() < uint64_t(vertices)) {
        // Zeros are older than every generation handed out.
        stamps.Resize(std::max<uint64_t>(uint64_t(vertices), MERGE_STAMPS), vmk::Array<int32_t>::KEEP_ELEMENTS |
                                                                                vmk::Array<int32_t>::ALLOW_REALLOCATION);
    }
}

// The next generation; at the end of the range every stamp is cleared so
// that the counter can start again without a stale stamp matching.
int32_t NextMergeGeneration()
{
    if (g_mergeGeneration == INT32_MAX) {
        g_mergeStampsA.Resize(g_mergeStampsA.size(), 0);
        g_mergeStampsB.Resize(g_mergeStampsB.size(), 0);
        g_mergeGeneration = 0;
    }
    return ++g_mergeGeneration;
}

void AddNormal(VertexNormal& to, const VertexNormal& from)
{
    to.m_x += from.m_x;
    to.m_y += from.m_y;
    to.m_z += from.m_z;
    to.m_c += from.m_c;
}

// Hides the faces of `model` whose three corners were all stamped by
// this merge.
void HideStampedFaces(ModelUnlit& model, const vmk::Array<int32_t>& stamps, int32_t generation)
{
    for (int32_t f = 0; f < model.m_faceCount; ++f) {
        if (stamps[model.m_faceA[f]] == generation && stamps[model.m_faceB[f]] == generation &&
            stamps[model.m_faceC[f]] == generation) {
            if (!model.m_faceRenderTypes) {
                model.m_faceRenderTypes =
                    vmk::make_shared<vmk::Array<int8_t>>(uint64_t(std::max(model.m_faceCount, 0)));
            }
            (*model.m_faceRenderTypes)[f] = 2;
        }
    }
}

// A 16-bit HSL colour with its lightness scaled by `l` (in 128ths),
// limited to 2..126.
inline int32_t ShadeColour(int32_t colour, int64_t l)
{
    const int64_t f = int64_t(colour & 0x7F) * l;
    const int32_t q = f < 256 ? 2 : f > 16255 ? 126 : int32_t(f >> 7);
    return (colour & 0xFF80) + q;
}

inline int32_t ClampLightness(int64_t l) { return int32_t(std::clamp<int64_t>(l, 2, 126)); }

inline int64_t DivideOrZero(int64_t n, int64_t d) { return d == 0 ? 0 : n / d; }

// The first `count` entries, copied as bytes.
ModelLit::IntArray CopyOfPrefix(const ModelUnlit::IntArray& from, int32_t count)
{
    ModelLit::IntArray copy;
    const uint64_t n = std::min<uint64_t>(uint64_t(std::max(count, 0)), from.size());
    if (n > 0) {
        copy.Resize(n, ModelLit::IntArray::UNINITIALISED);
        std::memcpy(copy.data(), from.data(), n * sizeof(int32_t));
    }
    return copy;
}

} // namespace

void ModelUnlit::ResetMergeStamps()
{
    g_mergeStampsA.Resize(MERGE_STAMPS, vmk::Array<int32_t>::ALLOW_REALLOCATION);
    g_mergeStampsB.Resize(MERGE_STAMPS, vmk::Array<int32_t>::ALLOW_REALLOCATION);
    g_mergeGeneration = 0;
}

void ModelUnlit::CalculateNormals()
{
    if (m_vertexNormals) {
        return;
    }
    m_vertexNormals = vmk::make_shared<vmk::Array<VertexNormal>>(uint64_t(std::max(m_vertexCount, 0)));
    VertexNormal* pNormals = m_vertexNormals->data();
    const int8_t* pTypes = m_faceRenderTypes ? m_faceRenderTypes->data() : nullptr;
    for (int32_t f = 0; f < m_faceCount; ++f) {
        const int32_t a = m_faceA[f];
        const int32_t b = m_faceB[f];
        const int32_t c = m_faceC[f];
        const int64_t d1x = int64_t(m_vertexX[b]) - m_vertexX[a];
        const int64_t d1y = int64_t(m_vertexY[b]) - m_vertexY[a];
        const int64_t d1z = int64_t(m_vertexZ[b]) - m_vertexZ[a];
        const int64_t d2x = int64_t(m_vertexX[c]) - m_vertexX[a];
        const int64_t d2y = int64_t(m_vertexY[c]) - m_vertexY[a];
        const int64_t d2z = int64_t(m_vertexZ[c]) - m_vertexZ[a];
        // Differences of capped coordinates stay within 2^21, so the
        // products fit 64 bits before they are shifted down.
        int64_t nx = d1y * d2z - d1z * d2y;
        int64_t ny = d1z * d2x - d1x * d2z;
        int64_t nz = d1x * d2y - d1y * d2x;
        while (nx > 8192 || ny > 8192 || nz > 8192 || nx < -8192 || ny < -8192 || nz < -8192) {
            nx >>= 1;
            ny >>= 1;
            nz >>= 1;
        }
        const int64_t length = std::max<int64_t>(int64_t(std::sqrt(double(nx * nx + ny * ny + nz * nz))), 1);
        nx = nx * 256 / length;
        ny = ny * 256 / length;
        nz = nz * 256 / length;
        const int8_t type = pTypes != nullptr ? pTypes[f] : 0;
        if (type == 0) {
            for (const int32_t corner : {a, b, c}) {
                VertexNormal& normal = pNormals[corner];
                normal.m_x += int32_t(nx);
                normal.m_y += int32_t(ny);
                normal.m_z += int32_t(nz);
                ++normal.m_c;
            }
        } else if (type == 1) {
            if (!m_faceNormals) {
                m_faceNormals = vmk::make_shared<vmk::Array<FaceNormal>>(uint64_t(m_faceCount));
            }
            (*m_faceNormals)[f] = FaceNormal{int32_t(nx), int32_t(ny), int32_t(nz)};
        }
    }
}

void ModelUnlit::MergeNormals(ModelUnlit& other, int32_t dx, int32_t dy, int32_t dz, bool hide)
{
    ModelUnlit& a = *this;
    ModelUnlit& b = other;
    a.ComputeBounds();
    b.ComputeBounds();
    a.CalculateNormals();
    b.CalculateNormals();
    GrowStamps(g_mergeStampsA, a.m_vertexCount);
    GrowStamps(g_mergeStampsB, b.m_vertexCount);
    const int32_t generation = NextMergeGeneration();
    int32_t shared = 0;
    const VertexNormal* pNormalsA = a.m_vertexNormals->data();
    const VertexNormal* pNormalsB = b.m_vertexNormals->data();
    // B's vertices by position; added from the last so that each chain
    // lists them in ascending order, as a scan of B would meet them.
    g_otherVertices.Reset(b.m_vertexCount, b.m_vertexX.data(), b.m_vertexY.data(), b.m_vertexZ.data());
    for (int32_t k = b.m_vertexCount - 1; k >= 0; --k) {
        if (pNormalsB[k].m_c != 0) {
            g_otherVertices.Add(k);
        }
    }
    for (int32_t j = 0; j < a.m_vertexCount; ++j) {
        if (pNormalsA[j].m_c == 0) {
            continue;
        }
        const int64_t x = int64_t(a.m_vertexX[j]) - dx;
        const int64_t y = int64_t(a.m_vertexY[j]) - dy;
        const int64_t z = int64_t(a.m_vertexZ[j]) - dz;
        if (y > b.m_maxY || x < b.m_minX || x > b.m_maxX || z < b.m_minZ || z > b.m_maxZ) {
            continue;
        }
        // Inside B's bounds, so the position fits 32 bits.
        const int32_t px = int32_t(x);
        const int32_t py = int32_t(y);
        const int32_t pz = int32_t(z);
        for (int32_t k = g_otherVertices.Find(px, py, pz); k != VertexPositionIndex::NONE;
             k = g_otherVertices.FindNext(k, px, py, pz)) {
            if (!a.m_mergedVertexNormals) {
                a.m_mergedVertexNormals =
                    vmk::make_shared<vmk::Array<VertexNormal>>(uint64_t(std::max(a.m_vertexCount, 0)));
            }
            if (!b.m_mergedVertexNormals) {
                b.m_mergedVertexNormals =
                    vmk::make_shared<vmk::Array<VertexNormal>>(uint64_t(std::max(b.m_vertexCount, 0)));
            }
            VertexNormal& mergedA = (*a.m_mergedVertexNormals)[j];
            VertexNormal& mergedB = (*b.m_mergedVertexNormals)[k];
            if (mergedA.m_c == 0) {
                mergedA = pNormalsA[j];
            }
            if (mergedB.m_c == 0) {
                mergedB = pNormalsB[k];
            }
            AddNormal(mergedA, pNormalsB[k]);
            AddNormal(mergedB, pNormalsA[j]);
            g_mergeStampsA[j] = generation;
            g_mergeStampsB[k] = generation;
            ++shared;
        }
    }
    if (shared >= 3 && hide) {
        HideStampedFaces(a, g_mergeStampsA, generation);
        HideStampedFaces(b, g_mergeStampsB, generation);
    }
}

vmk::shared_ptr<ModelLit> ModelUnlit::Light(int32_t ambient, int32_t contrast, int32_t lx, int32_t ly, int32_t lz)
{
    CalculateNormals();
    vmk::shared_ptr<ModelLit> lit = ModelLit::Create();
    ModelLit& l = *lit;
    const int32_t faces = std::max(m_faceCount, 0);
    l.m_faceColourA = ModelLit::IntArray(uint64_t(faces));
    l.m_faceColourB = ModelLit::IntArray(uint64_t(faces));
    l.m_faceColourC = ModelLit::IntArray(uint64_t(faces));

    if (m_textureMappingCount >= 1 && m_faceTextureCoords) {
        const uint8_t* coords = m_faceTextureCoords->data();
        const int32_t mappings = m_textureMappingCount;
        // Faces per mapping, then the new index of each mapping that a
        // face names and that spans vertices (kind 0).
        vmk::Array<int32_t> newIndices{uint64_t(mappings)};
        int32_t* newIndex = newIndices.data();
        for (int32_t f = 0; f < faces; ++f) {
            const uint8_t t = coords[f];
            if (t != FACE_OWN_CORNERS && t < mappings) {
                ++newIndex[t];
            }
        }
        int32_t survivors = 0;
        for (int32_t t = 0; t < mappings; ++t) {
            const uint8_t kind = uint64_t(t) < m_textureMappingTypes.size() ? m_textureMappingTypes[t] : 0;
            newIndex[t] = newIndex[t] >= 1 && kind == 0 ? survivors++ : -1;
        }
        l.m_textureMappingCount = survivors;
        l.m_textureMappingP = ModelLit::IntArray(uint64_t(survivors));
        l.m_textureMappingM = ModelLit::IntArray(uint64_t(survivors));
        l.m_textureMappingN = ModelLit::IntArray(uint64_t(survivors));
        for (int32_t t = 0; t < mappings; ++t) {
            if (newIndex[t] >= 0) {
                l.m_textureMappingP[newIndex[t]] = m_textureMappingP[t];
                l.m_textureMappingM[newIndex[t]] = m_textureMappingM[t];
                l.m_textureMappingN[newIndex[t]] = m_textureMappingN[t];
            }
        }
        l.m_faceTextureCoords = vmk::make_shared<ModelLit::ByteArray>(uint64_t(faces));
        uint8_t* litCoords = l.m_faceTextureCoords->data();
        int32_t lost = 0;
        for (int32_t f = 0; f < faces; ++f) {
            const uint8_t t = coords[f];
            const int32_t moved = t != FACE_OWN_CORNERS && t < mappings ? newIndex[t] : -1;
            // A byte cannot name a mapping past 254: such a face draws on
            // its own corners rather than on another mapping.
            if (moved >= FACE_OWN_CORNERS) {
                ++lost;
            }
            litCoords[f] = moved >= 0 && moved < FACE_OWN_CORNERS ? uint8_t(moved) : FACE_OWN_CORNERS;
        }
        if (lost > 0) {
            g_modelWarnings.Warn("lit model: %d faces past mapping 254 drawn on their own corners", lost);
        }
    }

    const int64_t lightX = lx;
    const int64_t lightY = ly;
    const int64_t lightZ = lz;
    const int64_t k =
        (int64_t(std::sqrt(double(lightX * lightX + lightY * lightY + lightZ * lightZ))) * contrast) >> 8;
    const int64_t flatDivisor = k + k / 2;
    const VertexNormal* pNormals = m_vertexNormals->data();
    const VertexNormal* pMerged = m_mergedVertexNormals ? m_mergedVertexNormals->data() : nullptr;
    const FaceNormal* pFaceNormals = m_faceNormals ? m_faceNormals->data() : nullptr;
    const int8_t* pTypes = m_faceRenderTypes ? m_faceRenderTypes->data() : nullptr;
    const uint8_t* pAlphas = m_faceAlphas ? m_faceAlphas->data() : nullptr;
    const int16_t* pTextures = m_faceTextures ? m_faceTextures->data() : nullptr;
    const uint16_t* pColours = m_faceColours ? m_faceColours->data() : nullptr;
    int32_t* pColourA = l.m_faceColourA.data();
    int32_t* pColourB = l.m_faceColourB.data();
    int32_t* pColourC = l.m_faceColourC.data();
    // ambient + dot(n) / (k x n.m_c), from the merged normal where the
    // shared lighting left one.
    const int32_t vertices = std::max(m_vertexCount, 0);
    if (g_vertexLight.size() < uint64_t(vertices)) {
        g_vertexLight.Resize(uint64_t(vertices), vmk::Array<int64_t>::ALLOW_REALLOCATION |
                                                     vmk::Array<int64_t>::UNINITIALISED);
    }
    int64_t* pVertexLight = g_vertexLight.data();
    for (int32_t v = 0; v < vertices; ++v) {
        const VertexNormal* pNormal = &pNormals[v];
        if (pMerged != nullptr && pMerged[v].m_c != 0) {
            pNormal = &pMerged[v];
        }
        const int64_t dot = lightX * pNormal->m_x + lightY * pNormal->m_y + lightZ * pNormal->m_z;
        pVertexLight[v] = ambient + DivideOrZero(dot, k * pNormal->m_c);
    }
    const auto cornerLight = [pVertexLight](int32_t vertex) { return pVertexLight[vertex]; };
    const int32_t* pFaceA = m_faceA.data();
    const int32_t* pFaceB = m_faceB.data();
    const int32_t* pFaceC = m_faceC.data();
    const auto flatLight = [&](int32_t face) {
        const FaceNormal normal = pFaceNormals != nullptr ? pFaceNormals[face] : FaceNormal{};
        const int64_t dot = lightX * normal.m_x + lightY * normal.m_y + lightZ * normal.m_z;
        return ambient + DivideOrZero(dot, flatDivisor);
    };
    for (int32_t f = 0; f < faces; ++f) {
        int32_t type = pTypes != nullptr ? pTypes[f] : 0;
        if (pAlphas != nullptr) {
            if (pAlphas[f] == 254) {
                type = 3;
            } else if (pAlphas[f] == 255) {
                type = 2;
            }
        }
        const bool textured = pTextures != nullptr && pTextures[f] != -1;
        const int32_t colour = pColours != nullptr ? pColours[f] : 0;
        if (type == 0) {
            const int64_t la = cornerLight(pFaceA[f]);
            const int64_t lb = cornerLight(pFaceB[f]);
            const int64_t lc = cornerLight(pFaceC[f]);
            if (textured) {
                pColourA[f] = ClampLightness(la);
                pColourB[f] = ClampLightness(lb);
                pColourC[f] = ClampLightness(lc);
            } else {
                pColourA[f] = ShadeColour(colour, la);
                pColourB[f] = ShadeColour(colour, lb);
                pColourC[f] = ShadeColour(colour, lc);
            }
        } else if (type == 1) {
            const int64_t lf = flatLight(f);
            pColourA[f] = textured ? ClampLightness(lf) : ShadeColour(colour, lf);
            pColourC[f] = -1;
        } else if (type == 3 && !textured) {
            pColourA[f] = 128;
            pColourC[f] = -1;
        } else {
            pColourC[f] = -2;
        }
    }

    // Rebuilt only when the labels changed: the groups are shared with the
    // lit models and never changed in place, so building them anew for
    // every lighting of one model (a quarter of its time) gives the same.
    RefreshLabelGroups();
    l.m_vertexCount = m_vertexCount;
    l.m_vertexX = CopyOfPrefix(m_vertexX, vertices);
    l.m_vertexY = CopyOfPrefix(m_vertexY, vertices);
    l.m_vertexZ = CopyOfPrefix(m_vertexZ, vertices);
    l.m_faceCount = m_faceCount;
    l.m_faceA = CopyOfPrefix(m_faceA, faces);
    l.m_faceB = CopyOfPrefix(m_faceB, faces);
    l.m_faceC = CopyOfPrefix(m_faceC, faces);
    l.m_facePriorities = m_facePriorities;
    l.m_faceAlphas = m_faceAlphas;
    l.m_faceTextures = m_faceTextures;
    l.m_priority = m_priority;
    l.m_vertexLabelGroups = m_vertexLabelGroups;
    l.m_faceLabelGroups = m_faceLabelGroups;
    l.m_vertexLabels = m_vertexLabels;
    l.m_faceLabels = m_faceLabels;
    l.m_skinBones = m_skinBones;
    l.m_skinWeights = m_skinWeights;
    return lit;
}

} // namespace zun::tidemark
