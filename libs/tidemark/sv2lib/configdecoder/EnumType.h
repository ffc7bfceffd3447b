#pragma once
// An enumeration: a table from integer keys to values of one kind, integers
// or strings, with the value that stands for an absent key. Content uses it
// as a lookup table; the script machine reads it through its enumeration
// commands (the lookups below). Configuration group 8, one file per id, a
// cache of 64 records.
//
// Opcodes:
//   1  byte: keyType          3  string: defaultString
//   2  byte: valueType        4  int32: defaultInt
//   5  uint16 n, n (int32 key, string): keys and stringValues
//   6  uint16 n, n (int32 key, int32): keys and intValues
//   others read nothing
// Opcodes 5 and 6 replace the entries, and each empties the other value
// array: keys and the array of the last list opcode stay parallel, so a
// file that carries both holds the entries of the later one. Keys keep file
// order and may repeat; a lookup takes the first equal key.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class EnumType {
public:
    // The type character of string values.
    static constexpr uint16_t STRING_TYPE = 's';

    explicit EnumType(int32_t id) { (void)id; }

    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // Never null; a missing id gives the defaults.
    static vmk::shared_ptr<EnumType> Get(int32_t id);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    int32_t GetSize() const { return count; }

    // The value of the first entry whose key is `key`, or the default: the
    // untyped lookup of the script machine, which reads strings when the
    // value type is 's' and integers otherwise.
    int32_t GetIntValue(int32_t key) const;
    const vmk::string& GetStringValue(int32_t key) const;
    // The typed lookup: the default as well when the script's key or value
    // type is not the record's.
    int32_t GetIntValue(uint16_t expectedKeyType, uint16_t expectedValueType, int32_t key) const;
    const vmk::string& GetStringValue(uint16_t expectedKeyType, uint16_t expectedValueType, int32_t key) const;

    uint16_t keyType = 0;
    uint16_t valueType = 0;
    vmk::string defaultString = vmk::string(NullText);
    int32_t defaultInt = 0;
    int32_t count = 0;
    vmk::vector<int32_t> keys;
    vmk::vector<int32_t> intValues;
    vmk::vector<vmk::string> stringValues;

private:
    void DecodeStringEntries(zun::CheckedPacket& packet);
    void DecodeIntEntries(zun::CheckedPacket& packet);
    // Index of the first entry of `key`, or -1.
    int32_t Find(int32_t key) const;
    bool HasTypes(uint16_t expectedKeyType, uint16_t expectedValueType) const
    {
        return keyType == expectedKeyType && valueType == expectedValueType;
    }
};

} // namespace zun::tidemark
