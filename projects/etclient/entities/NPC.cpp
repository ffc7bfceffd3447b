#include "projects/etclient/entities/NPC.h"

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

#include <array>

namespace zun {

vmk::shared_ptr<tidemark::ModelLit> NPC::GetModel()
{
    if (m_type == nullptr) {
        return nullptr;
    }
    vmk::shared_ptr<tidemark::SeqType> primary;
    if (m_seq != -1 && m_seqDelay == 0) {
        primary = tidemark::SeqType::Get(m_seq);
    }
    vmk::shared_ptr<tidemark::SeqType> secondary;
    if (m_movementAnim != -1 && !(m_movementAnim == m_readyAnim && primary != nullptr)) {
        secondary = tidemark::SeqType::Get(m_movementAnim);
    }
    vmk::shared_ptr<tidemark::ModelLit> model =
        m_type->GetModel(primary.get(), m_seqFrame, secondary.get(), m_movementAnimFrame);
    if (model == nullptr) {
        return nullptr;
    }
    model->CalculateBounds();
    m_modelHeight = model->m_height;
    if (m_spotAnim != -1 && m_spotAnimFrame != -1) {
        // The effect poses in the second scratch model, so both can be
        // merged into a model of their own.
        vmk::shared_ptr<tidemark::ModelLit> effect =
            tidemark::EffectAnimType::Get(m_spotAnim)->GetModel(m_spotAnimFrame);
        if (effect != nullptr) {
            effect->Translate(0, -m_spotAnimHeight, 0);
            const std::array<vmk::shared_ptr<tidemark::ModelLit>, 2> parts = {model, effect};
            vmk::shared_ptr<tidemark::ModelLit> merged = tidemark::ModelLit::Create();
            merged->ConstructMerged(parts);
            model = std::move(merged);
        }
    }
    // Widens the pick box of a one-tile NPC, as for objects and players.
    model->m_padAabb = m_type->size == 1;
    const int32_t cycle = GetCycle();
    if (m_tintAmount != 0 && cycle >= m_tintStartCycle && cycle < m_tintEndCycle) {
        // The drawer hands the three colour bytes and the amount to the
        // renderer together; a non-zero amount is what marks the model tinted.
        model->m_tint[0] = m_tintHue;
        model->m_tint[1] = m_tintSaturation;
        model->m_tint[2] = m_tintLightness;
        model->m_tintEnabled = m_tintAmount;
    } else {
        model->m_tintEnabled = 0;
    }
    return model;
}

} // namespace zun
