// The models built from an appearance: the full body (kits and worn
// objects, recoloured by the player's colours, lit and cached by model key)
// and the chat head.
//
// Colours come from the server: a colour is used only when it lies inside
// its palette (0 <= c < palette length); any other leaves the source colour
// as the model has it.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigModelFiles.h"
#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/vmk/LRUHashCache.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/entities/PlayerRecolourTables.h"

#include <array>
#include <span>

namespace zun {

namespace {

constexpr int32_t BODY_AMBIENT = 64;
constexpr int32_t BODY_CONTRAST = 850;
constexpr int32_t BODY_LIGHT_X = -30;
constexpr int32_t BODY_LIGHT_Y = -50;
constexpr int32_t BODY_LIGHT_Z = -30;
constexpr int32_t SHIELD_SLOT = 5;
constexpr int32_t WEAPON_SLOT = 3;

vmk::LRUHashCache<tidemark::ModelLit>& BodyModelCache()
{
    static vmk::LRUHashCache<tidemark::ModelLit>* s_pCache =
        new vmk::LRUHashCache<tidemark::ModelLit>(PlayerAppearance::MODEL_CACHE_SIZE);
    return *s_pCache;
}

bool IsKitValue(int32_t value)
{
    return value >= PlayerAppearance::KIT_BASE && value < PlayerAppearance::OBJECT_BASE;
}

bool IsObjectValue(int32_t value)
{
    return value >= PlayerAppearance::OBJECT_BASE;
}

// Both recolour sets over the player's colours.
void RecolourBody(tidemark::ModelUnlit& model, const PlayerAppearance::Colours& colours)
{
    for (int32_t set = 0; set < PlayerRecolourTables::SET_COUNT; ++set) {
        const PlayerRecolourTables::Set& table = PlayerRecolourTables::GetLive(set);
        for (size_t i = 0; i < colours.size(); ++i) {
            const int32_t colour = colours[i];
            const vmk::vector<uint16_t>& palette = table.m_palettes[i];
            if (colour >= 0 && size_t(colour) < palette.size()) {
                model.Recolour(table.m_sources[i], palette[size_t(colour)]);
            }
        }
    }
}

// The player's own colours and textures for the object worn in a slot.
void ApplyCustomisation(tidemark::ModelUnlit& model, const tidemark::ObjType& object,
                        const tidemark::ObjTypeCustomisation* pCustom)
{
    if (pCustom == nullptr) {
        return;
    }
    if (!pCustom->colours.empty() && pCustom->colours.size() == object.recolourTo.size()) {
        for (size_t i = 0; i < pCustom->colours.size(); ++i) {
            model.Recolour(object.recolourTo[i], pCustom->colours[i]);
        }
    }
    if (!pCustom->textures.empty() && pCustom->textures.size() == object.retextureTo.size()) {
        tidemark::ConfigModelFiles::Recolour(
            model, std::span<const uint16_t>(), std::span<const uint16_t>(),
            std::span<const uint16_t>(object.retextureTo.data(), object.retextureTo.size()),
            std::span<const uint16_t>(pCustom->textures.data(), pCustom->textures.size()));
    }
}

} // namespace

void PlayerAppearance::DropCachedModel(uint64_t key)
{
    BodyModelCache().Remove(key);
}

void PlayerAppearance::ClearModelCache()
{
    BodyModelCache().Clear();
}

vmk::shared_ptr<tidemark::ModelLit> PlayerAppearance::GetModel(const tidemark::SeqType* pPrimary, int32_t primaryFrame,
                                                               const tidemark::SeqType* pSecondary,
                                                               int32_t secondaryFrame)
{
    if (m_npcId != -1) {
        return tidemark::NpcType::Get(m_npcId)->GetModel(pPrimary, primaryFrame, pSecondary, secondaryFrame);
    }
    uint64_t key = m_modelKey;
    Slots slots = m_slots;
    if (pPrimary != nullptr) {
        // A sequence may show another shield or weapon without changing
        // what the player wears; the key tells the two models apart.
        if (pPrimary->overrideSlot5 >= 0) {
            const int32_t shield = pPrimary->overrideSlot5;
            key += uint64_t(uint32_t(shield - slots[SHIELD_SLOT])) << 40;
            slots[SHIELD_SLOT] = shield;
        }
        if (pPrimary->overrideSlot3 >= 0) {
            const int32_t weapon = pPrimary->overrideSlot3;
            key += uint64_t(uint32_t(weapon - slots[WEAPON_SLOT])) << 48;
            slots[WEAPON_SLOT] = weapon;
        }
    }
    vmk::LRUHashCache<tidemark::ModelLit>& cache = BodyModelCache();
    vmk::shared_ptr<tidemark::ModelLit> body;
    if (const vmk::shared_ptr<tidemark::ModelLit>* pCached = cache.Find(key)) {
        body = *pCached;
    }
    if (body == nullptr) {
        const int32_t gender = m_female ? 1 : 0;
        bool ready = true;
        for (const int32_t value : slots) {
            if (IsKitValue(value) && !tidemark::IDKType::Get(value - KIT_BASE)->AreModelsReady()) {
                ready = false;
            } else if (IsObjectValue(value) && !tidemark::ObjType::Get(value - OBJECT_BASE)->AreWornModelsReady(gender)) {
                ready = false;
            }
        }
        if (!ready) {
            if (m_lastCompleteKey != -1) {
                if (const vmk::shared_ptr<tidemark::ModelLit>* pLast = cache.Find(uint64_t(m_lastCompleteKey))) {
                    body = *pLast;
                }
            }
            if (body == nullptr) {
                return nullptr;
            }
        } else {
            std::array<vmk::shared_ptr<tidemark::ModelUnlit>, SLOT_COUNT> parts;
            for (size_t slot = 0; slot < parts.size(); ++slot) {
                const int32_t value = slots[slot];
                if (IsKitValue(value)) {
                    parts[slot] = tidemark::IDKType::Get(value - KIT_BASE)->GetModel();
                } else if (IsObjectValue(value)) {
                    const vmk::shared_ptr<tidemark::ObjType> object = tidemark::ObjType::Get(value - OBJECT_BASE);
                    parts[slot] = object->GetWornModel(gender);
                    if (parts[slot] != nullptr) {
                        ApplyCustomisation(*parts[slot], *object, m_customisations[slot].get());
                    }
                }
            }
            auto merged = vmk::make_shared<tidemark::ModelUnlit>();
            merged->ConstructMerged(std::span<const vmk::shared_ptr<tidemark::ModelUnlit>>(parts.data(), parts.size()));
            RecolourBody(*merged, m_colours);
            body = merged->Light(BODY_AMBIENT, BODY_CONTRAST, BODY_LIGHT_X, BODY_LIGHT_Y, BODY_LIGHT_Z);
            cache.Put(key, body, 1);
            m_lastCompleteKey = int64_t(key);
        }
    }
    if (pPrimary != nullptr && pSecondary != nullptr) {
        return pPrimary->AnimateCombined(*body, primaryFrame, *pSecondary, secondaryFrame);
    }
    if (pPrimary != nullptr) {
        return pPrimary->AnimateModel(*body, primaryFrame);
    }
    if (pSecondary != nullptr) {
        return pSecondary->AnimateModel(*body, secondaryFrame);
    }
    return body;
}

vmk::shared_ptr<tidemark::ModelUnlit> PlayerAppearance::GetHeadModel() const
{
    if (m_npcId != -1) {
        return tidemark::NpcType::Get(m_npcId)->GetComponentModel();
    }
    const int32_t gender = m_female ? 1 : 0;
    bool ready = true;
    for (const int32_t value : m_slots) {
        if (IsKitValue(value) && !tidemark::IDKType::Get(value - KIT_BASE)->AreHeadModelsReady()) {
            ready = false;
        } else if (IsObjectValue(value) && !tidemark::ObjType::Get(value - OBJECT_BASE)->AreHeadModelsReady(gender)) {
            ready = false;
        }
    }
    if (!ready) {
        return nullptr;
    }
    std::array<vmk::shared_ptr<tidemark::ModelUnlit>, SLOT_COUNT> parts;
    for (size_t slot = 0; slot < parts.size(); ++slot) {
        const int32_t value = m_slots[slot];
        if (IsKitValue(value)) {
            parts[slot] = tidemark::IDKType::Get(value - KIT_BASE)->GetHeadModel();
        } else if (IsObjectValue(value)) {
            parts[slot] = tidemark::ObjType::Get(value - OBJECT_BASE)->GetHeadModel(gender);
        }
    }
    auto merged = vmk::make_shared<tidemark::ModelUnlit>();
    merged->ConstructMerged(std::span<const vmk::shared_ptr<tidemark::ModelUnlit>>(parts.data(), parts.size()));
    RecolourBody(*merged, m_colours);
    return merged;
}

} // namespace zun
