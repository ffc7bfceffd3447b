// The two byte layouts of a component file. Every read goes through the
// checked packet: a file that ends early marks the packet failed, and the
// decoder reports it as outside the format instead of stopping. Counts read
// from the file are checked against the bytes left, or capped, before they
// size anything.

#include "libs/tidemark/sv2lib/util/IfType.h"

#include <cstring>

namespace zun::tidemark {

namespace {

constexpr uint32_t NONE_16 = 0xFFFF;

// Hook lists in the order newer-layout files store them, by the op that
// sets each at run time.
constexpr std::array<int32_t, 18> FILE_HOOK_OPS = {0,    1403, 1404, 1406, 1416, 1407, 1414, 1415, 1408,
                                                   1409, 1412, 1400, 1411, 1402, 1401, 1405, 1410, 1417};

// The record index of each of those lists, worked out once.
constexpr std::array<int32_t, FILE_HOOK_OPS.size()> FileHookIndices()
{
    std::array<int32_t, FILE_HOOK_OPS.size()> indices{};
    for (size_t i = 0; i < FILE_HOOK_OPS.size(); ++i) {
        indices[i] = IfType::HOOK_LOAD;
        for (size_t index = 1; index < IfType::HOOK_OPS.size(); ++index) {
            if (IfType::HOOK_OPS[index] == FILE_HOOK_OPS[i]) {
                indices[i] = int32_t(index);
            }
        }
    }
    return indices;
}
constexpr std::array<int32_t, FILE_HOOK_OPS.size()> FILE_HOOK_INDICES = FileHookIndices();
static_assert(FILE_HOOK_INDICES[0] == IfType::HOOK_LOAD && FILE_HOOK_INDICES[1] != IfType::HOOK_LOAD);

constexpr int32_t HOOK_ARG_INT = 0;
constexpr int32_t HOOK_ARG_STRING = 1;

// Flag bits composed by the older layout.
constexpr uint32_t FLAG_CONTINUE = 1u << 0;
constexpr uint32_t FLAG_TARGET_SHIFT = 11;
constexpr uint32_t FLAG_OK = 1u << 22;
constexpr uint32_t FLAG_INVENTORY_OPTION_1 = 1u << 23;

template <class Reader>
bool ReadBool(Reader& p)
{
    return p.GetUInt8() == 1;
}

template <class Reader>
int32_t ReadUInt16OrNone(Reader& p)
{
    const uint32_t value = p.GetUInt16();
    return value == NONE_16 ? -1 : int32_t(value);
}

int32_t ParentOf(const IfType& component, uint32_t value)
{
    return value == NONE_16 ? -1 : int32_t(uint32_t(component.GetGroup()) << 16 | value);
}

void SetFlag(IfType& component, uint32_t bit)
{
    component.m_flags = int32_t(uint32_t(component.m_flags) | bit);
}

// False at the end of the file (the list is left as it is); sets
// `malformed` for a bad argument kind or a list cut inside.
template <class Reader>
bool ReadHookList(Reader& p, IfType& component, uint64_t index, bool& malformed)
{
    if (p.GetPos() >= p.GetSize()) {
        return false;
    }
    const uint32_t count = p.GetUInt8();
    if (count == 0) {
        // Only a component decoded again can hold an older list here.
        if (component.m_hooks.IsMade()) {
            component.m_hooks.Edit(index).clear();
        }
        return true;
    }
    HookList& list = component.m_hooks.Edit(index);
    list.clear();
    list.resize(count);
    for (HookArg& arg : list) {
        const int32_t kind = p.GetUInt8();
        if (kind == HOOK_ARG_INT) {
            arg.m_int = p.GetInt32();
            arg.m_string.clear();
            arg.m_argType = HookArg::INTEGER;
        } else if (kind == HOOK_ARG_STRING) {
            p.GetString(arg.m_string);
            arg.m_int = 0;
            arg.m_argType = HookArg::STRING;
        } else {
            malformed = true;
            return false;
        }
    }
    if (p.HasFailed()) {
        malformed = true;
        return false;
    }
    component.m_hasHooks = true;
    return true;
}

template <class Reader>
bool ReadTriggerList(Reader& p, IfTriggerTable& table, uint64_t index, bool& malformed)
{
    if (p.GetPos() >= p.GetSize()) {
        return false;
    }
    const uint32_t count = p.GetUInt8();
    if (count == 0) {
        if (table.IsMade()) {
            table.Edit(index).clear();
        }
        return true;
    }
    if (p.GetRemaining() < uint64_t(count) * 4) {
        malformed = true;
        p.Skip(p.GetRemaining());
        return false;
    }
    vmk::vector<int32_t>& list = table.Edit(index);
    list.resize(count);
    for (int32_t& value : list) {
        value = p.GetInt32();
    }
    return true;
}

template <class Reader>
void ReadNewerTypeBlock(Reader& p, IfType& c)
{
    switch (c.m_type) {
    case IfTypes::LAYER:
        c.m_scrollWidth = p.GetUInt16();
        c.m_scrollHeight = p.GetUInt16();
        c.m_noClickThrough = ReadBool(p);
        break;
    case IfTypes::GRAPHIC:
        c.m_graphic = p.GetInt32();
        c.m_graphicAngle = p.GetUInt16();
        c.m_tiling = ReadBool(p);
        c.m_transparency = p.GetUInt8();
        c.m_outline = p.GetUInt8();
        c.m_shadowColour = p.GetInt32();
        c.m_verticalFlip = ReadBool(p);
        c.m_horizontalFlip = ReadBool(p);
        break;
    case IfTypes::MODEL:
        c.m_modelType = 1;
        c.m_modelId = ReadUInt16OrNone(p);
        c.m_modelXOffset = p.GetInt16();
        c.m_modelYOffset = p.GetInt16();
        c.m_xAngle = p.GetUInt16();
        c.m_yAngle = p.GetUInt16();
        c.m_zAngle = p.GetUInt16();
        c.m_zoom = p.GetUInt16();
        c.m_animation = ReadUInt16OrNone(p);
        c.m_orthographic = ReadBool(p);
        p.Skip(2);
        if (c.m_widthMode != 0) {
            c.m_modelReferenceWidth = p.GetUInt16();
        }
        if (c.m_heightMode != 0) {
            c.m_modelReferenceHeight = p.GetUInt16();
        }
        break;
    case IfTypes::TEXT:
        c.m_font = ReadUInt16OrNone(p);
        p.GetString(c.m_text);
        c.m_lineHeight = p.GetUInt8();
        c.m_xAlignment = p.GetUInt8();
        c.m_yAlignment = p.GetUInt8();
        c.m_textShadow = ReadBool(p);
        c.m_colour = p.GetInt32();
        break;
    case IfTypes::RECTANGLE:
        c.m_colour = p.GetInt32();
        c.m_filled = ReadBool(p);
        c.m_transparency = p.GetUInt8();
        break;
    case IfTypes::LINE:
        c.m_lineWidth = p.GetUInt8();
        c.m_colour = p.GetInt32();
        c.m_lineDirection = ReadBool(p);
        break;
    case IfTypes::SHAPE:
        c.m_colour = p.GetInt32();
        c.m_filled = ReadBool(p);
        c.m_transparency = p.GetUInt8();
        c.m_arcStart = p.GetUInt16();
        c.m_arcEnd = p.GetUInt16();
        if (!c.m_filled) {
            c.m_lineWidth = p.GetUInt8();
        }
        break;
    default:
        break;
    }
}

// The inventory arrays of a grid of width x height slots, capped.
void SizeInventory(IfType& c)
{
    uint64_t slots = uint64_t(uint32_t(c.m_width)) * uint64_t(uint32_t(c.m_height));
    if (slots > uint64_t(IfType::MAX_INVENTORY_SLOTS)) {
        slots = uint64_t(IfType::MAX_INVENTORY_SLOTS);
    }
    c.m_inventoryIds.assign(slots, 0);
    c.m_inventoryCounts.assign(slots, 0);
}

template <class Reader>
void ReadInventoryOptions(Reader& p, IfType& c)
{
    c.m_inventoryOptions.resize(uint64_t(IfType::INVENTORY_OPTIONS));
    vmk::string option;
    for (uint32_t i = 0; i < uint32_t(IfType::INVENTORY_OPTIONS); ++i) {
        p.GetString(option);
        if (!option.empty()) {
            c.m_inventoryOptions[i] = option;
            SetFlag(c, FLAG_INVENTORY_OPTION_1 << i);
        }
    }
}

// Conditions and condition scripts; false when a script's length runs past
// the file.
template <class Reader>
bool ReadOlderConditions(Reader& p, IfType& c, uint32_t conditions)
{
    c.m_conditionComparators.resize(conditions);
    c.m_conditionValues.resize(conditions);
    for (uint32_t i = 0; i < conditions; ++i) {
        c.m_conditionComparators[i] = p.GetUInt8();
        c.m_conditionValues[i] = p.GetUInt16();
    }
    const uint32_t scripts = p.GetUInt8();
    c.m_conditionScripts.resize(scripts);
    for (vmk::vector<int32_t>& script : c.m_conditionScripts) {
        const uint32_t length = p.GetUInt16();
        if (p.GetRemaining() < uint64_t(length) * 2) {
            p.Skip(p.GetRemaining() + 1);
            return false;
        }
        script.resize(length);
        for (int32_t& word : script) {
            word = ReadUInt16OrNone(p);
        }
    }
    return true;
}

template <class Reader>
void ReadOlderTypeBlocks(Reader& p, IfType& c)
{
    const int32_t type = c.m_type;
    if (type == IfTypes::LAYER) {
        c.m_scrollHeight = p.GetUInt16();
        c.m_hidden = ReadBool(p);
    }
    if (type == IfTypes::TEXT_LAYOUT) {
        p.Skip(3);
    }
    if (type == IfTypes::INVENTORY) {
        SizeInventory(c);
        constexpr std::array<uint32_t, 4> FLAG_BITS = {1u << 28, 1u << 30, 1u << 31, 1u << 29};
        for (uint32_t bit : FLAG_BITS) {
            if (ReadBool(p)) {
                SetFlag(c, bit);
            }
        }
        c.m_slotGapX = p.GetUInt8();
        c.m_slotGapY = p.GetUInt8();
        c.m_slotXOffsets.resize(uint64_t(IfType::INVENTORY_SLOT_GRAPHICS));
        c.m_slotYOffsets.resize(uint64_t(IfType::INVENTORY_SLOT_GRAPHICS));
        c.m_slotGraphics.resize(uint64_t(IfType::INVENTORY_SLOT_GRAPHICS));
        for (uint64_t i = 0; i < uint64_t(IfType::INVENTORY_SLOT_GRAPHICS); ++i) {
            if (ReadBool(p)) {
                c.m_slotXOffsets[i] = p.GetInt16();
                c.m_slotYOffsets[i] = p.GetInt16();
                c.m_slotGraphics[i] = p.GetInt32();
            } else {
                c.m_slotGraphics[i] = -1;
            }
        }
        ReadInventoryOptions(p, c);
    }
    if (type == IfTypes::TEXT_LAYOUT || type == IfTypes::TEXT) {
        c.m_xAlignment = p.GetUInt8();
        c.m_yAlignment = p.GetUInt8();
        c.m_lineHeight = p.GetUInt8();
        c.m_font = ReadUInt16OrNone(p);
        c.m_textShadow = ReadBool(p);
        if (type == IfTypes::TEXT) {
            p.GetString(c.m_text);
            p.GetString(c.m_secondText);
        }
    }
    if (type == IfTypes::RECTANGLE) {
        c.m_filled = ReadBool(p);
    }
    if (type == IfTypes::TEXT_LAYOUT || type == IfTypes::RECTANGLE || type == IfTypes::TEXT) {
        c.m_colour = p.GetInt32();
    }
    if (type == IfTypes::RECTANGLE || type == IfTypes::TEXT) {
        c.m_secondColour = p.GetInt32();
        c.m_mouseOverColour = p.GetInt32();
        c.m_secondMouseOverColour = p.GetInt32();
    }
    if (type == IfTypes::GRAPHIC) {
        c.m_graphic = p.GetInt32();
        c.m_secondGraphic = p.GetInt32();
    }
    if (type == IfTypes::MODEL) {
        c.m_modelType = 1;
        c.m_modelId = ReadUInt16OrNone(p);
        c.m_secondModelType = 1;
        c.m_secondModelId = ReadUInt16OrNone(p);
        c.m_animation = ReadUInt16OrNone(p);
        c.m_secondAnimation = ReadUInt16OrNone(p);
        c.m_zoom = p.GetUInt16();
        c.m_xAngle = p.GetUInt16();
        c.m_yAngle = p.GetUInt16();
    }
    if (type == IfTypes::INVENTORY_TEXT) {
        SizeInventory(c);
        c.m_xAlignment = p.GetUInt8();
        c.m_font = ReadUInt16OrNone(p);
        c.m_textShadow = ReadBool(p);
        c.m_colour = p.GetInt32();
        c.m_slotGapX = p.GetUInt16();
        c.m_slotGapY = p.GetUInt16();
        if (ReadBool(p)) {
            SetFlag(c, 1u << 30);
        }
        ReadInventoryOptions(p, c);
    }
    if (type == IfTypes::TOOLTIP) {
        p.GetString(c.m_text);
    }
}

// The bytes [start, end) of a packet that holds more (a whole group of
// files), read with a checked packet's rules: a read that would pass the end
// gives 0 (or an empty string), marks the reader failed and moves it to the
// end. The packet itself never fails: every read is checked here first.
class IfFileReader {
public:
    IfFileReader(zun::CheckedPacket& bytes, uint64_t start, uint64_t end)
        : m_bytes(bytes), m_pData(bytes.GetData()), m_pos(start), m_end(end)
    {
    }
    uint64_t GetPos() const { return m_pos; }
    uint64_t GetSize() const { return m_end; }
    uint64_t GetRemaining() const { return m_end - m_pos; }
    bool HasFailed() const { return m_failed; }

    uint8_t GetUInt8() { return uint8_t(Read<1>()); }
    int8_t GetInt8() { return int8_t(Read<1>()); }
    uint16_t GetUInt16() { return uint16_t(Read<2>()); }
    int16_t GetInt16() { return int16_t(Read<2>()); }
    int32_t GetUInt24() { return int32_t(Read<3>()); }
    int32_t GetInt32() { return int32_t(Read<4>()); }
    void Skip(uint64_t count)
    {
        if (Has(count)) {
            m_pos += count;
        }
    }
    // The packet's own reading (the same text conversion), once the
    // terminator is known to lie before the end.
    void GetString(vmk::string& destination)
    {
        // Most texts of a component are empty: one byte, nothing to convert.
        if (!m_failed && m_pos < m_end && m_pData[m_pos] == 0) {
            destination.clear();
            ++m_pos;
            return;
        }
        if (m_failed || m_pos >= m_end || memchr(m_pData + m_pos, 0, m_end - m_pos) == nullptr) {
            Fail();
            destination.clear();
            return;
        }
        m_bytes.SetPos(m_pos);
        m_bytes.GetString(destination);
        m_pos = m_bytes.GetPos();
    }

private:
    bool Has(uint64_t count)
    {
        if (!m_failed && count <= m_end - m_pos) [[likely]] {
            return true;
        }
        Fail();
        return false;
    }
    // `COUNT` (1 to 4) bytes, big-endian; 0 past the end. The count is
    // fixed at each call, so the bytes are put together without a loop.
    template <uint64_t COUNT>
    uint32_t Read()
    {
        static_assert(COUNT >= 1 && COUNT <= 4);
        if (!Has(COUNT)) {
            return 0;
        }
        const uint8_t* p = m_pData + m_pos;
        uint32_t value = p[0];
        if constexpr (COUNT >= 2) {
            value = value << 8 | p[1];
        }
        if constexpr (COUNT >= 3) {
            value = value << 8 | p[2];
        }
        if constexpr (COUNT >= 4) {
            value = value << 8 | p[3];
        }
        m_pos += COUNT;
        return value;
    }
    void Fail()
    {
        m_failed = true;
        m_pos = m_end;
    }

    zun::CheckedPacket& m_bytes;
    const uint8_t* m_pData;
    uint64_t m_pos;
    uint64_t m_end;
    bool m_failed = false;
};

template <class Reader>
bool DecodeNewerFrom(IfType& c, Reader& p, bool* pMalformed)
{
    p.GetUInt8();
    c.m_isNewFormat = true;
    c.m_type = p.GetUInt8();
    c.m_contentType = p.GetUInt16();
    c.m_x = p.GetInt16();
    c.m_y = p.GetInt16();
    c.m_width = p.GetUInt16();
    c.m_height = p.GetUInt16();
    c.m_widthMode = p.GetInt8();
    c.m_heightMode = p.GetInt8();
    c.m_xMode = p.GetInt8();
    c.m_yMode = p.GetInt8();
    c.m_layer = ParentOf(c, p.GetUInt16());
    c.m_hidden = ReadBool(p);
    ReadNewerTypeBlock(p, c);

    c.m_flags = p.GetUInt24();
    p.GetString(c.m_name);
    const uint32_t options = p.GetUInt8();
    if (options > 0) {
        c.m_options.resize(options);
        for (vmk::string& option : c.m_options) {
            p.GetString(option);
        }
    }
    c.m_dragDeadZone = p.GetUInt8();
    c.m_dragDeadTime = p.GetUInt8();
    c.m_dragInPlace = ReadBool(p);
    p.GetString(c.m_targetVerb);

    bool malformed = p.HasFailed();
    bool complete = !malformed;
    if (!malformed) {
        for (int32_t index : FILE_HOOK_INDICES) {
            complete &= ReadHookList(p, c, uint64_t(index), malformed);
            if (malformed) {
                break;
            }
        }
    }
    for (uint64_t i = 0; i < uint64_t(IfType::TRIGGER_COUNT) && !malformed; ++i) {
        complete &= ReadTriggerList(p, c.m_triggers, i, malformed);
    }
    malformed |= p.HasFailed();
    if (pMalformed != nullptr) {
        *pMalformed = malformed;
    }
    return complete && !malformed;
}

template <class Reader>
bool DecodeOlderFrom(IfType& c, Reader& p, bool* pMalformed)
{
    c.m_type = p.GetUInt8();
    c.m_buttonType = p.GetUInt8();
    c.m_contentType = p.GetUInt16();
    c.m_x = p.GetInt16();
    c.m_y = p.GetInt16();
    c.m_width = p.GetUInt16();
    c.m_height = p.GetUInt16();
    c.m_transparency = p.GetUInt8();
    c.m_layer = ParentOf(c, p.GetUInt16());
    c.m_mouseOverComponent = ReadUInt16OrNone(p);
    const uint32_t conditions = p.GetUInt8();
    if (ReadOlderConditions(p, c, conditions)) {
        ReadOlderTypeBlocks(p, c);
    }

    const int32_t button = c.m_buttonType;
    if (button == IfType::BUTTON_TARGET || c.m_type == IfTypes::INVENTORY) {
        p.GetString(c.m_targetVerb);
        p.GetString(c.m_targetName);
        SetFlag(c, (p.GetUInt16() & 0x3Fu) << FLAG_TARGET_SHIFT);
    }
    if (button == IfType::BUTTON_OK || button == IfType::BUTTON_SELECT || button == IfType::BUTTON_SELECT_OTHER || button == IfType::BUTTON_CONTINUE) {
        p.GetString(c.m_buttonText);
        if (c.m_buttonText.empty()) {
            c.m_buttonText = button == IfType::BUTTON_OK ? "Ok" : button == IfType::BUTTON_CONTINUE ? "Continue" : "Select";
        }
    }
    if (button == IfType::BUTTON_OK || button == IfType::BUTTON_SELECT || button == IfType::BUTTON_SELECT_OTHER) {
        SetFlag(c, FLAG_OK);
    }
    if (button == IfType::BUTTON_CONTINUE) {
        SetFlag(c, FLAG_CONTINUE);
    }
    const bool failed = p.HasFailed();
    if (pMalformed != nullptr) {
        *pMalformed = failed;
    }
    return !failed;
}

} // namespace

bool IfType::DecodeNewer(IfType& component, zun::CheckedPacket& packet, bool* pMalformed)
{
    return DecodeNewerFrom(component, packet, pMalformed);
}

bool IfType::DecodeOlder(IfType& component, zun::CheckedPacket& packet, bool* pMalformed)
{
    return DecodeOlderFrom(component, packet, pMalformed);
}

bool IfType::DecodeNewer(IfType& component, zun::CheckedPacket& bytes, uint64_t start, uint64_t end, bool* pMalformed)
{
    IfFileReader reader(bytes, start, end);
    return DecodeNewerFrom(component, reader, pMalformed);
}

bool IfType::DecodeOlder(IfType& component, zun::CheckedPacket& bytes, uint64_t start, uint64_t end, bool* pMalformed)
{
    IfFileReader reader(bytes, start, end);
    return DecodeOlderFrom(component, reader, pMalformed);
}

} // namespace zun::tidemark
