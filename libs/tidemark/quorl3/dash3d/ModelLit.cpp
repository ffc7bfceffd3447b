#include "libs/tidemark/quorl3/dash3d/ModelLit.h"

#include "libs/tidemark/quorl3/dash3d/ModelGeometry.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zun::tidemark {

namespace {

int64_t g_modelLitNextId = 0;

// One of the two models every animated model is copied into, with the
// length its own alpha arrays are made at (only grows) and that array,
// reused while no other model holds it.
struct AnimationScratch {
    vmk::shared_ptr<ModelLit> m_model;
    int64_t m_alphaLength = 0;
    vmk::shared_ptr<ModelLit::ByteArray> m_ownAlphas;
};

AnimationScratch& GetAnimationScratch(int32_t slot)
{
    static AnimationScratch s_scratch[2] = {{ModelLit::Create(), 0, {}}, {ModelLit::Create(), 0, {}}};
    return s_scratch[slot];
}

// Made at start-up, before anything animates.
[[maybe_unused]] const bool g_animationScratchMade = (GetAnimationScratch(0), true);

// Scratch arrays grow with room to spare and are never shrunk, so that
// copying models of similar sizes does not allocate.
template <class T>
void GrowScratch(vmk::Array<T>& array, int64_t count)
{
    if (int64_t(array.size()) < count) {
        array = vmk::Array<T>();
        array.Resize(uint64_t(count) + 100, vmk::Array<T>::UNINITIALISED);
    }
}

// The first `count` entries of `from` into `to` (which may be `from`).
template <class T>
void CopyPrefix(vmk::Array<T>& to, const vmk::Array<T>& from, int64_t count)
{
    const int64_t n = std::min<int64_t>(count, int64_t(from.size()));
    if (n > 0 && to.data() != from.data()) {
        std::memmove(to.data(), from.data(), uint64_t(n) * sizeof(T));
    }
}

// An own copy of the first `count` entries.
template <class T>
vmk::Array<T> CopyOf(const vmk::Array<T>& from, int64_t count)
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
vmk::shared_ptr<vmk::Array<T>> SharedCopyOf(const vmk::shared_ptr<vmk::Array<T>>& from)
{
    if (!from) {
        return {};
    }
    return vmk::make_shared<vmk::Array<T>>(*from);
}

} // namespace

vmk::shared_ptr<ModelLit> ModelLit::Create()
{
    vmk::shared_ptr<ModelLit> model = vmk::make_shared<ModelLit>();
    model->m_id = g_modelLitNextId++;
    model->m_weakSelf = model;
    return model;
}

const vmk::shared_ptr<ModelLit>& ModelLit::CopyForAnimation(int32_t flags) const
{
    CopyInto(0, flags);
    return GetAnimationScratch(0).m_model;
}

const vmk::shared_ptr<ModelLit>& ModelLit::CopyForAnimation2(int32_t flags) const
{
    CopyInto(1, flags);
    return GetAnimationScratch(1).m_model;
}

void ModelLit::CopyInto(int32_t slot, int32_t flags) const
{
    AnimationScratch& scratch = GetAnimationScratch(slot);
    ModelLit& target = *scratch.m_model;
    const int32_t vertices = std::max(m_vertexCount, 0);
    const int32_t faces = std::max(m_faceCount, 0);
    const int32_t mappings = std::max(m_textureMappingCount, 0);
    const bool shareAlphas = (flags & SHARE_ALPHAS) != 0;
    if (!shareAlphas && faces > scratch.m_alphaLength) {
        scratch.m_alphaLength = int64_t(faces) + 100;
    }

    if (int64_t(target.m_vertexX.size()) < vertices) {
        GrowScratch(target.m_vertexX, vertices);
        GrowScratch(target.m_vertexY, vertices);
        GrowScratch(target.m_vertexZ, vertices);
    }
    CopyPrefix(target.m_vertexX, m_vertexX, vertices);
    CopyPrefix(target.m_vertexY, m_vertexY, vertices);
    CopyPrefix(target.m_vertexZ, m_vertexZ, vertices);

    if (shareAlphas) {
        target.m_faceAlphas = m_faceAlphas;
    } else {
        // The scratch model's own array is written in place while nothing
        // but the scratch slot and the scratch model hold it.
        vmk::shared_ptr<ByteArray>& own = scratch.m_ownAlphas;
        const int32_t holders = target.m_faceAlphas.get() == own.get() ? 2 : 1;
        const bool reusable = own && own.use_count() == holders && int64_t(own->size()) == scratch.m_alphaLength;
        vmk::shared_ptr<ByteArray> fresh;
        if (!reusable) {
            fresh = vmk::make_shared<ByteArray>(uint64_t(scratch.m_alphaLength));
        }
        ByteArray& alphas = reusable ? *own : *fresh;
        const int64_t copied = m_faceAlphas ? std::min<int64_t>(faces, int64_t(m_faceAlphas->size())) : 0;
        if (copied > 0 && alphas.data() != m_faceAlphas->data()) {
            std::memmove(alphas.data(), m_faceAlphas->data(), uint64_t(copied));
        }
        if (faces > copied) {
            std::memset(alphas.data() + copied, 0, uint64_t(faces - copied));
        }
        if (!reusable) {
            own = std::move(fresh);
        }
        target.m_faceAlphas = own;
    }

    if (int64_t(target.m_faceA.size()) < faces) {
        for (IntArray* pArray : {&target.m_faceA, &target.m_faceB, &target.m_faceC, &target.m_faceColourA,
                                 &target.m_faceColourB, &target.m_faceColourC}) {
            GrowScratch(*pArray, faces);
        }
    }
    CopyPrefix(target.m_faceA, m_faceA, faces);
    CopyPrefix(target.m_faceB, m_faceB, faces);
    CopyPrefix(target.m_faceC, m_faceC, faces);
    CopyPrefix(target.m_faceColourA, m_faceColourA, faces);
    CopyPrefix(target.m_faceColourB, m_faceColourB, faces);
    CopyPrefix(target.m_faceColourC, m_faceColourC, faces);

    if (int64_t(target.m_textureMappingP.size()) < mappings) {
        GrowScratch(target.m_textureMappingP, mappings);
        GrowScratch(target.m_textureMappingM, mappings);
        GrowScratch(target.m_textureMappingN, mappings);
    }
    CopyPrefix(target.m_textureMappingP, m_textureMappingP, mappings);
    CopyPrefix(target.m_textureMappingM, m_textureMappingM, mappings);
    CopyPrefix(target.m_textureMappingN, m_textureMappingN, mappings);

    target.m_vertexCount = vertices;
    target.m_faceCount = faces;
    target.m_textureMappingCount = mappings;
    if (&target != this) {
        target.m_facePriorities = m_facePriorities;
        target.m_faceTextureCoords = m_faceTextureCoords;
        target.m_faceTextures = m_faceTextures;
        target.m_vertexLabelGroups = m_vertexLabelGroups;
        target.m_faceLabelGroups = m_faceLabelGroups;
        target.m_vertexLabels = m_vertexLabels;
        target.m_faceLabels = m_faceLabels;
        target.m_skinBones = m_skinBones;
        target.m_skinWeights = m_skinWeights;
    }
    target.m_priority = m_priority;
    target.m_padAabb = m_padAabb;
    target.m_pickFlag = m_pickFlag;
    target.m_id = g_modelLitNextId++;
    target.m_isAnimationCopy = true;
    target.m_tintEnabled = 0;
    target.InvalidateCaches();
}

void ModelLit::Rotate90()
{
    TurnVertices(m_vertexX, m_vertexZ, m_vertexCount, 1);
    InvalidateCaches();
}

void ModelLit::Rotate180()
{
    TurnVertices(m_vertexX, m_vertexZ, m_vertexCount, 2);
    InvalidateCaches();
}

void ModelLit::Rotate270()
{
    TurnVertices(m_vertexX, m_vertexZ, m_vertexCount, 3);
    InvalidateCaches();
}

void ModelLit::RotateX(int32_t angle)
{
    const int64_t sin = Trig::GetSinTable()[angle & Trig::MASK];
    const int64_t cos = Trig::GetCosTable()[angle & Trig::MASK];
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        m_vertexY[i] = StoreCoordinate((y * cos - z * sin) >> 16);
        m_vertexZ[i] = StoreCoordinate((y * sin + z * cos) >> 16);
    }
    InvalidateCaches();
}

void ModelLit::Translate(int32_t x, int32_t y, int32_t z)
{
    TranslateVertices(m_vertexX, m_vertexY, m_vertexZ, m_vertexCount, x, y, z);
    InvalidateCaches();
}

void ModelLit::Scale(int32_t x, int32_t y, int32_t z)
{
    ScaleVertices(m_vertexX, m_vertexY, m_vertexZ, m_vertexCount, x, y, z);
    InvalidateCaches();
}

void ModelLit::FitToGround(int32_t level, int32_t x, int32_t y, int32_t z, int32_t mode)
{
    if (level < 0 || level >= SCENE_LEVELS) {
        return;
    }
    CalculateBounds();
    const int64_t r = m_xzRadius;
    if (x - r < 0 || z - r < 0 || x + r >= GROUND_AREA_UNITS || z + r >= GROUND_AREA_UNITS) {
        return;
    }
    const int32_t* pHeights = GetSceneScratch().m_tileHeights.data() + level * SCENE_CORNERS * SCENE_CORNERS;
    const auto height = [pHeights](int64_t cornerX, int64_t cornerZ) {
        return pHeights[cornerX * SCENE_CORNERS + cornerZ];
    };
    const int64_t west = (x - r) >> 7;
    const int64_t east = (x + r + 127) >> 7;
    const int64_t south = (z - r) >> 7;
    const int64_t north = (z + r + 127) >> 7;
    if (height(west, south) == y && height(east, south) == y && height(west, north) == y &&
        height(east, north) == y) {
        return;
    }
    // Every vertex lies within the radius, so its corners are in the area.
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t g = GroundHeightAt(pHeights, x + m_vertexX[i], z + m_vertexZ[i]);
        m_vertexY[i] = FittedY(m_vertexY[i], g, y, mode, m_height);
    }
    InvalidateCaches();
}

vmk::shared_ptr<ModelLit> ModelLit::CopyFittedToGround(int32_t level, int32_t x, int32_t y, int32_t z,
                                                       int32_t mode) const
{
    vmk::shared_ptr<ModelLit> copy = Create();
    ModelLit& c = *copy;
    c.m_vertexCount = m_vertexCount;
    c.m_faceCount = m_faceCount;
    c.m_textureMappingCount = m_textureMappingCount;
    c.m_vertexX = CopyOf(m_vertexX, m_vertexCount);
    c.m_vertexY = CopyOf(m_vertexY, m_vertexCount);
    c.m_vertexZ = CopyOf(m_vertexZ, m_vertexCount);
    c.m_faceA = CopyOf(m_faceA, m_faceCount);
    c.m_faceB = CopyOf(m_faceB, m_faceCount);
    c.m_faceC = CopyOf(m_faceC, m_faceCount);
    c.m_faceColourA = CopyOf(m_faceColourA, m_faceCount);
    c.m_faceColourB = CopyOf(m_faceColourB, m_faceCount);
    c.m_faceColourC = CopyOf(m_faceColourC, m_faceCount);
    c.m_facePriorities = SharedCopyOf(m_facePriorities);
    c.m_faceAlphas = SharedCopyOf(m_faceAlphas);
    c.m_faceTextureCoords = SharedCopyOf(m_faceTextureCoords);
    c.m_faceTextures = SharedCopyOf(m_faceTextures);
    c.m_priority = m_priority;
    c.m_textureMappingP = CopyOf(m_textureMappingP, m_textureMappingCount);
    c.m_textureMappingM = CopyOf(m_textureMappingM, m_textureMappingCount);
    c.m_textureMappingN = CopyOf(m_textureMappingN, m_textureMappingCount);
    c.m_vertexLabelGroups = m_vertexLabelGroups;
    c.m_faceLabelGroups = m_faceLabelGroups;
    c.m_vertexLabels = m_vertexLabels;
    c.m_faceLabels = m_faceLabels;
    c.m_padAabb = m_padAabb;
    c.m_pickFlag = m_pickFlag;
    c.FitToGround(level, x, y, z, mode);
    return copy;
}

void ModelLit::ConstructMerged(std::span<const vmk::shared_ptr<ModelLit>> models)
{
    m_height = 1000;
    m_id = g_modelLitNextId++;
    InvalidateCaches();
    m_boundsState = 0;
    m_aabbHalfX = m_aabbHalfY = m_aabbHalfZ = -1;
    m_priority = 255;
    m_padAabb = false;
    int64_t vertexSum = 0;
    int64_t faceSum = 0;
    int64_t mappingSum = 0;
    bool perFacePriorities = false;
    bool alphas = false;
    bool textures = false;
    bool textureCoords = false;
    int32_t runningPriority = 255;
    for (const vmk::shared_ptr<ModelLit>& pModel : models) {
        if (!pModel) {
            continue;
        }
        const ModelLit& m = *pModel;
        vertexSum += std::max(m.m_vertexCount, 0);
        faceSum += std::max(m.m_faceCount, 0);
        mappingSum += std::max(m.m_textureMappingCount, 0);
        if (m.m_facePriorities) {
            perFacePriorities = true;
        } else {
            if (runningPriority == 255) {
                runningPriority = m.m_priority;
                m_priority = m.m_priority;
            }
            if (runningPriority != m.m_priority) {
                perFacePriorities = true;
            }
        }
        alphas |= bool(m.m_faceAlphas);
        textures |= bool(m.m_faceTextures);
        textureCoords |= bool(m.m_faceTextureCoords);
    }
    m_vertexX.Resize(uint64_t(vertexSum), 0);
    m_vertexY.Resize(uint64_t(vertexSum), 0);
    m_vertexZ.Resize(uint64_t(vertexSum), 0);
    for (IntArray* pArray : {&m_faceA, &m_faceB, &m_faceC, &m_faceColourA, &m_faceColourB, &m_faceColourC}) {
        pArray->Resize(uint64_t(faceSum), 0);
    }
    m_facePriorities = perFacePriorities ? vmk::make_shared<ByteArray>(uint64_t(faceSum)) : nullptr;
    m_faceAlphas = alphas ? vmk::make_shared<ByteArray>(uint64_t(faceSum)) : nullptr;
    m_faceTextures = textures ? vmk::make_shared<vmk::Array<int16_t>>(uint64_t(faceSum)) : nullptr;
    m_faceTextureCoords = textureCoords ? vmk::make_shared<ByteArray>(uint64_t(faceSum)) : nullptr;
    if (mappingSum > 0) {
        m_textureMappingP.Resize(uint64_t(mappingSum), 0);
        m_textureMappingM.Resize(uint64_t(mappingSum), 0);
        m_textureMappingN.Resize(uint64_t(mappingSum), 0);
    }
    m_vertexLabelGroups = nullptr;
    m_faceLabelGroups = nullptr;
    m_vertexLabels = nullptr;
    m_faceLabels = nullptr;
    m_skinBones = nullptr;
    m_skinWeights = nullptr;

    int32_t vOff = 0;
    int32_t fOff = 0;
    int32_t mOff = 0;
    int32_t lostCoords = 0;
    for (const vmk::shared_ptr<ModelLit>& pModel : models) {
        if (!pModel) {
            continue;
        }
        const ModelLit& m = *pModel;
        for (int32_t f = 0; f < m.m_faceCount; ++f) {
            const int32_t to = fOff + f;
            m_faceA[to] = m.m_faceA[f] + vOff;
            m_faceB[to] = m.m_faceB[f] + vOff;
            m_faceC[to] = m.m_faceC[f] + vOff;
            m_faceColourA[to] = m.m_faceColourA[f];
            m_faceColourB[to] = m.m_faceColourB[f];
            m_faceColourC[to] = m.m_faceColourC[f];
            if (perFacePriorities) {
                (*m_facePriorities)[to] = m.m_facePriorities ? (*m.m_facePriorities)[f] : m.m_priority;
            }
            if (alphas && m.m_faceAlphas) {
                (*m_faceAlphas)[to] = (*m.m_faceAlphas)[f];
            }
            if (textures) {
                (*m_faceTextures)[to] = m.m_faceTextures ? (*m.m_faceTextures)[f] : int16_t(-1);
            }
            if (textureCoords) {
                (*m_faceTextureCoords)[to] =
                    m.m_faceTextureCoords ? MergedTextureCoord((*m.m_faceTextureCoords)[f], mOff, &lostCoords)
                                          : FACE_OWN_CORNERS;
            }
        }
        for (int32_t t = 0; t < m.m_textureMappingCount; ++t) {
            m_textureMappingP[mOff + t] = m.m_textureMappingP[t] + vOff;
            m_textureMappingM[mOff + t] = m.m_textureMappingM[t] + vOff;
            m_textureMappingN[mOff + t] = m.m_textureMappingN[t] + vOff;
        }
        for (int32_t v = 0; v < m.m_vertexCount; ++v) {
            m_vertexX[vOff + v] = m.m_vertexX[v];
            m_vertexY[vOff + v] = m.m_vertexY[v];
            m_vertexZ[vOff + v] = m.m_vertexZ[v];
        }
        vOff += std::max(m.m_vertexCount, 0);
        fOff += std::max(m.m_faceCount, 0);
        mOff += std::max(m.m_textureMappingCount, 0);
    }
    m_vertexCount = vOff;
    m_faceCount = fOff;
    m_textureMappingCount = mOff;
    if (lostCoords > 0) {
        g_modelWarnings.Warn("merged lit model: %d faces past mapping 254 drawn on their own corners", lostCoords);
    }
}

void ModelLit::InvalidateCaches()
{
    m_boundsState = 0;
    m_aabbHalfX = -1;
    m_changed = true;
}

void ModelLit::CalculateBounds()
{
    if (m_boundsState == 1) {
        return;
    }
    m_height = 0;
    m_boundsState = 1;
    m_bottomY = 0;
    m_xzRadius = 0;
    int64_t r2 = 0;
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t x = m_vertexX[i];
        const int32_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        m_height = std::max(m_height, -y);
        m_bottomY = std::max(m_bottomY, y);
        r2 = std::max(r2, x * x + z * z);
    }
    m_xzRadius = int32_t(std::sqrt(double(r2)) + 0.99);
    const double xz = m_xzRadius;
    m_radius = int32_t(std::sqrt(xz * xz + double(m_height) * m_height) + 0.99);
    m_diameter = m_radius + int32_t(std::sqrt(xz * xz + double(m_bottomY) * m_bottomY) + 0.99) + 1;
}

void ModelLit::CalculateBoundingRadius()
{
    if (m_boundsState == 2) {
        return;
    }
    m_boundsState = 2;
    int64_t d2 = 0;
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t x = m_vertexX[i];
        const int64_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        d2 = std::max(d2, x * x + y * y + z * z);
    }
    m_radius = int32_t(std::sqrt(double(d2)) + 0.99);
    m_xzRadius = m_radius;
    m_diameter = 2 * m_radius + 1;
}

void ModelLit::CalculateAABB(int32_t angle)
{
    if (m_aabbHalfX != -1) {
        return;
    }
    // Angles come from content: a turn wraps.
    const int64_t sin = Trig::GetSinTable()[angle & Trig::MASK];
    const int64_t cos = Trig::GetCosTable()[angle & Trig::MASK];
    int64_t minX = 0;
    int64_t maxX = 0;
    int64_t minY = 0;
    int64_t maxY = 0;
    int64_t minZ = 0;
    int64_t maxZ = 0;
    for (int32_t i = 0; i < m_vertexCount; ++i) {
        const int64_t x = m_vertexX[i];
        const int64_t y = m_vertexY[i];
        const int64_t z = m_vertexZ[i];
        const int64_t turnedX = (x * cos + z * sin) >> 16;
        const int64_t turnedZ = (z * cos - x * sin) >> 16;
        minX = std::min(minX, turnedX);
        maxX = std::max(maxX, turnedX);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minZ = std::min(minZ, turnedZ);
        maxZ = std::max(maxZ, turnedZ);
    }
    m_aabbCentreX = int32_t((minX + maxX) / 2);
    m_aabbCentreY = int32_t((minY + maxY) / 2);
    m_aabbCentreZ = int32_t((minZ + maxZ) / 2);
    m_aabbHalfX = int32_t((maxX - minX + 1) / 2);
    m_aabbHalfY = int32_t((maxY - minY + 1) / 2);
    m_aabbHalfZ = int32_t((maxZ - minZ + 1) / 2);
    if (maxX - minX < 63) {
        m_aabbHalfX = 32;
    }
    if (maxZ - minZ < 63) {
        m_aabbHalfZ = 32;
    }
    if (m_padAabb) {
        m_aabbHalfX += 8;
        m_aabbHalfZ += 8;
    }
}

} // namespace zun::tidemark
