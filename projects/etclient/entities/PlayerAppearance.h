#pragma once
// What a player looks like: the twelve body slots (identity kits and worn
// objects), five colours, gender, the NPC the player is turned into, and
// the customisations of worn objects. Created by the player's first
// appearance block and updated in place by later ones; the player model is
// built from it. Logic thread only.
//
// Appearance block (server data, big-endian):
//   u8 gender (1 female), s8 skull icon, s8 prayer icon
//   12 slots: a byte 0 is an empty slot; any other first byte and the next
//     form a u16 (256-511 identity kit + 256, 512 and up object + 512);
//     65535 in slot 0 is followed by a u16 NPC id and no further slots
//   5 x u8 colours
//   7 x u16 base animations (65535 none): ready, turn (both ways), walk,
//     walk back, walk left, walk right, run
//   string name, u8 combat level, u16 total skill level, u8 hidden (1)
//   optional u16 customisation mask: bit 15 forces the model to be rebuilt;
//     bit 12 - j brings one customisation block for slot j

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <functional>

namespace zun {

namespace tidemark {
class ModelLit;
class ModelUnlit;
class ObjTypeCustomisation;
class SeqType;
} // namespace tidemark

class Player;

class PlayerAppearance {
public:
    static constexpr int32_t SLOT_COUNT = 12;
    static constexpr int32_t COLOUR_COUNT = 5;
    static constexpr int32_t KIT_BASE = 256;
    static constexpr int32_t OBJECT_BASE = 512;
    // Slot 0's value of a player turned into an NPC.
    static constexpr int32_t TRANSFORMED = 65535;
    // The mask bit that forces the model to be rebuilt.
    static constexpr uint32_t FORCE_REFRESH_BIT = 0x8000;
    // Gender, skull and prayer icons: a shorter block is no appearance.
    static constexpr uint64_t MIN_BLOCK_SIZE = 3;

    using Slots = std::array<int32_t, SLOT_COUNT>;
    using Colours = std::array<int32_t, COLOUR_COUNT>;
    using Customisations = std::array<vmk::shared_ptr<tidemark::ObjTypeCustomisation>, SLOT_COUNT>;

    // What the decoder needs of the client.
    struct DecodeContext {
        // The number of colours in each player colour table; a colour not
        // below its table's size counts as 0.
        Colours m_colourCounts = {};
        // The block belongs to the local player (its name goes into the
        // error reports).
        bool m_localPlayer = false;
        // The live environment with staff rights: hidden players are shown.
        bool m_showHidden = false;
    };

    // Decodes one block, starting at offset 0 of `block`, into the player
    // and its appearance. A block shorter than MIN_BLOCK_SIZE or cut short
    // changes nothing, is warned about and gives false. A block that repeats
    // the player's appearance allocates nothing: its customisations that
    // came again unchanged are the ones the player holds, and the name is
    // decoded into the player's own string.
    static bool Decode(Player& player, CheckedPacket& block, const DecodeContext& context);

    // The model id of the appearance's chat head (a model kind 3 of a
    // component): for a player turned into an NPC the NPC id plus
    // HEAD_NPC_OFFSET, else colours 0 and 4 and slots 0, 8, 11 and 1 packed
    // by shifts (32-bit arithmetic, slot values as stored).
    static constexpr uint32_t HEAD_NPC_OFFSET = 0x12345678;
    int32_t GetHeadModelKey() const;

    // ---- Editing (the character design; PlayerAppearanceEdit.cpp) ----
    // Body part p (0 to 6) lives in slot BODY_PART_SLOTS[p].
    static constexpr int32_t BODY_PART_COUNT = 7;
    static constexpr std::array<int32_t, BODY_PART_COUNT> BODY_PART_SLOTS = {8, 11, 4, 6, 9, 7, 10};
    // Client message 76's payload.
    static constexpr size_t DESIGN_MESSAGE_SIZE = 13;
    // The identity kits the designer may choose: how many there are and
    // whether kit `kit` exists, is selectable and belongs to body part
    // `part` for the gender. The default asks the kit records.
    struct KitCatalogue {
        int32_t m_count = 0;
        std::function<bool(int32_t kit, int32_t part, bool female)> m_fits;
        static KitCatalogue FromRecords();
    };

    // An empty `kits` takes, for each body part, the first kit that fits
    // the gender (the slots of parts without one stay empty).
    void Set(const Slots* pKits, const Colours& colours, bool female, int32_t npcId, const KitCatalogue& kits);
    void SetFromServer(const Slots& kits, const Customisations& customisations, bool forceRefresh,
                       const Colours& colours, bool female, int32_t npcId, const KitCatalogue& catalogue);
    // Recomputes the model key (unsigned arithmetic; slots 5 and 9 enter
    // swapped); a key that changed, or the refresh flag, drops the previous
    // key's model through `m_dropModel`.
    void Refresh();
    // The next (or previous) kit of the body part that fits; at most one
    // pass over the kits, so that a part no kit fits keeps its kit. Part 1
    // does not change for a female appearance, nor does an empty slot.
    void ChangeKit(int32_t part, bool forward, const KitCatalogue& kits);
    // Steps colour `index` within its palette's `length` colours (colour 4
    // within 0 to 7); a colour outside the palette starts again from 0.
    void ChangeColour(int32_t index, bool forward, int32_t length);
    void SetGender(bool female, const KitCatalogue& kits);
    // Client message 76's payload: gender, the seven body parts' kit ids
    // (255 for an empty slot) and the five colours.
    std::array<uint8_t, DESIGN_MESSAGE_SIZE> Write() const;
    uint64_t GetModelKey() const { return m_modelKey; }

    // ---- Models (PlayerAppearanceModels.cpp) ----
    // Full-body models kept by model key (adjusted by a sequence's shield
    // and weapon overrides).
    static constexpr uint32_t MODEL_CACHE_SIZE = 260;
    // The full body, posed by either or both sequences (null for none) at
    // their frames. While a kit or worn object's files are on their way,
    // the last model that could be built stands in; null before there is
    // one. Unposed, the cached model itself (not to be changed).
    vmk::shared_ptr<tidemark::ModelLit> GetModel(const tidemark::SeqType* pPrimary, int32_t primaryFrame,
                                                 const tidemark::SeqType* pSecondary, int32_t secondaryFrame);
    // The chat head, unlit (the component model cache lights it); null
    // while any head model is on its way.
    vmk::shared_ptr<tidemark::ModelUnlit> GetHeadModel() const;
    static void DropCachedModel(uint64_t key);
    static void ClearModelCache();
    // Told the previous key whose full-body model is stale.
    std::function<void(uint64_t key)> m_dropModel;

    Slots m_slots = {};
    Colours m_colours = {};
    bool m_female = false;
    // The NPC the player is turned into, -1 none.
    int32_t m_npcId = -1;
    // Never changed in place once made: a model builder may hold one.
    Customisations m_customisations;
    // The next model build may not reuse the cached model.
    bool m_forceRefresh = false;
    uint64_t m_modelKey = 0;
    // The key of the last full-body model that could be built; -1 none.
    int64_t m_lastCompleteKey = -1;
};

} // namespace zun
