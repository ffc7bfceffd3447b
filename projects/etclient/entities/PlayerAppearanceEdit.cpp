// The character design's edits of an appearance: default kits, stepping
// kits and colours, the gender switch, the model key and the design
// message.

#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"
#include "projects/etclient/entities/PlayerAppearance.h"

#include <algorithm>
#include <utility>

namespace zun {

namespace {

// The kit id a slot holds, or -1 for an empty slot or an object.
int32_t KitOfSlot(int32_t value)
{
    return value >= PlayerAppearance::KIT_BASE && value < PlayerAppearance::OBJECT_BASE
               ? value - PlayerAppearance::KIT_BASE
               : -1;
}

} // namespace

PlayerAppearance::KitCatalogue PlayerAppearance::KitCatalogue::FromRecords()
{
    KitCatalogue catalogue;
    catalogue.m_count = tidemark::IDKType::GetCount();
    catalogue.m_fits = [](int32_t kit, int32_t part, bool female) {
        const vmk::shared_ptr<tidemark::IDKType> pKit = tidemark::IDKType::Get(kit);
        return pKit != nullptr && !pKit->unselectable && pKit->bodyPart == part + (female ? BODY_PART_COUNT : 0);
    };
    return catalogue;
}

void PlayerAppearance::Set(const Slots* pKits, const Colours& colours, bool female, int32_t npcId,
                           const KitCatalogue& kits)
{
    if (pKits != nullptr) {
        m_slots = *pKits;
    } else {
        m_slots = {};
        for (int32_t part = 0; part < BODY_PART_COUNT; ++part) {
            for (int32_t kit = 0; kit < kits.m_count; ++kit) {
                if (kits.m_fits && kits.m_fits(kit, part, female)) {
                    m_slots[size_t(BODY_PART_SLOTS[size_t(part)])] = kit + KIT_BASE;
                    break;
                }
            }
        }
    }
    m_colours = colours;
    m_female = female;
    m_npcId = npcId;
    Refresh();
}

void PlayerAppearance::SetFromServer(const Slots& kits, const Customisations& customisations, bool forceRefresh,
                                     const Colours& colours, bool female, int32_t npcId, const KitCatalogue& catalogue)
{
    m_customisations = customisations;
    m_forceRefresh = forceRefresh;
    Set(&kits, colours, female, npcId, catalogue);
}

void PlayerAppearance::Refresh()
{
    const uint64_t previous = m_modelKey;
    Slots slots = m_slots;
    std::swap(slots[5], slots[9]);
    uint64_t key = 0;
    for (const int32_t value : slots) {
        key *= 16;
        if (value >= KIT_BASE) {
            key += uint64_t(uint32_t(value - KIT_BASE));
        }
    }
    if (slots[0] >= KIT_BASE) {
        key += uint64_t(uint32_t(slots[0] - KIT_BASE) >> 4);
    }
    if (slots[1] >= KIT_BASE) {
        key += uint64_t(uint32_t(slots[1] - KIT_BASE) >> 8);
    }
    for (const int32_t colour : m_colours) {
        key = key * 8 + uint64_t(uint32_t(colour));
    }
    key = key * 2 + (m_female ? 1 : 0);
    m_modelKey = key;
    if ((previous != 0 && previous != key) || m_forceRefresh) {
        DropCachedModel(previous);
        if (m_dropModel) {
            m_dropModel(previous);
        }
    }
}

void PlayerAppearance::ChangeKit(int32_t part, bool forward, const KitCatalogue& kits)
{
    if (part < 0 || part >= BODY_PART_COUNT || (part == 1 && m_female) || kits.m_count <= 0 || !kits.m_fits) {
        return;
    }
    int32_t& slot = m_slots[size_t(BODY_PART_SLOTS[size_t(part)])];
    const int32_t current = KitOfSlot(slot);
    if (slot == 0 || current < 0) {
        return;
    }
    int32_t n = current;
    // One pass at most: when no other kit fits, the slot keeps its kit.
    for (int32_t tried = 0; tried < kits.m_count; ++tried) {
        if (forward) {
            n = n + 1 >= kits.m_count ? 0 : n + 1;
        } else {
            n = n <= 0 ? kits.m_count - 1 : n - 1;
        }
        if (kits.m_fits(n, part, m_female)) {
            slot = n + KIT_BASE;
            Refresh();
            return;
        }
    }
}

void PlayerAppearance::ChangeColour(int32_t index, bool forward, int32_t length)
{
    if (index < 0 || index >= COLOUR_COUNT || length <= 0) {
        return;
    }
    // Colour 4 stays within 0 to 7 in the designer.
    const int32_t limit = index == 4 ? std::min(length, 8) : length;
    int32_t c = m_colours[size_t(index)];
    if (c < 0 || c >= limit) {
        c = forward ? -1 : limit;
    }
    c = forward ? (c + 1 >= limit ? 0 : c + 1) : (c <= 0 ? limit - 1 : c - 1);
    m_colours[size_t(index)] = c;
    Refresh();
}

void PlayerAppearance::SetGender(bool female, const KitCatalogue& kits)
{
    if (female == m_female) {
        return;
    }
    Set(nullptr, m_colours, female, -1, kits);
}

std::array<uint8_t, PlayerAppearance::DESIGN_MESSAGE_SIZE> PlayerAppearance::Write() const
{
    std::array<uint8_t, DESIGN_MESSAGE_SIZE> out = {};
    out[0] = m_female ? 1 : 0;
    for (int32_t part = 0; part < BODY_PART_COUNT; ++part) {
        const int32_t value = m_slots[size_t(BODY_PART_SLOTS[size_t(part)])];
        out[size_t(1 + part)] = value == 0 ? 255 : uint8_t(value);
    }
    for (int32_t i = 0; i < COLOUR_COUNT; ++i) {
        out[size_t(8 + i)] = uint8_t(m_colours[size_t(i)]);
    }
    return out;
}

} // namespace zun
