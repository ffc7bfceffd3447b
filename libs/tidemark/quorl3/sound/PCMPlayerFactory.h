#pragma once
// Makes the platform's PCM player; the client installs one with
// PCMPlayer::SetFactory when it is constructed.

#include "libs/vmk/managed_ptr/make_unique.h"

namespace zun::tidemark::sound {

class PCMPlayer;

class PCMPlayerFactory {
public:
    virtual ~PCMPlayerFactory() = default;
    // A new player, owned by the caller.
    virtual vmk::unique_ptr<PCMPlayer> CreatePlayer() = 0;
};

} // namespace zun::tidemark::sound
