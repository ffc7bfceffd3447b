#pragma once
// The engine's parameter-type record: the variable type of one kind of
// parameter that records carry in their parameter maps, with its default
// integer and text.
//
// Opcodes (big-endian operands):
//   1     byte: m_type = the script type of that legacy character (null
//         when none has it)
//   2     int32: m_defaultInt
//   4     m_flag = false
//   5     string: m_defaultString
//   101   smart (one or two bytes): m_type = the script type of that id
//   others no operands
// A record comes from a pool of 640 (the heap beyond). Configuration type 11.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class ScriptVarType;

class ParamType final : public ConfigType<ParamType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::PARAM;
    static constexpr int POOL_CAPACITY = 640;

    ParamType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~ParamType() override = default;

    static vmk::shared_ptr<ParamType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Not owned: the script types outlive every record.
    const ScriptVarType* m_type = nullptr;
    int32_t m_defaultInt = 0;
    vmk::string m_defaultString;
    bool m_flag = true;
};

extern template class ConfigType<ParamType>;

} // namespace zun::game
