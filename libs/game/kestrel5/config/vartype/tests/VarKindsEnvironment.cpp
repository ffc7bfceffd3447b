// The base kinds and the script variable types exist for the whole test
// program, as they do for the client between loading and quitting; they are
// taken down in the client's order.

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"

#include <gtest/gtest.h>

namespace {

class VarKindsEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        zun::game::BaseVarType::CreateAll();
        zun::game::ScriptVarType::CreateAll();
    }
    void TearDown() override
    {
        zun::game::ScriptVarType::DestroyAll();
        zun::game::BaseVarType::DestroyAll();
    }
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new VarKindsEnvironment);

} // namespace
