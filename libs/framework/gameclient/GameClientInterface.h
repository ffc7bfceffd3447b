#pragma once
// What the application framework hands to the game client object: the
// launch arguments during the application's initialisation, and the input
// hub when the client initialises on the logic thread.

#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

namespace zun {

class InputBase;

class GameClientInterface {
public:
    virtual ~GameClientInterface() = default;

    // The seven launch values at positions 0 to 6 ("worldid", "modewhere",
    // "contentmode", "mem", "members", "lang", "modegame"), then every
    // pass-through argument in order. False rejects them.
    virtual bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) = 0;
    // Once on the logic thread before the first tick: the client connects
    // its input adapters to the hub.
    virtual void Init(InputBase& input) = 0;
};

} // namespace zun
