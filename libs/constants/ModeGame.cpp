#include "libs/constants/ModeGame.h"

#include "libs/vmk/Assert.h"

namespace zun {

namespace {
constexpr ModeGame MODE_GAME_TABLE[ModeGame::ENUM_SIZE] = {
    {0, "Stoneveil", "stoneveil"},
    {1, "Emberwake", "emberwake"},
    {2, "Hollow Verge", "hollowverge"},
    {3, "Ironclad Relay", "ironcladrelay"},
    {4, "Scratch", "scratch"},
    {5, "Elder Tide Stoneveil", "tidemark"},
};
} // namespace

const ModeGame* const ModeGame::STONEVEIL = &MODE_GAME_TABLE[0];
const ModeGame* const ModeGame::SCRATCH = &MODE_GAME_TABLE[4];
const ModeGame* const ModeGame::TIDEMARK = &MODE_GAME_TABLE[5];

const ModeGame* ModeGame::TryFromId(int32_t id)
{
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(ENUM_SIZE) ? &MODE_GAME_TABLE[id] : nullptr;
}

const ModeGame* ModeGame::FromId(int32_t id)
{
    ZUN_ASSERT_MSG(id >= 0 && id < ModeGame::ENUM_SIZE, "ModeGame: Invalid ModeGame ID requested");
    return &MODE_GAME_TABLE[id];
}

} // namespace zun
