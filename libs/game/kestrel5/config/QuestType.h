#pragma once
// The engine's quest record: two texts, lists of id-and-value entries,
// tile coordinates, id lists, byte pairs, entries that carry a text, single
// values and a parameter map. Nothing here interprets the values, so most
// fields are named after the opcode that sets them.
//
// Opcodes (big-endian operands; counts are bytes):
//   1, 2     string with a leading byte: m_text, m_altText (a leading byte
//            other than 0 gives the empty text and is all that is read)
//   3, 4     count, then (uint16 id, int32, int32) each: m_op3Entries,
//            m_op4Entries
//   5, 15    uint16: m_op5Value, m_op15Value
//   6, 7, 9  byte: m_op6Value, m_op7Value, m_op9Value
//   8        m_op8Flag = true
//   10       count, then packed coordinates: m_op10Coords
//   12       packed coordinate: m_op12Coord
//   13       count, then uint16 ids: m_op13Ids
//   14       count, then byte pairs: m_op14Pairs
//   17       big smart: m_op17Id
//   18, 19   count, then (int32, int32, int32, plain string) each:
//            m_op18Entries, m_op19Entries
//   249      the parameter block (ConfigParamBlock.h)
//   others   no operands
// Every list opcode replaces its list. After decoding an empty m_altText
// becomes a copy of m_text. A record comes from a pool of 320 (the heap
// beyond). Configuration type 16 (ours).

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class QuestType final : public ConfigType<QuestType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::QUEST;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 320;

    struct IdValues {
        int32_t id = 0;
        int32_t first = 0;
        int32_t second = 0;
    };
    struct Pair {
        int32_t first = 0;
        int32_t second = 0;
    };
    struct TextEntry {
        int32_t first = 0;
        int32_t second = 0;
        int32_t third = 0;
        vmk::string text;
    };

    QuestType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~QuestType() override = default;

    static vmk::shared_ptr<QuestType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override;

    vmk::string m_text;
    vmk::string m_altText;
    vmk::vector<IdValues> m_op3Entries;
    vmk::vector<IdValues> m_op4Entries;
    int32_t m_op5Value = 0;
    int32_t m_op6Value = 0;
    int32_t m_op7Value = 0;
    bool m_op8Flag = false;
    int32_t m_op9Value = 0;
    vmk::vector<Coord> m_op10Coords;
    Coord m_op12Coord;
    vmk::vector<uint16_t> m_op13Ids;
    vmk::vector<Pair> m_op14Pairs;
    int32_t m_op15Value = 0;
    vmk::vector<TextEntry> m_op18Entries;
    vmk::vector<TextEntry> m_op19Entries;
    int32_t m_op17Id = -1;

private:
    const DataStatus* DecodeIdValues(CheckedPacket& packet, vmk::vector<IdValues>& list);
    const DataStatus* DecodeTextEntries(CheckedPacket& packet, vmk::vector<TextEntry>& list);
};

extern template class ConfigType<QuestType>;

} // namespace zun::game
