#include "libs/game/kestrel5/config/ConfigParamBlock.h"

#include "libs/vmk/Containers.h"

#include <utility>

namespace zun::game {

namespace {

// Kind, key and at least a text's NUL.
constexpr uint64_t LEAST_PAIR_BYTES = 5;
constexpr uint8_t KIND_STRING = 1;

} // namespace

const char* DecodeParamBlock(CheckedPacket& packet, vmk::shared_ptr<ConfigParamMap>& map)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return nullptr;
    }
    if (count * LEAST_PAIR_BYTES > packet.GetRemaining()) {
        return "parameter list longer than the bytes left";
    }
    vmk::vector<std::pair<int32_t, VarValue>> pairs;
    pairs.reserve(count);
    for (uint32_t i = 0; i < count && !packet.HasFailed(); ++i) {
        const uint8_t kind = packet.GetUInt8();
        const int32_t key = packet.GetUInt24();
        VarValue value;
        if (kind == KIND_STRING) {
            vmk::string text;
            packet.GetString(text);
            value.SetString(std::move(text));
        } else {
            value.SetInt(packet.GetInt32());
        }
        pairs.emplace_back(key, std::move(value));
    }
    if (packet.HasFailed()) {
        return nullptr;
    }
    if (map.get() == nullptr) {
        map = vmk::make_shared<ConfigParamMap>();
    }
    map->m_values.reserve(map->m_values.size() + count);
    for (auto& [key, value] : pairs) {
        map->m_values.emplace(key, std::move(value));
    }
    return nullptr;
}

} // namespace zun::game
