// The location types' models: the base models by shape, their copies turned,
// recoloured, scaled and moved for a rotation, the lit and scene models and
// the animated model, with their three caches.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/vmk/LRUHashCache.h"
#include "libs/vmk/SmallContainers.h"

namespace zun::tidemark {

namespace {

// Lighting of every lit loc model.
constexpr int32_t LOC_AMBIENT_BASE = 64;
constexpr int32_t LOC_CONTRAST_BASE = 768;
constexpr int32_t LOC_CONTRAST_FACTOR = 5;
constexpr int32_t LOC_LIGHT_X = -50;
constexpr int32_t LOC_LIGHT_Y = -10;
constexpr int32_t LOC_LIGHT_Z = -50;
// Shape 4's diagonal form: an eighth of a turn, then this offset.
constexpr int32_t DIAGONAL_ANGLE = 256;
constexpr int32_t DIAGONAL_OFFSET = 45;

struct LocModelCaches {
    vmk::LRUHashCache<ModelUnlit> raw{LocType::RAW_MODEL_CACHE_SIZE};
    vmk::LRUHashCache<ModelSource> scene{LocType::MODEL_CACHE_SIZE};
    vmk::LRUHashCache<ModelLit> lit{LocType::MODEL_CACHE_SIZE};
};

LocModelCaches& LocCaches()
{
    static LocModelCaches s_caches;
    return s_caches;
}

Xr4* LocModels()
{
    return LocType::GetModelArchive().get();
}

// The base model through the raw cache, mirrored when asked; null with
// `pending` while its file has not arrived, null alone when it never will.
vmk::shared_ptr<ModelUnlit> RawModel(int32_t modelId, bool mirrored, bool& pending)
{
    pending = false;
    LocModelCaches& caches = LocCaches();
    const uint64_t key = uint64_t(uint32_t(modelId)) + (mirrored ? uint64_t(LocType::MIRRORED_KEY) : 0);
    if (const vmk::shared_ptr<ModelUnlit>* pCached = caches.raw.Find(key)) {
        return *pCached;
    }
    vmk::shared_ptr<ModelUnlit> model = ConfigModelFiles::Load(LocModels(), modelId, pending);
    if (model == nullptr) {
        return nullptr;
    }
    if (mirrored) {
        model->Mirror();
    }
    caches.raw.Put(key, model, 1);
    return model;
}

} // namespace

void LocType::ClearRawModelCache()
{
    LocCaches().raw.Clear();
}

void LocType::ClearModelCaches()
{
    LocModelCaches& caches = LocCaches();
    caches.raw.Clear();
    caches.scene.Clear();
    caches.lit.Clear();
}

bool LocType::IsShapeModelReady(int32_t shape) const
{
    Xr4* pArchive = LocModels();
    if (!shapes.empty()) {
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (shapes[i] == shape) {
                return i >= models.size() || ConfigModelFiles::IsSettled(pArchive, models[i]);
            }
        }
        return true;
    }
    if (shape != SHAPE_CENTREPIECE_STRAIGHT || models.empty()) {
        return true;
    }
    // Every model is asked for, so that all missing groups are requested
    // at once.
    bool ready = true;
    for (int32_t modelId : models) {
        ready = ConfigModelFiles::IsSettled(pArchive, modelId) && ready;
    }
    return ready;
}

bool LocType::AreModelsReady() const
{
    Xr4* pArchive = LocModels();
    bool ready = true;
    for (int32_t modelId : models) {
        ready = ConfigModelFiles::IsSettled(pArchive, modelId) && ready;
    }
    return ready;
}

vmk::shared_ptr<ModelUnlit> LocType::BuildModel(int32_t shape, int32_t rotation) const
{
    const bool mirrorForRotation = rotation > 3;
    vmk::shared_ptr<ModelUnlit> base;
    bool pending = false;
    if (!shapes.empty()) {
        size_t index = shapes.size();
        for (size_t i = 0; i < shapes.size(); ++i) {
            if (shapes[i] == shape) {
                index = i;
                break;
            }
        }
        if (index >= shapes.size() || index >= models.size()) {
            return nullptr;
        }
        base = RawModel(models[index], mirror != mirrorForRotation, pending);
    } else {
        if (shape != SHAPE_CENTREPIECE_STRAIGHT || models.empty()) {
            return nullptr;
        }
        vmk::small_vector<vmk::shared_ptr<ModelUnlit>, 4> parts;
        bool anyPending = false;
        for (int32_t modelId : models) {
            vmk::shared_ptr<ModelUnlit> part = RawModel(modelId, mirror, pending);
            anyPending = anyPending || pending;
            if (part != nullptr) {
                parts.push_back(std::move(part));
            }
        }
        if (anyPending || parts.empty()) {
            return nullptr;
        }
        if (parts.size() == 1) {
            base = std::move(parts[0]);
        } else {
            base = vmk::make_shared<ModelUnlit>();
            base->ConstructMerged(std::span<const vmk::shared_ptr<ModelUnlit>>(parts.data(), parts.size()));
        }
    }
    if (base == nullptr) {
        return nullptr;
    }

    const bool scaled = scaleX != 128 || scaleY != 128 || scaleZ != 128;
    const bool translated = offsetX != 0 || offsetY != 0 || offsetZ != 0;
    auto copy = vmk::make_shared<ModelUnlit>();
    copy->ConstructCopy(*base, rotation == 0 && !scaled && !translated, recolourFrom.empty(), retextureFrom.empty(),
                        true);
    ModelUnlit& model = *copy;
    if (shape == SHAPE_WALLDECOR_STRAIGHT_NOOFFSET && rotation > 3) {
        model.RotateY(DIAGONAL_ANGLE);
        model.Translate(DIAGONAL_OFFSET, 0, -DIAGONAL_OFFSET);
    }
    switch (rotation & 3) {
    case 1:
        model.Rotate90();
        break;
    case 2:
        model.Rotate180();
        break;
    case 3:
        model.Rotate270();
        break;
    default:
        break;
    }
    const size_t recolours = std::min(recolourFrom.size(), recolourTo.size());
    for (size_t i = 0; i < recolours; ++i) {
        model.Recolour(uint16_t(recolourFrom[i]), uint16_t(recolourTo[i]));
    }
    const size_t retextures = std::min(retextureFrom.size(), retextureTo.size());
    for (size_t i = 0; i < retextures; ++i) {
        model.Retexture(retextureFrom[i], retextureTo[i]);
    }
    if (scaled) {
        model.Scale(scaleX, scaleY, scaleZ);
    }
    if (translated) {
        model.Translate(offsetX, offsetY, offsetZ);
    }
    return copy;
}

uint64_t LocType::ModelKey(int32_t shape, int32_t rotation) const
{
    const int64_t shapePart = shapes.empty() ? 0 : int64_t(shape & 127) * 8;
    return uint64_t(int64_t(uint32_t(id)) * 1024 + shapePart + (rotation & 7));
}

vmk::shared_ptr<ModelLit> LocType::GetLitModel(int32_t shape, int32_t rotation) const
{
    LocModelCaches& caches = LocCaches();
    const uint64_t key = ModelKey(shape, rotation);
    if (const vmk::shared_ptr<ModelLit>* pCached = caches.lit.Find(key)) {
        return *pCached;
    }
    vmk::shared_ptr<ModelUnlit> unlit = BuildModel(shape, rotation);
    if (unlit == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<ModelLit> lit = unlit->Light(LOC_AMBIENT_BASE + ambient, LOC_CONTRAST_BASE + LOC_CONTRAST_FACTOR * contrast,
                                                 LOC_LIGHT_X, LOC_LIGHT_Y, LOC_LIGHT_Z);
    caches.lit.Put(key, lit, 1);
    return lit;
}

vmk::shared_ptr<ModelSource> LocType::GetSceneModel(int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                                    int32_t height, int32_t z) const
{
    LocModelCaches& caches = LocCaches();
    const uint64_t key = ModelKey(shape, rotation);
    vmk::shared_ptr<ModelSource> cached;
    if (const vmk::shared_ptr<ModelSource>* pCached = caches.scene.Find(key)) {
        cached = *pCached;
    } else {
        vmk::shared_ptr<ModelUnlit> unlit = BuildModel(shape, rotation);
        if (unlit == nullptr) {
            return nullptr;
        }
        if (shareLight) {
            unlit->m_ambient = int16_t(LOC_AMBIENT_BASE + ambient);
            unlit->m_contrast = int16_t(LOC_CONTRAST_BASE + LOC_CONTRAST_FACTOR * contrast);
            unlit->CalculateNormals();
            cached = unlit;
        } else {
            cached = unlit->Light(LOC_AMBIENT_BASE + ambient, LOC_CONTRAST_BASE + LOC_CONTRAST_FACTOR * contrast,
                                  LOC_LIGHT_X, LOC_LIGHT_Y, LOC_LIGHT_Z);
        }
        caches.scene.Put(key, cached, 1);
    }
    if (cached->IsUnlit()) {
        // The scene blends its normals with its neighbours' and lights it:
        // that works on a copy of its own.
        const ModelUnlit& unlit = static_cast<const ModelUnlit&>(*cached);
        vmk::shared_ptr<ModelUnlit> copy = unlit.CopyForSharedLighting();
        if (groundFit >= 0) {
            copy = copy->CopyFittedToGround(level, x, height, z, groundFit);
        }
        return copy;
    }
    if (groundFit >= 0) {
        return static_cast<const ModelLit&>(*cached).CopyFittedToGround(level, x, height, z, groundFit);
    }
    return cached;
}

vmk::shared_ptr<ModelLit> LocType::GetModel(int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                            int32_t height, int32_t z) const
{
    vmk::shared_ptr<ModelLit> lit = GetLitModel(shape, rotation);
    if (lit == nullptr || groundFit < 0) {
        return lit;
    }
    return lit->CopyFittedToGround(level, x, height, z, groundFit);
}

vmk::shared_ptr<ModelLit> LocType::GetAnimatedModel(int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                                    int32_t height, int32_t z, const SeqType* pSequence,
                                                    int32_t frame) const
{
    vmk::shared_ptr<ModelLit> lit = GetLitModel(shape, rotation);
    if (lit == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<ModelLit> result;
    if (pSequence != nullptr) {
        result = pSequence->AnimateLocModel(*lit, frame, rotation);
    } else if (groundFit < 0) {
        return lit;
    } else {
        result = lit->CopyForAnimation(ModelLit::SHARE_ALPHAS);
    }
    if (groundFit >= 0) {
        result->FitToGround(level, x, height, z, groundFit);
    }
    return result;
}

} // namespace zun::tidemark
