// The NPC types' world and interface models.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/vmk/LRUHashCache.h"

namespace zun::tidemark {

namespace {

constexpr int32_t NPC_AMBIENT_BASE = 64;
constexpr int32_t NPC_CONTRAST_BASE = 850;
constexpr int32_t NPC_LIGHT_X = -30;
constexpr int32_t NPC_LIGHT_Y = -50;
constexpr int32_t NPC_LIGHT_Z = -30;

vmk::LRUHashCache<ModelLit>& NpcModelCache()
{
    static vmk::LRUHashCache<ModelLit> s_cache{NpcType::MODEL_CACHE_SIZE};
    return s_cache;
}

// Loads, merges and recolours a model list; null while a file is on its
// way or when every listed model is missing.
vmk::shared_ptr<ModelUnlit> BuildNpcModel(const NpcType& type, const vmk::vector<int32_t>& ids)
{
    Xr4* pArchive = NpcType::GetModelArchive().get();
    const std::span<const int32_t> list(ids.data(), ids.size());
    if (!ConfigModelFiles::AreSettled(pArchive, list)) {
        return nullptr;
    }
    bool pending = false;
    vmk::shared_ptr<ModelUnlit> model = ConfigModelFiles::LoadMerged(pArchive, list, false, pending);
    if (model == nullptr) {
        return nullptr;
    }
    ConfigModelFiles::Recolour(*model, {type.recolourFrom.data(), type.recolourFrom.size()},
                               {type.recolourTo.data(), type.recolourTo.size()},
                               {type.retextureFrom.data(), type.retextureFrom.size()},
                               {type.retextureTo.data(), type.retextureTo.size()});
    return model;
}

} // namespace

void NpcType::ClearModelCache()
{
    NpcModelCache().Clear();
}

vmk::shared_ptr<ModelLit> NpcType::GetModel(const SeqType* pPrimary, int32_t primaryFrame, const SeqType* pSecondary,
                                            int32_t secondaryFrame) const
{
    if (!multiNpcs.empty()) {
        const vmk::shared_ptr<NpcType> variant = GetMultiNpc();
        // A variant's own variants are not followed again.
        if (variant == nullptr || !variant->multiNpcs.empty()) {
            return nullptr;
        }
        return variant->GetModel(pPrimary, primaryFrame, pSecondary, secondaryFrame);
    }
    vmk::LRUHashCache<ModelLit>& cache = NpcModelCache();
    const ModelLit* pLit = nullptr;
    vmk::shared_ptr<ModelLit> built;
    if (const vmk::shared_ptr<ModelLit>* pCached = cache.Find(uint64_t(uint32_t(id)))) {
        pLit = pCached->get();
    } else {
        vmk::shared_ptr<ModelUnlit> unlit = BuildNpcModel(*this, models);
        if (unlit == nullptr) {
            return nullptr;
        }
        built = unlit->Light(NPC_AMBIENT_BASE + ambient, NPC_CONTRAST_BASE + contrast, NPC_LIGHT_X, NPC_LIGHT_Y,
                             NPC_LIGHT_Z);
        cache.Put(uint64_t(uint32_t(id)), built, 1);
        pLit = built.get();
    }
    vmk::shared_ptr<ModelLit> posed;
    if (pPrimary != nullptr && pSecondary != nullptr) {
        posed = pPrimary->AnimateCombined(*pLit, primaryFrame, *pSecondary, secondaryFrame);
    } else if (pPrimary != nullptr) {
        posed = pPrimary->AnimateModel(*pLit, primaryFrame);
    } else if (pSecondary != nullptr) {
        posed = pSecondary->AnimateModel(*pLit, secondaryFrame);
    } else {
        posed = pLit->CopyForAnimation(ModelLit::SHARE_ALPHAS);
    }
    if (scaleWidth != 128 || scaleHeight != 128) {
        posed->Scale(scaleWidth, scaleHeight, scaleWidth);
    }
    return posed;
}

vmk::shared_ptr<ModelUnlit> NpcType::GetComponentModel() const
{
    if (!multiNpcs.empty()) {
        const vmk::shared_ptr<NpcType> variant = GetMultiNpc();
        if (variant == nullptr || !variant->multiNpcs.empty()) {
            return nullptr;
        }
        return variant->GetComponentModel();
    }
    if (headModels.empty()) {
        return nullptr;
    }
    return BuildNpcModel(*this, headModels);
}

} // namespace zun::tidemark
