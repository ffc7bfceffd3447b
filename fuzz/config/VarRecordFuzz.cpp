// Decodes the input as a bit-field variable record and as the client's
// variable type, both through the whole decode loop and, as the client
// reads a server-sent variable's type, by its first opcode alone. Decoders
// may refuse the input but never read outside it or stop; a decoded bit
// range stays within 0 to 31 and its bit arithmetic agrees with itself.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "projects/etclient/vars/ClientVarType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using zun::CheckedPacket;
using zun::ClientVarType;
using zun::DataStatus;
using zun::game::ScriptVarType;
using zun::game::VarBitType;
using zun::fuzz::Check;

void CheckBits(const VarBitType& record, const uint8_t* pData, size_t size)
{
    const int32_t lowest = record.GetLowestBit();
    const int32_t highest = record.GetHighestBit();
    Check(lowest >= 0 && lowest <= highest && highest <= 31);
    int32_t current = 0;
    int32_t value = 0;
    for (size_t i = 0; i < size && i < 8; ++i) {
        (i < 4 ? current : value) = int32_t(uint32_t((i < 4 ? current : value)) << 8 | pData[i]);
    }
    bool fitted = false;
    const int32_t placed = record.SetBits(current, value, &fitted);
    const uint32_t outside = ~(record.GetMask() << lowest);
    Check((uint32_t(placed) & outside) == (uint32_t(current) & outside));
    if (fitted) {
        Check(record.GetBits(placed) == value);
    } else {
        Check(placed == current);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::game::BaseVarType::CreateAll();
    ScriptVarType::CreateAll();
    zun::game::SetConfigLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    {
        CheckedPacket packet(pData, size);
        vmk::shared_ptr<VarBitType> record = VarBitType::Create(nullptr, 1);
        const DataStatus* status = record->DecodeRecord(packet);
        Check(packet.GetPos() <= packet.GetSize());
        Check(status == DataStatus::READY || status == DataStatus::NOTLOADED || status == DataStatus::MISSING);
        Check(record->GetBaseVar().get() == nullptr);
        CheckBits(*record, pData, size);
    }
    {
        CheckedPacket packet(pData, size);
        ClientVarType record(nullptr, 2);
        const DataStatus* status = record.DecodeRecord(packet);
        Check(packet.GetPos() <= packet.GetSize());
        Check(status == DataStatus::READY || status == DataStatus::MISSING);
        Check(record.GetLifetime() != nullptr);
        const ScriptVarType* pType = record.GetDataType();
        Check(pType == nullptr || ScriptVarType::FromId(pType->id) == pType);
        Check(record.GetDefaultValue().IsEmpty() == (pType == nullptr));
    }
    {
        CheckedPacket packet(pData, size);
        const uint8_t opcode = packet.GetUInt8();
        if (!packet.HasFailed()) {
            ClientVarType record(nullptr, 3);
            record.DecodeOpcode(packet, opcode);
            Check(packet.GetPos() <= packet.GetSize());
        }
    }
    return 0;
}
