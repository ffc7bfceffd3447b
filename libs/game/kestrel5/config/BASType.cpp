#include "libs/game/kestrel5/config/BASType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <array>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<BASType>;

namespace {

using BASTypePool = MakeSharedPool<BASType, BASType::POOL_CAPACITY>;

// How an opcode's operands are read, and how many bytes the raw reads of
// the fast loop may touch for them (a big smart is read as four bytes
// whatever its width).
enum class Operands : uint8_t {
    NONE,           // no operands: the opcodes the format does not use
    CLEAR_FLAG,     // 53: no operands
    BIG_SMART,      // into BIG_SMART_FIELDS
    TWO_BIG_SMARTS, // 1
    TWO_BYTES,      // 26, 54: each times 4
    UINT16,         // 45
    SKIP,           // 29 to 37, 55, 56: read past
    CHECKED,        // 0 (the decode loop's), the lists 27, 28, 52
};
struct OpcodeForm {
    Operands operands = Operands::NONE;
    uint8_t rawBytes = 0;
};
constexpr std::array<OpcodeForm, 256> OPCODE_FORMS = [] {
    std::array<OpcodeForm, 256> forms{};
    forms[0] = {Operands::CHECKED, 0};
    forms[1] = {Operands::TWO_BIG_SMARTS, 8};
    for (int opcode : {2, 3, 4, 5, 6, 7, 8, 9, 38, 39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51}) {
        forms[opcode] = {Operands::BIG_SMART, 4};
    }
    forms[26] = forms[54] = {Operands::TWO_BYTES, 2};
    forms[27] = forms[28] = forms[52] = {Operands::CHECKED, 0};
    // Bytes read past by opcodes 29 to 37, 55 and 56.
    const uint8_t skips[] = {1, 2, 1, 2, 2, 1, 2, 2, 1};
    for (int opcode = 29; opcode <= 37; ++opcode) {
        forms[opcode] = {Operands::SKIP, skips[opcode - 29]};
    }
    forms[45] = {Operands::UINT16, 2};
    forms[55] = {Operands::SKIP, 3};
    forms[56] = {Operands::SKIP, 7};
    forms[53] = {Operands::CLEAR_FLAG, 0};
    return forms;
}();

// The single big smart opcodes' fields by opcode. Every entry holds a field:
// a table of null member pointers is not a safe constant (GCC writes some of
// them as offset 0).
using BigSmartField = int32_t BASType::*;
constexpr std::array<BigSmartField, 52> BIG_SMART_FIELDS = [] {
    std::array<BigSmartField, 52> fields{};
    for (BigSmartField& field : fields) {
        field = &BASType::m_value2; // never read: not a big smart opcode
    }
    fields[2] = &BASType::m_value2;
    fields[3] = &BASType::m_value3;
    fields[4] = &BASType::m_value4;
    fields[5] = &BASType::m_value5;
    fields[6] = &BASType::m_value6;
    fields[7] = &BASType::m_value7;
    fields[8] = &BASType::m_value8;
    fields[9] = &BASType::m_value9;
    fields[38] = &BASType::m_value38;
    fields[39] = &BASType::m_value39;
    fields[40] = &BASType::m_value40;
    fields[41] = &BASType::m_value41;
    fields[42] = &BASType::m_value42;
    fields[43] = &BASType::m_value43;
    fields[44] = &BASType::m_value44;
    fields[46] = &BASType::m_value46;
    fields[47] = &BASType::m_value47;
    fields[48] = &BASType::m_value48;
    fields[49] = &BASType::m_value49;
    fields[50] = &BASType::m_value50;
    fields[51] = &BASType::m_value51;
    return fields;
}();
static_assert([] {
    for (size_t opcode = BIG_SMART_FIELDS.size(); opcode < OPCODE_FORMS.size(); ++opcode) {
        if (OPCODE_FORMS[opcode].operands == Operands::BIG_SMART) {
            return false;
        }
    }
    return true;
}());

// The big smart opcodes, one bit each: the run loop tests the next opcode
// with a shift where the table would cost a second load.
constexpr uint64_t BIG_SMART_OPCODES = [] {
    uint64_t bits = 0;
    for (size_t opcode = 0; opcode < BIG_SMART_FIELDS.size(); ++opcode) {
        if (OPCODE_FORMS[opcode].operands == Operands::BIG_SMART) {
            bits |= uint64_t(1) << opcode;
        }
    }
    return bits;
}();

bool IsBigSmartOpcode(uint8_t opcode)
{
    return opcode < 64 && ((BIG_SMART_OPCODES >> opcode) & 1u) != 0;
}

// A run of single big smart opcodes from the raw bytes: `opcode` is read and
// `p` is at its value, four bytes of which are in the buffer. Content writes
// these opcodes in runs, and one tight loop per run spares the fast loop's
// jump through its switch per opcode. The run goes on while the next opcode
// and a four-byte value are before `pEnd`; the answer is the next opcode's
// position (the opcode not read). Each position hangs on the width before
// it, read after read: taken from the first byte in three steps, with the
// position kept as a pointer, it measured about 6% off a base animation
// set's decode against BigSmartAt's width and an index.
const uint8_t* ReadBigSmartRun(BASType& record, uint8_t opcode, const uint8_t* p, const uint8_t* pEnd)
{
    for (;;) {
        record.*BIG_SMART_FIELDS[opcode] = BigSmartAt(p).value;
        p += 2 + ((p[0] >> 6) & 2);
        if (pEnd - p < 5 || !IsBigSmartOpcode(p[0])) {
            return p;
        }
        opcode = p[0];
        ++p;
    }
}

// Whether the fast loop may read the opcode with `remaining` bytes after it.
bool FitsRaw(const OpcodeForm& form, uint64_t remaining)
{
    return form.operands != Operands::CHECKED && remaining >= form.rawBytes;
}

// The smallest weighted entry: a two-byte big smart, the weight and a value
// count of 0.
constexpr uint64_t LEAST_WEIGHTED_ENTRY_BYTES = 4;

} // namespace

vmk::shared_ptr<BASType> BASType::Create(ConfigTypeList* pList, int32_t id)
{
    return BASTypePool::Create(pList, id);
}

// The decode loop hands over the first opcode; the record's opcodes from
// there are read here, from the raw bytes, for as long as each one's
// operands are whole in the packet: no opcode of that loop can fail, so it
// needs none of the decode loop's checks, and the position stays in a
// register instead of going through the packet per read. A table gives each
// opcode's operand form and its field. The loop stops before the terminating
// 0, a list opcode or an opcode too near the end, and leaves that opcode to
// the decode loop, which hands it back to the checked reads of
// DecodeCheckedOpcode: a cut record is reported with the opcode cut short.
// Measured on the flat records' base animation sets alone, the decode takes
// about a quarter less time than when every opcode other than a big smart
// run went back through the decode loop and a switch of checked reads.
const DataStatus* BASType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    OpcodeForm form = OPCODE_FORMS[opcode];
    if (!FitsRaw(form, packet.GetRemaining())) {
        return DecodeCheckedOpcode(packet, opcode);
    }
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = packet.GetPos();
    for (;;) {
        switch (form.operands) {
        case Operands::BIG_SMART:
            pos = ReadBigSmartRun(*this, opcode, pData + pos, pData + size) - pData;
            break;
        case Operands::TWO_BIG_SMARTS: {
            const BigSmart first = BigSmartAt(pData + pos);
            const BigSmart second = BigSmartAt(pData + pos + first.width);
            m_value1a = first.value;
            m_value1b = second.value;
            pos += first.width + second.width;
            break;
        }
        case Operands::TWO_BYTES:
            (opcode == 26 ? m_value26a : m_value54a) = pData[pos] * 4;
            (opcode == 26 ? m_value26b : m_value54b) = pData[pos + 1] * 4;
            pos += 2;
            break;
        case Operands::UINT16:
            m_value45 = pData[pos] << 8 | pData[pos + 1];
            pos += 2;
            break;
        case Operands::SKIP:
            pos += form.rawBytes;
            break;
        case Operands::CLEAR_FLAG:
            m_flag53 = false;
            break;
        case Operands::NONE:
            break;
        case Operands::CHECKED:
            break; // never: FitsRaw turns these away
        }
        if (pos == size) {
            break; // the decode loop reports the missing 0
        }
        opcode = pData[pos];
        form = OPCODE_FORMS[opcode];
        if (!FitsRaw(form, size - pos - 1)) {
            break;
        }
        ++pos;
    }
    packet.SetPos(pos);
    return DataStatus::READY;
}

const DataStatus* BASType::DecodeCheckedOpcode(CheckedPacket& packet, uint8_t opcode)
{
    const OpcodeForm form = OPCODE_FORMS[opcode];
    switch (form.operands) {
    case Operands::BIG_SMART: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            this->*BIG_SMART_FIELDS[opcode] = value;
        }
        break;
    }
    case Operands::TWO_BIG_SMARTS: {
        const int32_t first = ReadBigSmart(packet);
        const int32_t second = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_value1a = first;
            m_value1b = second;
        }
        break;
    }
    case Operands::TWO_BYTES: {
        const int32_t first = packet.GetUInt8();
        const int32_t second = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 26 ? m_value26a : m_value54a) = first * 4;
            (opcode == 26 ? m_value26b : m_value54b) = second * 4;
        }
        break;
    }
    case Operands::UINT16: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_value45 = value;
        }
        break;
    }
    case Operands::SKIP:
        packet.Skip(form.rawBytes);
        break;
    case Operands::CLEAR_FLAG:
        m_flag53 = false;
        break;
    case Operands::NONE:
        break;
    case Operands::CHECKED:
        if (opcode == 52) {
            return DecodeWeightedList(packet);
        }
        if (opcode == 27 || opcode == 28) {
            const uint64_t count = packet.GetUInt8();
            packet.Skip(opcode == 27 ? count * 2 : count);
        }
        break;
    }
    return DataStatus::READY;
}

// Read whole into new lists, then swapped in: a list cut short leaves the
// record's lists as they were, and a second opcode 52 replaces the first.
// An entry's id, weight and value count are read raw while six bytes are
// left (the widest id and the two bytes), else through the checked reads;
// its values are copied raw once their count is known to fit.
const DataStatus* BASType::DecodeWeightedList(CheckedPacket& packet)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, LEAST_WEIGHTED_ENTRY_BYTES)) {
        return Refuse("weighted list longer than the bytes left");
    }
    vmk::Array<int32_t> ids(count);
    vmk::Array<int32_t> weights(count);
    vmk::Array<vmk::Array<int32_t>> lists(count);
    int32_t totalWeight = 0;
    const uint8_t* pData = packet.GetData();
    const uint64_t size = packet.GetSize();
    uint64_t pos = packet.GetPos();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t valueCount;
        if (size - pos >= 6) {
            const BigSmart id = BigSmartAt(pData + pos);
            pos += id.width;
            ids.data()[i] = id.value;
            weights.data()[i] = pData[pos];
            valueCount = pData[pos + 1];
            pos += 2;
        } else {
            packet.SetPos(pos);
            ids.data()[i] = packet.GetBigSmart();
            weights.data()[i] = packet.GetUInt8();
            valueCount = packet.GetUInt8();
            if (packet.HasFailed()) {
                return DataStatus::READY;
            }
            pos = packet.GetPos();
        }
        totalWeight += weights.data()[i];
        if (valueCount > size - pos) {
            packet.SetPos(pos);
            packet.Skip(valueCount); // fails the packet: the opcode is cut short
            return DataStatus::READY;
        }
        if (valueCount != 0) {
            vmk::Array<int32_t>& values = lists.data()[i];
            values.Resize(valueCount, vmk::Array<int32_t>::UNINITIALISED);
            for (uint32_t k = 0; k < valueCount; ++k) {
                values.data()[k] = pData[pos + k];
            }
            pos += valueCount;
        }
    }
    packet.SetPos(pos);
    m_weightedIds = std::move(ids);
    m_weights = std::move(weights);
    m_weightedLists = std::move(lists);
    m_totalWeight = totalWeight;
    return DataStatus::READY;
}

} // namespace zun::game
