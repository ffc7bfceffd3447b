#pragma once
// The type of one parameter id: whether the parameter is a string ('s') or
// an integer (any other type character, 0 included), and the value that
// stands for it when a record does not list it. The script machine reads a
// record's parameter with the kind and the default its type declares.
// Configuration group 11, one file per parameter id, a cache of 64 records.
//
// Opcodes:
//   1  byte: type, the code-page character as its 16-bit code (0 stays 0)
//   2  int32: defaultInt
//   4  defaultFlag = false (nothing reads the flag)
//   5  string: defaultString
//   others, 3 included, read nothing

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ParamType {
public:
    static constexpr uint16_t STRING_TYPE = 's';

    explicit ParamType(int32_t id) { (void)id; }

    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // Never null; a missing id gives an integer parameter of default 0.
    static vmk::shared_ptr<ParamType> Get(int32_t id);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    bool IsString() const { return type == STRING_TYPE; }

    uint16_t type = 0;
    int32_t defaultInt = 0;
    vmk::string defaultString;
    bool defaultFlag = true;
};

} // namespace zun::tidemark
