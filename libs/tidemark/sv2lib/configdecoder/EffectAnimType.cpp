#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordFields.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/vmk/LRUHashCache.h"

namespace zun::tidemark {

namespace {

constexpr int32_t EFFECT_AMBIENT_BASE = 64;
constexpr int32_t EFFECT_CONTRAST_BASE = 850;
constexpr int32_t EFFECT_LIGHT_X = -30;
constexpr int32_t EFFECT_LIGHT_Y = -50;
constexpr int32_t EFFECT_LIGHT_Z = -30;

struct EffectAnims {
    ConfigRecordCache<EffectAnimType> records{ConfigGroups::EFFECT_ANIM, ConfigGroups::RECORD_CACHE_SIZE};
    vmk::LRUHashCache<ModelLit> models{EffectAnimType::MODEL_CACHE_SIZE};
    vmk::shared_ptr<Xr4> modelArchive;
};

EffectAnims& EffectAnimState()
{
    static EffectAnims s_effects;
    return s_effects;
}

} // namespace

void EffectAnimType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models)
{
    EffectAnims& state = EffectAnimState();
    state.records.SetProvider(std::move(config));
    state.models.Clear();
    state.modelArchive = std::move(models);
}

vmk::shared_ptr<EffectAnimType> EffectAnimType::Get(int32_t id)
{
    return EffectAnimState().records.Get(id);
}

const vmk::shared_ptr<Xr4>& EffectAnimType::GetModelArchive()
{
    return EffectAnimState().modelArchive;
}

void EffectAnimType::ClearModelCache()
{
    EffectAnimState().models.Clear();
}

void EffectAnimType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        modelId = packet.GetUInt16();
        break;
    case 2:
        seqId = packet.GetUInt16();
        break;
    case 4:
        scaleHorizontal = packet.GetUInt16();
        break;
    case 5:
        scaleVertical = packet.GetUInt16();
        break;
    case 6:
        rotation = packet.GetUInt16();
        break;
    case 7:
        ambient = packet.GetUInt8();
        break;
    case 8:
        contrast = packet.GetUInt8();
        break;
    case 40:
        DecodeReplacementPairs(packet, recolourFrom, recolourTo);
        break;
    case 41:
        DecodeReplacementPairs(packet, retextureFrom, retextureTo);
        break;
    default:
        break;
    }
}

vmk::shared_ptr<ModelLit> EffectAnimType::GetModel(int32_t frame) const
{
    EffectAnims& state = EffectAnimState();
    vmk::shared_ptr<ModelLit> lit;
    if (const vmk::shared_ptr<ModelLit>* pCached = state.models.Find(uint64_t(uint32_t(id)))) {
        lit = *pCached;
    } else {
        vmk::shared_ptr<ModelUnlit> unlit = ConfigModelFiles::Load(state.modelArchive.get(), modelId);
        if (unlit == nullptr) {
            return nullptr;
        }
        ConfigModelFiles::Recolour(*unlit, {recolourFrom.data(), recolourFrom.size()},
                                   {recolourTo.data(), recolourTo.size()},
                                   {retextureFrom.data(), retextureFrom.size()},
                                   {retextureTo.data(), retextureTo.size()});
        lit = unlit->Light(EFFECT_AMBIENT_BASE + ambient, EFFECT_CONTRAST_BASE + contrast, EFFECT_LIGHT_X,
                           EFFECT_LIGHT_Y, EFFECT_LIGHT_Z);
        state.models.Put(uint64_t(uint32_t(id)), lit, 1);
    }
    vmk::shared_ptr<ModelLit> copy;
    if (frame == -1 || seqId == -1) {
        copy = lit->CopyForAnimation2(ModelLit::SHARE_ALPHAS);
    } else {
        copy = SeqType::Get(seqId)->AnimateSpotModel(*lit, frame);
    }
    if (scaleHorizontal != 128 || scaleVertical != 128) {
        copy->Scale(scaleHorizontal, scaleVertical, scaleHorizontal);
    }
    switch (rotation) {
    case 90:
        copy->Rotate90();
        break;
    case 180:
        copy->Rotate180();
        break;
    case 270:
        copy->Rotate270();
        break;
    default:
        break;
    }
    return copy;
}

} // namespace zun::tidemark
