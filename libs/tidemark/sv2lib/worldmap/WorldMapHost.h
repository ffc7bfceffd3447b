#pragma once
// What the world-map manager needs of the client: time, the player's
// privilege and held keys, the world's members flag, the press origin of
// the touch, the scripts of map-element events, the minimenu and the two
// messages a tap sends. The client implements it; tests record it.

#include "libs/game/kestrel5/coord/Coord.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zun::tidemark {

class WorldMapHost {
public:
    // Hook events of map elements.
    static constexpr int32_t EVENT_OPTION_1 = 10;
    static constexpr int32_t EVENT_ENTER = 15;
    static constexpr int32_t EVENT_LEAVE = 16;
    static constexpr int32_t EVENT_STILL = 17;

    virtual ~WorldMapHost() = default;
    virtual int64_t GetCurrentTimeMs() = 0;
    virtual int32_t GetPrivilegeLevel() const = 0;
    virtual bool IsKeyHeld(int32_t keyCode) const = 0;
    virtual bool IsMembersWorld() const = 0;
    // Where the input state saw the current touch begin.
    virtual void GetPressOrigin(int32_t& x, int32_t& y) const = 0;
    // Runs the client script of a map-element event with the element as its
    // argument, then the integers.
    virtual void RunElementHook(int32_t event, int32_t elementId, const game::Coord& world, const game::Coord& map,
                                std::span<const int32_t> ints) = 0;
    // Adds a minimenu entry unless the menu is open or full; false then.
    virtual bool AddMinimenuEntry(std::string_view option, std::string_view target, int32_t first, int32_t second,
                                  int32_t action, int32_t identifier) = 0;
    // Client message 70 with the packed world coordinate.
    virtual void SendMapTap(int32_t packedCoord) = 0;
    virtual void SendFocusPosition(int32_t x, int32_t z, int32_t level) = 0;
};

} // namespace zun::tidemark
