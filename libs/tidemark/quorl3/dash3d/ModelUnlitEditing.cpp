// Merging, copying, ground fitting and the in-place transforms of the unlit
// model.

#include "libs/tidemark/quorl3/dash3d/ModelGeometry.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/dash3d/VertexPositionIndex.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zun::tidemark {

namespace {

// The merged vertices by position, for the merge in progress.
VertexPositionIndex g_mergedVertices;

template <class T>
vmk::Array<T> PrefixCopy(const vmk::Array<T>& from, int64_t count)
{
    vmk::Array<T> copy;
    const int64_t n = std::min<int64_t>(count, int64_t(from.size()));
    if (n > 0) {
        copy.Resize(uint64_t(n), vmk::Array<T>::UNINITIALISED);
        std::memcpy(copy.data(), from.data(), uint64_t(n) * sizeof(T));
    }
    return copy;
}

template <class T>
vmk::shared_ptr<vmk::Array<T>> OwnCopy(const vmk::shared_ptr<vmk::Array<T>>& from)
{
    return from ? vmk::make_shared<vmk::Array<T>>(*from) : vmk::shared_ptr<vmk::Array<T>>();
}

template <class T>
vmk::shared_ptr<vmk::Array<T>> ZeroedFaceArray(int64_t count)
{
    return vmk::make_shared<vmk::Array<T>>(uint64_t(std::max<int64_t>(count, 0)));
}

// What every copy takes over as it is.
void CopyCommonFields(ModelUnlit& to, const ModelUnlit& from)
{
    to.m_vertexCount = from.m_vertexCount;
    to.m_faceCount = from.m_faceCount;
    to.m_textureMappingCount = from.m_textureMappingCount;
    to.m_vertexX = PrefixCopy(from.m_vertexX, from.m_vertexCount);
    to.m_vertexY = PrefixCopy(from.m_vertexY, from.m_vertexCount);
    to.m_vertexZ = PrefixCopy(from.m_vertexZ, from.m_vertexCount);
    to.m_faceA = from.m_faceA;
    to.m_faceB = from.m_faceB;
    to.m_faceC = from.m_faceC;
    to.m_facePriorities = from.m_facePriorities;
    to.m_faceTextureCoords = from.m_faceTextureCoords;
    to.m_priority = from.m_priority;
    to.m_ambient = from.m_ambient;
    to.m_contrast = from.m_contrast;
    to.m_textureMappingTypes = from.m_textureMappingTypes;
    to.m_textureMappingP = from.m_textureMappingP;
    to.m_textureMappingM = from.m_textureMappingM;
    to.m_textureMappingN = from.m_textureMappingN;
    to.m_vertexLabels = from.m_vertexLabels;
    to.m_faceLabels = from.m_faceLabels;
    to.m_vertexLabelGroups = from.m_vertexLabelGroups;
    to.m_faceLabelGroups = from.m_faceLabelGroups;
    to.m_height = 1000;
    to.m_boundsValid = false;
}

} // namespace

void ModelUnlit::ReleaseNormals()
{
    m_vertexNormals.reset();
    m_mergedVertexNormals.reset();
    m_faceNormals.reset();
    m_boundsValid = false;
}

void ModelUnlit::ConstructMerged(std::span<const vmk::shared_ptr<ModelUnlit>> models)
{
    m_height = 1000;
    m_vertexCount = 0;
    m_faceCount = 0;
    m_textureMappingCount = 0;
    m_priority = 255;
    int64_t vertexSum = 0;
    int64_t faceSum = 0;
    int64_t mappingSum = 0;
    bool renderTypes = false;
    bool alphas = false;
    bool faceLabels = false;
    bool textures = false;
    bool textureCoords = false;
    bool skins = false;
    bool perFacePriorities = false;
    bool prioritySet = false;
    for (const vmk::shared_ptr<ModelUnlit>& pModel : models) {
        if (!pModel) {
            continue;
        }
        const ModelUnlit& m = *pModel;
        vertexSum += std::max(m.m_vertexCount, 0);
        faceSum += std::max(m.m_faceCount, 0);
        mappingSum += std::max(m.m_textureMappingCount, 0);
        renderTypes |= bool(m.m_faceRenderTypes);
        alphas |= bool(m.m_faceAlphas);
        faceLabels |= bool(m.m_faceLabels);
        textures |= bool(m.m_faceTextures);
        textureCoords |= bool(m.m_faceTextureCoords);
        skins |= bool(m.m_skinBones) && bool(m.m_skinWeights);
        if (m.m_facePriorities) {
            perFacePriorities = true;
        } else if (!prioritySet) {
            prioritySet = true;
            m_priority = m.m_priority;
        } else if (m.m_priority != m_priority) {
            perFacePriorities = true;
        }
    }
    m_vertexX = IntArray(uint64_t(vertexSum));
    m_vertexY = IntArray(uint64_t(vertexSum));
    m_vertexZ = IntArray(uint64_t(vertexSum));
    m_vertexLabels = vmk::make_shared<IntArray>(uint64_t(vertexSum));
    if (skins) {
        m_skinBones = vmk::make_shared<IntArrayList>(uint64_t(vertexSum));
        m_skinWeights = vmk::make_shared<IntArrayList>(uint64_t(vertexSum));
    }
    m_faceA = IntArray(uint64_t(faceSum));
    m_faceB = IntArray(uint64_t(faceSum));
    m_faceC = IntArray(uint64_t(faceSum));
    m_faceColours = ZeroedFaceArray<uint16_t>(faceSum);
    m_faceRenderTypes = renderTypes ? ZeroedFaceArray<int8_t>(faceSum) : nullptr;
    m_facePriorities = perFacePriorities ? ZeroedFaceArray<uint8_t>(faceSum) : nullptr;
    m_faceAlphas = alphas ? ZeroedFaceArray<uint8_t>(faceSum) : nullptr;
    m_faceLabels = faceLabels ? ZeroedFaceArray<int32_t>(faceSum) : nullptr;
    m_faceTextures = textures ? ZeroedFaceArray<int16_t>(faceSum) : nullptr;
    m_faceTextureCoords = textureCoords ? ZeroedFaceArray<uint8_t>(faceSum) : nullptr;
    m_textureMappingTypes = ByteArray(uint64_t(mappingSum));
    m_textureMappingP = vmk::Array<uint16_t>(uint64_t(mappingSum));
    m_textureMappingM = vmk::Array<uint16_t>(uint64_t(mappingSum));
    m_textureMappingN = vmk::Array<uint16_t>(uint64_t(mappingSum));
    g_mergedVertices.Reset(int32_t(vertexSum), m_vertexX.data(), m_vertexY.data(), m_vertexZ.data());

    int32_t lostCoords = 0;
    for (const vmk::shared_ptr<ModelUnlit>& pModel : models) {
        if (!pModel) {
            continue;
        }
        const ModelUnlit& m = *pModel;
        for (int32_t f = 0; f < m.m_faceCount; ++f) {
            const int32_t to = m_faceCount;
            if (m_faceRenderTypes) {
                (*m_faceRenderTypes)[to] = m.m_faceRenderTypes ? (*m.m_faceRenderTypes)[f] : int8_t(0);
            }
            if (m_facePriorities) {
                (*m_facePriorities)[to] = m.m_facePriorities ? (*m.m_facePriorities)[f] : m.m_priority;
            }
            if (m_faceAlphas) {
                (*m_faceAlphas)[to] = m.m_faceAlphas ? (*m.m_faceAlphas)[f] : uint8_t(0);
            }
            if (m_faceLabels) {
                (*m_faceLabels)[to] = m.m_faceLabels ? (*m.m_faceLabels)[f] : 0;
            }
            if (m_faceTextures) {
                (*m_faceTextures)[to] = m.m_faceTextures ? (*m.m_faceTextures)[f] : int16_t(-1);
            }
            if (m_faceTextureCoords) {
                (*m_faceTextureCoords)[to] =
                    m.m_faceTextureCoords
                        ? MergedTextureCoord((*m.m_faceTextureCoords)[f], m_textureMappingCount, &lostCoords)
                        : FACE_OWN_CORNERS;
            }
            (*m_faceColours)[to] = m.m_faceColours ? (*m.m_faceColours)[f] : uint16_t(0);
            m_faceA[to] = AddMergedVertex(m, m.m_faceA[f]);
            m_faceB[to] = AddMergedVertex(m, m.m_faceB[f]);
            m_faceC[to] = AddMergedVertex(m, m.m_faceC[f]);
            ++m_faceCount;
        }
        for (int32_t t = 0; t < m.m_textureMappingCount; ++t) {
            const int32_t to = m_textureMappingCount;
            const uint8_t kind = uint64_t(t) < m.m_textureMappingTypes.size() ? m.m_textureMappingTypes[t] : 0;
            m_textureMappingTypes[to] = kind;
            if (kind == 0) {
                m_textureMappingP[to] = uint16_t(AddMergedVertex(m, m.m_textureMappingP[t]));
                m_textureMappingM[to] = uint16_t(AddMergedVertex(m, m.m_textureMappingM[t]));
                m_textureMappingN[to] = uint16_t(AddMergedVertex(m, m.m_textureMappingN[t]));
            }
            ++m_textureMappingCount;
        }
    }
    if (lostCoords > 0) {
        g_modelWarnings.Warn("merged model: %d faces past mapping 254 drawn on their own corners", lostCoords);
    }
}

int32_t ModelUnlit::AddMergedVertex(const ModelUnlit& source, int32_t vertex)
{
    const int32_t x = source.m_vertexX[vertex];
    const int32_t y = source.m_vertexY[vertex];
    const int32_t z = source.m_vertexZ[vertex];
    // Positions are unique among the merged vertices, so the one found is
    // the first with that position, as a scan from 0 would find.
    const int32_t found = g_mergedVertices.Find(x, y, z);
    if (found != VertexPositionIndex::NONE) {
        return found;
    }
    const int32_t added = m_vertexCount++;
    m_vertexX[added] = x;
    m_vertexY[added] = y;
    m_vertexZ[added] = z;
    g_mergedVertices.Add(added);
    if (source.m_vertexLabels) {
        (*m_vertexLabels)[added] = (*source.m_vertexLabels)[vertex];
    }
    if (m_skinBones && source.m_skinBones && source.m_skinWeights) {
        (*m_skinBones)[added] = (*source.m_skinBones)[vertex];
        (*m_skinWeights)[added] = (*source.m_skinWeights)[vertex];
    }
    return added;
}

void ModelUnlit::ConstructCopy(const ModelUnlit& source, bool shareVertices, bool shareColours, bool shareTextures,
                               bool shareAlphas)
{
    CopyCommonFields(*this, source);
    if (shareVertices) {
        m_vertexX = source.m_vertexX;
        m_vertexY = source.m_vertexY;
        m_vertexZ = source.m_vertexZ;
    }
    m_faceRenderTypes = source.m_faceRenderTypes;
    m_faceColours = shareColours ? source.m_faceColours : OwnCopy(source.m_faceColours);
    m_faceTextures = shareTextures || !source.m_faceTextures ? source.m_faceTextures : OwnCopy(source.m_faceTextures);
    if (shareAlphas) {
        m_faceAlphas = source.m_faceAlphas;
    } else {
        m_faceAlphas = source.m_faceAlphas ? OwnCopy(source.m_faceAlphas) : ZeroedFaceArray<uint8_t>(m_faceCount);
    }
    m_vertexNormals = source.m_vertexNormals;
    m_faceNormals = source.m_faceNormals;
    m_mergedVertexNormals = source.m_mergedVertexNormals;
    m_skinBones = source.m_skinBones;
    m_skinWeights = source.m_skinWeights;
}

vmk::shared_ptr<ModelUnlit> ModelUnlit::CopyForSharedLighting() const
{
    auto copy = vmk::make_shared<ModelUnlit>();
    CopyCommonFields(*copy, *this);
    if (m_faceRenderTypes) {
        copy->m_faceRenderTypes = vmk::make_shared<vmk::Array<int8_t>>(PrefixCopy(*m_faceRenderTypes, m_faceCount));
    }
    copy->m_faceColours = m_faceColours;
    copy->m_faceTextures = m_faceTextures;
    copy->m_faceAlphas = m_faceAlphas;
    copy->m_vertexNormals = m_vertexNormals;
    copy->m_faceNormals = m_faceNormals;
    return copy;
}

vmk::shared_ptr<ModelUnlit> ModelUnlit::CopyFittedToGround(int32_t level, int32_t x, int32_t y, int32_t z,
                                                           int32_t mode) const
{
    auto copy = vmk::make_shared<ModelUnlit>();
    CopyCommonFields(*copy, *this);
    copy->m_faceRenderTypes = m_faceRenderTypes;
    copy->m_faceColours = m_faceColours;
    copy->m_faceTextures = m_faceTextures;
    copy->m_faceAlphas = m_faceAlphas;
    copy->FitToGround(level, x, y, z, mode);
    return copy;
}

void ModelUnlit::FitToGround(int32_t level, int32_t x, int32_t y, int32_t z, int32_t mode)
{
    // A model without vertices has no extent to stand on (its bounds are
    // the empty sentinels).
    if (level < 0 || level >= SCENE_LEVELS || m_vertexCount <= 0) {
        return;
    }
    ComputeBounds();
    constexpr int64_t LAST = GROUND_AREA_UNITS - 1;
    const int64_t west = int64_t(x) + m_minX;
    const int64_t east = int64_t(x) + m_maxX;
    const int64_t south = int64_t(z) + m_minZ;
    const int64_t north = int64_t(z) + m_maxZ;
    if (west < 0 || east > LAST || south < 0 || north > LAST) {
        return;
    }
    const int32_t* pHeights = GetSceneScratch().m_tileHeights.data() + level * SCENE_CORNERS * SCENE_CORNERS;
    const auto height = [pHeights](int64_t cornerX, int64_t cornerZ) {
        return pHeights[cornerX * SCENE_CORNERS + cornerZ];
    };
    const int64_t x0 = west / 128;
    const int64_t x1 = (east + 127) / 128;
    const int64_t z0 = south / 128;
    const int64_t z1 = (north + 127) / 128;
    if (height(x0, z0) == y && height(x1, z0) == y && height(x0, z1) == y && height(x1, z1) == y) {
        return;
    }
    for (int32_t v = 0; v < m_vertexCount; ++v) {
        const int64_t g = GroundHeightAt(pHeights, x + m_vertexX[v], z + m_vertexZ[v]);
        m_vertexY[v] = FittedY(m_vertexY[v], g, y, mode, m_height);
    }
    ReleaseNormals();
}

void ModelUnlit::Rotate90()
{
    TurnVertices(m_vertexX, m_vertexZ, m_vertexCount, 1);
    ReleaseNormals();
}

void ModelUnlit::Rotate180()
{
    TurnVertices(m_vertexX, m_vertexZ, m_vertexCount, 2);
    ReleaseNormals();
}

void ModelUnlit::Rotate270()
{
    TurnVertices(m_vertexX, m_vertexZ, m_vertexCount, 3);
    ReleaseNormals();
}

void ModelUnlit::RotateY(int32_t angle)
{
    const int64_t s = Trig::GetSinTable()[angle & Trig::MASK];
    const int64_t c = Trig::GetCosTable()[angle & Trig::MASK];
    for (int32_t v = 0; v < m_vertexCount; ++v) {
        const int64_t x = m_vertexX[v];
        const int64_t z = m_vertexZ[v];
        m_vertexX[v] = StoreCoordinate((s * z + c * x) >> 16);
        m_vertexZ[v] = StoreCoordinate((c * z - s * x) >> 16);
    }
    ReleaseNormals();
}

void ModelUnlit::Mirror()
{
    for (int32_t v = 0; v < m_vertexCount; ++v) {
        m_vertexZ[v] = -m_vertexZ[v];
    }
    for (int32_t f = 0; f < m_faceCount; ++f) {
        std::swap(m_faceA[f], m_faceC[f]);
    }
    ReleaseNormals();
}

void ModelUnlit::Translate(int32_t dx, int32_t dy, int32_t dz)
{
    TranslateVertices(m_vertexX, m_vertexY, m_vertexZ, m_vertexCount, dx, dy, dz);
    ReleaseNormals();
}

void ModelUnlit::Scale(int32_t sx, int32_t sy, int32_t sz)
{
    ScaleVertices(m_vertexX, m_vertexY, m_vertexZ, m_vertexCount, sx, sy, sz);
    ReleaseNormals();
}

void ModelUnlit::Recolour(uint16_t from, uint16_t to)
{
    if (!m_faceColours) {
        return;
    }
    uint16_t* pColours = m_faceColours->data();
    const int32_t faces = int32_t(std::min<uint64_t>(uint64_t(std::max(m_faceCount, 0)), m_faceColours->size()));
    for (int32_t f = 0; f < faces; ++f) {
        if (pColours[f] == from) {
            pColours[f] = to;
        }
    }
}

void ModelUnlit::Retexture(int16_t from, int16_t to)
{
    if (!m_faceTextures) {
        return;
    }
    int16_t* pTextures = m_faceTextures->data();
    const int32_t faces = int32_t(std::min<uint64_t>(uint64_t(std::max(m_faceCount, 0)), m_faceTextures->size()));
    for (int32_t f = 0; f < faces; ++f) {
        if (pTextures[f] == from) {
            pTextures[f] = to;
        }
    }
}

} // namespace zun::tidemark
