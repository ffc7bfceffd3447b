#pragma once
// The configuration types that exist here only as records and object pools:
// their opcode decoders are not part of this client yet. A record of one
// decodes no opcode (each is answered MISSING without reading an operand),
// so it keeps its id and list and nothing else. Records come from the
// type's pool, registered before main by the configuration pools unit.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cstdint>

namespace zun::game {

template <class T, int CAPACITY>
class BaseOnlyConfigType : public ConfigType<T> {
public:
    static constexpr int POOL_CAPACITY = CAPACITY;
    using Pool = MakeSharedPool<T, CAPACITY>;

    BaseOnlyConfigType(ConfigTypeList* pList, int32_t id) : ConfigType<T>(pList, id) {}

    // A record from the type's pool (from the heap when it is full).
    static vmk::shared_ptr<T> Create(ConfigTypeList* pList, int32_t id) { return Pool::Create(pList, id); }

    const DataStatus* DecodeOpcode(CheckedPacket&, uint8_t) override { return DataStatus::MISSING; }
    void PostDecode() override {}
};

} // namespace zun::game
