// Decodes the input as each of the client's configuration record types read
// one id at a time, and as a bare parameter table. Decoding never reads
// outside the input or stops; a record keeps whole entries only (its counts
// match its arrays), a var-bit's reads and writes touch its field alone,
// and parameter lookups answer for every id.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientStringType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::fuzz::Check;

template <class R>
void Decode(R& record, const uint8_t* pData, size_t size)
{
    CheckedPacket packet(pData, size);
    const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
    Check(packet.GetPos() <= packet.GetSize());
    if (packet.HasFailed()) {
        Check(!result.IsComplete());
    }
    if (result.IsComplete()) {
        RunPostDecode(record);
    }
}

void CheckTable(const ParamTable& table, int32_t seed)
{
    for (const auto& [id, value] : table) {
        Check(id >= 0 && id <= 0xFFFFFF);
        const int32_t number = GetIntParam(table, ConfigGroups::PARAM_SET, 1, id, seed);
        Check(value.isString ? number == seed : number == value.intValue);
        const vmk::string text = GetStringParam(table, ConfigGroups::PARAM_SET, 1, id, "d");
        Check(value.isString ? text == value.stringValue : text == "d");
    }
    Check(GetIntParam(table, ConfigGroups::PARAM_SET, 1, 1 << 24, seed) == seed);
}

int32_t Int32At(const uint8_t* pData, size_t size, size_t at)
{
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        value = value << 8 | (i < size ? pData[i] : 0);
    }
    return int32_t(value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConfigRecordLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    {
        EnumType record(1);
        Decode(record, pData, size);
        Check(record.count == int32_t(record.keys.size()));
        Check(record.intValues.empty() || record.stringValues.empty());
        Check(record.intValues.size() == record.keys.size() || record.stringValues.size() == record.keys.size());
        for (int32_t key : record.keys) {
            (void)record.GetIntValue(key);
            (void)record.GetStringValue(key);
        }
        (void)record.GetStringValue(record.keyType, record.valueType, Int32At(pData, size, 0));
    }
    {
        InvType record(1);
        Decode(record, pData, size);
        Check(record.size >= 0 && record.size <= 0xFFFF);
    }
    {
        VarBitType record{int32_t(size)};
        Decode(record, pData, size);
        Check(record.baseVar >= 0 && record.baseVar <= 0xFFFF);
        const int32_t variable = Int32At(pData, size, 0);
        const int32_t value = Int32At(pData, size, 4);
        const int32_t written = record.Write(variable, value);
        if (record.IsValid()) {
            const uint32_t mask = VarBitType::GetMask(record.highBit - record.lowBit);
            Check(uint32_t(record.Read(written)) == (uint32_t(value) & mask));
            Check(((uint32_t(written) ^ uint32_t(variable)) & ~(mask << record.lowBit)) == 0);
            Check(record.Write(variable, record.Read(variable)) == variable);
        } else {
            Check(written == variable && record.Read(variable) == 0);
        }
    }
    {
        ParamType record(1);
        Decode(record, pData, size);
    }
    {
        ParamSetType record(7);
        Decode(record, pData, size);
        Check(record.id == 7);
        CheckTable(record.params, Int32At(pData, size, 0));
    }
    {
        VarPlayerType record(1);
        Decode(record, pData, size);
        Check(record.clientCode >= 0 && record.clientCode <= 0xFFFF);
        VarClientType client(1);
        Decode(client, pData, size);
        VarClientStringType text(1);
        Decode(text, pData, size);
    }
    {
        ParamTable table;
        CheckedPacket packet(pData, size);
        DecodeParamTable(packet, table);
        Check(packet.GetPos() <= packet.GetSize());
        Check(table.size() <= (size > 0 ? pData[0] : 0));
        CheckTable(table, 3);
    }
    return 0;
}
