// Decodes the input as a variable type record and as a sky box record, and
// reads it as one value of each base kind on both packet classes. Decoders
// may refuse the input but never read outside it or stop; a value read
// writes back and reads again as the same value.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/SkyBoxType.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"

#include <cstdint>
#include <cstdlib>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::game::BaseVarType;
using zun::game::ScriptVarType;
using zun::game::SkyBoxType;
using zun::game::VarType;
using zun::game::VarValue;
using zun::fuzz::Check;

// A decoded record ends on its 0 (READY) or is refused (MISSING).
void CheckEnd(const DataStatus* status, const CheckedPacket& packet, const uint8_t* pData)
{
    Check(packet.GetPos() <= packet.GetSize());
    if (status == DataStatus::READY) {
        Check(!packet.HasFailed() && packet.GetPos() >= 1 && pData[packet.GetPos() - 1] == 0);
    } else {
        Check(status == DataStatus::MISSING && packet.HasFailed());
    }
}

template <class READ_PACKET, class WRITE_PACKET>
void RoundTrip(const BaseVarType* pKind, const uint8_t* pData, size_t size)
{
    READ_PACKET in(pData, size);
    VarValue value;
    pKind->ReadValue(value, in);
    Check(value.GetType() == pKind);
    if (in.HasFailed()) {
        return;
    }
    // Room for the text's UTF-8 length, which the text writer asks for.
    WRITE_PACKET out(in.GetPos() * 3 + 2);
    pKind->WriteValue(value, out);
    READ_PACKET again(out.GetData(), out.GetPos());
    if (pKind == BaseVarType::STRING) {
        again.Skip(1); // the leading 0 of the written form
    }
    VarValue reread;
    pKind->ReadValue(reread, again);
    Check(!again.HasFailed() && again.GetPos() == again.GetSize());
    // A level comes back as its low byte, which a read level already is;
    // code-page bytes without a character drop out on the first read.
    Check(reread == value);
    Check(reread.Hash() == value.Hash());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BaseVarType::CreateAll();
    ScriptVarType::CreateAll();
    zun::game::SetConfigLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    {
        CheckedPacket packet(pData, size);
        VarType record(nullptr, 1, nullptr);
        const DataStatus* status = record.DecodeRecord(packet);
        CheckEnd(status, packet, pData);
        const ScriptVarType* pType = record.GetDataType();
        Check(pType == nullptr || ScriptVarType::FromId(pType->id) == pType);
        Check(record.GetLifetime() != nullptr && record.GetTransmitLevel() != nullptr);
        Check(record.GetOpcode110Value() >= 0 && record.GetOpcode110Value() <= 0xFFFF);
    }
    {
        CheckedPacket packet(pData, size);
        vmk::shared_ptr<SkyBoxType> record = SkyBoxType::Create(nullptr, 2);
        CheckEnd(record->DecodeRecord(packet), packet, pData);
        Check(record->values2.size() <= 255);
        Check(record->value1 >= 0 && record->value1 <= 0xFFFF);
        Check(record->value3 >= 0 && record->value3 <= 0xFF && record->value4 >= 0 && record->value4 <= 0xFF);
        Check(record->value5 >= -1 && record->value6 >= -1);
    }
    for (int32_t id = 0; id < BaseVarType::ENUM_SIZE; ++id) {
        const BaseVarType* pKind = BaseVarType::TryFromId(id);
        RoundTrip<CheckedPacket, zun::Packet>(pKind, pData, size);
        RoundTrip<zun::tidemark::CheckedPacket, zun::tidemark::Packet>(pKind, pData, size);
    }
    return 0;
}
