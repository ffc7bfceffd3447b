#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

ConfigRecordCache<EnumType>& EnumTypes()
{
    static ConfigRecordCache<EnumType> s_cache(ConfigGroups::ENUM, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

// Bytes of a string entry at least (a key and an empty string) and of an
// integer entry: room is made for the entries the bytes can hold, not for
// the count the file declares.
constexpr uint64_t MIN_STRING_ENTRY = 5;
constexpr uint64_t INT_ENTRY = 8;

} // namespace

void EnumType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    EnumTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<EnumType> EnumType::Get(int32_t id)
{
    return EnumTypes().Get(id);
}

void EnumType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        keyType = packet.GetUInt8();
        break;
    case 2:
        valueType = packet.GetUInt8();
        break;
    case 3:
        packet.GetString(defaultString);
        break;
    case 4:
        defaultInt = packet.GetInt32();
        break;
    case 5:
        DecodeStringEntries(packet);
        break;
    case 6:
        DecodeIntEntries(packet);
        break;
    default:
        break;
    }
}

// Both lists replace the entries and empty the other value array, so that
// keys and the array of the last list stay parallel. Whole entries only: an
// entry cut by the end of the bytes is not kept, so count stays the length
// of keys and of the value array.
void EnumType::DecodeStringEntries(zun::CheckedPacket& packet)
{
    const uint32_t n = packet.GetUInt16();
    keys.clear();
    intValues.clear();
    stringValues.clear();
    const size_t room = size_t(std::min<uint64_t>(n, packet.GetRemaining() / MIN_STRING_ENTRY));
    keys.reserve(room);
    stringValues.reserve(room);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t key = packet.GetInt32();
        vmk::string value;
        packet.GetString(value);
        if (packet.HasFailed()) {
            break;
        }
        keys.push_back(key);
        stringValues.push_back(std::move(value));
    }
    count = int32_t(keys.size());
}

void EnumType::DecodeIntEntries(zun::CheckedPacket& packet)
{
    const uint32_t n = packet.GetUInt16();
    keys.clear();
    intValues.clear();
    stringValues.clear();
    const size_t whole = size_t(std::min<uint64_t>(n, packet.GetRemaining() / INT_ENTRY));
    keys.resize(whole);
    intValues.resize(whole);
    for (size_t i = 0; i < whole; ++i) {
        keys[i] = packet.GetInt32();
        intValues[i] = packet.GetInt32();
    }
    count = int32_t(whole);
    if (whole < n) {
        // The bytes end inside the entries: the packet fails as the reads
        // of the missing ones would.
        packet.Skip(packet.GetRemaining() + 1);
    }
}

int32_t EnumType::Find(int32_t key) const
{
    const auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? -1 : int32_t(it - keys.begin());
}

int32_t EnumType::GetIntValue(int32_t key) const
{
    const int32_t index = Find(key);
    // An entry of a string enumeration has no integer: the default answers.
    return index >= 0 && size_t(index) < intValues.size() ? intValues[size_t(index)] : defaultInt;
}

const vmk::string& EnumType::GetStringValue(int32_t key) const
{
    const int32_t index = Find(key);
    return index >= 0 && size_t(index) < stringValues.size() ? stringValues[size_t(index)] : defaultString;
}

int32_t EnumType::GetIntValue(uint16_t expectedKeyType, uint16_t expectedValueType, int32_t key) const
{
    return HasTypes(expectedKeyType, expectedValueType) ? GetIntValue(key) : defaultInt;
}

const vmk::string& EnumType::GetStringValue(uint16_t expectedKeyType, uint16_t expectedValueType,
                                            int32_t key) const
{
    return HasTypes(expectedKeyType, expectedValueType) ? GetStringValue(key) : defaultString;
}

} // namespace zun::tidemark
