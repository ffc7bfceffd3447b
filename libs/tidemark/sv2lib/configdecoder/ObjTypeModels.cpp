// The objects' models: on the ground and in interfaces (with the stack
// count's variant), worn, and in the player's head model.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/vmk/LRUHashCache.h"

#include <array>

namespace zun::tidemark {

namespace {

constexpr int32_t OBJ_AMBIENT_BASE = 64;
constexpr int32_t OBJ_CONTRAST_BASE = 768;
constexpr int32_t OBJ_LIGHT_X = -50;
constexpr int32_t OBJ_LIGHT_Y = -10;
constexpr int32_t OBJ_LIGHT_Z = -50;

vmk::LRUHashCache<ModelLit>& ObjModelCache()
{
    static vmk::LRUHashCache<ModelLit> s_cache{ObjType::MODEL_CACHE_SIZE};
    return s_cache;
}

Xr4* ObjModels()
{
    return ObjType::GetModelArchive().get();
}

void RecolourObjModel(const ObjType& record, ModelUnlit& model)
{
    ConfigModelFiles::Recolour(model, {record.recolourFrom.data(), record.recolourFrom.size()},
                               {record.recolourTo.data(), record.recolourTo.size()},
                               {record.retextureFrom.data(), record.retextureFrom.size()},
                               {record.retextureTo.data(), record.retextureTo.size()});
}

// Readiness of a first model and its followers (-1: none); the followers
// are asked for only with a first, every one of them whatever the others
// answer.
bool AreObjModelsReady(std::span<const int32_t> ids)
{
    if (ids.empty() || ids[0] == -1) {
        return true;
    }
    bool ready = true;
    for (int32_t id : ids) {
        if (id != -1) {
            ready = ConfigModelFiles::IsSettled(ObjModels(), id) && ready;
        }
    }
    return ready;
}

// The first model and the followers that arrived, merged in order; a
// follower after a -1 is not used. Null when the first cannot be loaded.
vmk::shared_ptr<ModelUnlit> LoadObjModels(std::span<const int32_t> ids)
{
    if (ids.empty() || ids[0] == -1) {
        return nullptr;
    }
    std::array<vmk::shared_ptr<ModelUnlit>, 3> parts;
    parts[0] = ConfigModelFiles::Load(ObjModels(), ids[0]);
    if (parts[0] == nullptr) {
        return nullptr;
    }
    size_t count = 1;
    for (size_t i = 1; i < ids.size() && i < parts.size() && ids[i] != -1; ++i) {
        if (vmk::shared_ptr<ModelUnlit> part = ConfigModelFiles::Load(ObjModels(), ids[i])) {
            parts[count++] = std::move(part);
        }
    }
    if (count == 1) {
        return parts[0];
    }
    auto merged = vmk::make_shared<ModelUnlit>();
    merged->ConstructMerged(std::span<const vmk::shared_ptr<ModelUnlit>>(parts.data(), count));
    return merged;
}

std::array<int32_t, 3> WornIds(const ObjType& record, int32_t gender)
{
    return gender == 0 ? std::array<int32_t, 3>{record.wornPrimary0, record.wornSecondary0, record.wornTertiary0}
                       : std::array<int32_t, 3>{record.wornPrimary1, record.wornSecondary1, record.wornTertiary1};
}

std::array<int32_t, 2> HeadIds(const ObjType& record, int32_t gender)
{
    return gender == 0 ? std::array<int32_t, 2>{record.headPrimary0, record.headSecondary0}
                       : std::array<int32_t, 2>{record.headPrimary1, record.headSecondary1};
}

} // namespace

void ObjType::ClearModelCache()
{
    ObjModelCache().Clear();
}

int32_t ObjType::GetCountVariantId(int32_t count) const
{
    if (count <= 1 || countVariantIds.empty()) {
        return -1;
    }
    int32_t chosen = -1;
    const size_t entries = std::min(countVariantIds.size(), countVariantThresholds.size());
    for (size_t i = 0; i < entries; ++i) {
        const int32_t threshold = countVariantThresholds[i];
        if (threshold != 0 && threshold <= count) {
            chosen = countVariantIds[i];
        }
    }
    return chosen;
}

vmk::shared_ptr<ObjType> ObjType::GetCountVariant(const vmk::shared_ptr<ObjType>& record, int32_t count)
{
    const int32_t variant = record->GetCountVariantId(count);
    return variant == -1 ? record : Get(variant);
}

vmk::shared_ptr<ModelUnlit> ObjType::GetUnlitModel(int32_t count) const
{
    const int32_t variant = GetCountVariantId(count);
    if (variant != -1) {
        return Get(variant)->GetUnlitModel(1);
    }
    vmk::shared_ptr<ModelUnlit> model = ConfigModelFiles::Load(ObjModels(), modelId);
    if (model == nullptr) {
        return nullptr;
    }
    if (scaleX != 128 || scaleY != 128 || scaleZ != 128) {
        model->Scale(scaleX, scaleY, scaleZ);
    }
    RecolourObjModel(*this, *model);
    return model;
}

vmk::shared_ptr<ModelLit> ObjType::GetModel(int32_t count) const
{
    const int32_t variant = GetCountVariantId(count);
    if (variant != -1) {
        return Get(variant)->GetModel(1);
    }
    vmk::LRUHashCache<ModelLit>& cache = ObjModelCache();
    if (const vmk::shared_ptr<ModelLit>* pCached = cache.Find(uint64_t(uint32_t(id)))) {
        return *pCached;
    }
    vmk::shared_ptr<ModelUnlit> unlit = GetUnlitModel(1);
    if (unlit == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<ModelLit> lit =
        unlit->Light(OBJ_AMBIENT_BASE + ambient, OBJ_CONTRAST_BASE + contrast, OBJ_LIGHT_X, OBJ_LIGHT_Y, OBJ_LIGHT_Z);
    lit->m_pickFlag = true;
    cache.Put(uint64_t(uint32_t(id)), lit, 1);
    return lit;
}

bool ObjType::AreWornModelsReady(int32_t gender) const
{
    return AreObjModelsReady(WornIds(*this, gender));
}

vmk::shared_ptr<ModelUnlit> ObjType::GetWornModel(int32_t gender) const
{
    vmk::shared_ptr<ModelUnlit> model = LoadObjModels(WornIds(*this, gender));
    if (model == nullptr) {
        return nullptr;
    }
    const int32_t offset = gender == 0 ? wornYOffset0 : wornYOffset1;
    if (offset != 0) {
        model->Translate(0, offset, 0);
    }
    RecolourObjModel(*this, *model);
    return model;
}

bool ObjType::AreHeadModelsReady(int32_t gender) const
{
    return AreObjModelsReady(HeadIds(*this, gender));
}

vmk::shared_ptr<ModelUnlit> ObjType::GetHeadModel(int32_t gender) const
{
    vmk::shared_ptr<ModelUnlit> model = LoadObjModels(HeadIds(*this, gender));
    if (model != nullptr) {
        RecolourObjModel(*this, *model);
    }
    return model;
}

} // namespace zun::tidemark
