#include "libs/game/kestrel5/config/IDKType.h"

#include "libs/game/kestrel5/config/RecordReads.h"
#include "libs/game/kestrel5/config/SubstitutionList.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <bit>
#include <utility>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<IDKType>;

namespace {

using IDKTypePool = MakeSharedPool<IDKType, IDKType::POOL_CAPACITY>;

constexpr uint64_t LEAST_BIG_SMART_BYTES = 2;

// One element per bit up to the highest set one: the set bits numbered in
// order from the lowest, the clear ones -1.
vmk::Array<int32_t> SlotsOfMask(uint16_t mask)
{
    const uint32_t length = uint32_t(std::bit_width(mask));
    vmk::Array<int32_t> slots(length);
    int32_t next = 0;
    for (uint32_t bit = 0; bit < length; ++bit) {
        slots[bit] = (mask >> bit) & 1u ? next++ : -1;
    }
    return slots;
}

// A substitution list's `count` pairs at `pBytes`, every byte of them
// readable, into its two lists.
void PairsAt(const uint8_t* pBytes, uint32_t count, vmk::Array<uint16_t>& find, vmk::Array<uint16_t>& replace)
{
    vmk::Array<uint16_t> newFind;
    vmk::Array<uint16_t> newReplace;
    newFind.Resize(count, vmk::Array<uint16_t>::UNINITIALISED);
    newReplace.Resize(count, vmk::Array<uint16_t>::UNINITIALISED);
    uint16_t* pFind = newFind.data();
    uint16_t* pReplace = newReplace.data();
    for (uint32_t i = 0; i < count; ++i, pBytes += SubstitutionList::ENTRY_BYTES) {
        pFind[i] = uint16_t(pBytes[0] << 8 | pBytes[1]);
        pReplace[i] = uint16_t(pBytes[2] << 8 | pBytes[3]);
    }
    find = std::move(newFind);
    replace = std::move(newReplace);
}

} // namespace

vmk::shared_ptr<IDKType> IDKType::Create(ConfigTypeList* pList, int32_t id)
{
    return IDKTypePool::Create(pList, id);
}

const DataStatus* IDKType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (TakeOrderedRun(packet, opcode, [this](auto... run) { return DecodeRun(run...); })) [[likely]] {
        return DataStatus::READY;
    }
    return DecodeCheckedOpcode(packet, opcode);
}

// Content writes a kit's opcodes in ascending order: body part, models,
// perhaps the substitutions and masks, then the head models. The run takes
// them in that order straight from the bytes, in one call, each opcode
// behind a branch of its own that the predictor learns; the switch of one
// opcode per call took a mispredicted jump for most opcodes and kept the
// position in the packet. An opcode is taken only when its longest operands
// and the next opcode's byte are in the packet, so nothing here fails or is
// refused. `pos` is where the operands of the opcode at hand start. The run
// stops at the first opcode it does not take (the record's 0, one out of
// that order, one near the end of the packet) and answers where its
// operands would start: the decode loop reads that opcode again, and
// DecodeCheckedOpcode takes it when it was the first. Measured on the flat
// records' benchmark, a kit decodes in about two thirds of the time the
// switch took.
uint64_t IDKType::DecodeRun(const uint8_t* pData, uint64_t size, uint64_t pos, uint8_t opcode)
{
    // Whether the count byte at `pos`, that many entries of at most
    // `entryBytes` each and the next opcode are in the packet.
    const auto listFits = [&](uint64_t entryBytes) {
        const uint64_t left = size - pos;
        return left >= 2 && left - 2 >= pData[pos] * entryBytes;
    };

    if (opcode == 1) {
        if (size - pos < 2) {
            return pos;
        }
        m_bodyPart = pData[pos];
        opcode = pData[pos + 1];
        pos += 2;
    }
    if (opcode == 2) {
        if (!listFits(4)) {
            return pos;
        }
        vmk::Array<int32_t> models(pData[pos]);
        ++pos;
        for (int32_t& model : models) {
            const BigSmart read = BigSmartAt(pData + pos);
            model = read.value;
            pos += read.width;
        }
        m_modelIds = std::move(models);
        opcode = pData[pos];
        ++pos;
    }
    if (opcode == 3) {
        if (size - pos < 1) {
            return pos;
        }
        m_notSelectable = true;
        opcode = pData[pos];
        ++pos;
    }
    if (opcode == 40) {
        if (!listFits(SubstitutionList::ENTRY_BYTES)) {
            return pos;
        }
        const uint32_t count = pData[pos];
        PairsAt(pData + pos + 1, count, m_recolourFind, m_recolourReplace);
        pos += 1 + SubstitutionList::ENTRY_BYTES * count;
        opcode = pData[pos];
        ++pos;
    }
    if (opcode == 41) {
        if (!listFits(SubstitutionList::ENTRY_BYTES)) {
            return pos;
        }
        const uint32_t count = pData[pos];
        PairsAt(pData + pos + 1, count, m_retextureFind, m_retextureReplace);
        pos += 1 + SubstitutionList::ENTRY_BYTES * count;
        opcode = pData[pos];
        ++pos;
    }
    if (opcode == 44) {
        if (size - pos < 3) {
            return pos;
        }
        m_recolourSlots = SlotsOfMask(uint16_t(pData[pos] << 8 | pData[pos + 1]));
        opcode = pData[pos + 2];
        pos += 3;
    }
    if (opcode == 45) {
        if (size - pos < 3) {
            return pos;
        }
        m_retextureSlots = SlotsOfMask(uint16_t(pData[pos] << 8 | pData[pos + 1]));
        opcode = pData[pos + 2];
        pos += 3;
    }
    while (opcode >= 60 && opcode <= 64 && size - pos >= 5) {
        const BigSmart read = BigSmartAt(pData + pos);
        m_headModelIds[opcode - 60] = read.value;
        pos += read.width;
        opcode = pData[pos];
        ++pos;
    }
    return pos;
}

// The opcodes the run leaves: unknown ones, and any whose operands may run
// past the packet's end, which the checked reads fail or refuse.
const DataStatus* IDKType::DecodeCheckedOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_bodyPart = value;
        }
        break;
    }
    case 2: {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        if (!ListFits(packet, count, LEAST_BIG_SMART_BYTES)) {
            return Refuse("model list longer than the bytes left");
        }
        vmk::Array<int32_t> models(count);
        for (uint32_t i = 0; i < count; ++i) {
            models[i] = ReadBigSmart(packet);
        }
        if (!packet.HasFailed()) {
            m_modelIds = std::move(models);
        }
        break;
    }
    case 3:
        m_notSelectable = true;
        break;
    case 40:
    case 41: {
        SubstitutionList list;
        const char* pRefusal = list.Read(packet);
        if (pRefusal != nullptr) {
            return Refuse(pRefusal);
        }
        if (!packet.HasFailed()) {
            list.MoveTo(opcode == 40 ? m_recolourFind : m_retextureFind,
                        opcode == 40 ? m_recolourReplace : m_retextureReplace);
        }
        break;
    }
    case 44:
    case 45: {
        const uint16_t mask = packet.GetUInt16();
        if (!packet.HasFailed()) {
            (opcode == 44 ? m_recolourSlots : m_retextureSlots) = SlotsOfMask(mask);
        }
        break;
    }
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: {
        const int32_t value = ReadBigSmart(packet);
        if (!packet.HasFailed()) {
            m_headModelIds[opcode - 60] = value;
        }
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
