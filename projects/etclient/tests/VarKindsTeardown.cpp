// The loading stage makes the base kinds and script variable types; the
// test program takes them down at its end, as the client does when it quits.

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"

#include <gtest/gtest.h>

namespace {

class VarKindsTeardown final : public testing::Environment {
public:
    void TearDown() override
    {
        if (zun::game::ScriptVarType::AreCreated()) {
            zun::game::ScriptVarType::DestroyAll();
        }
        if (zun::game::BaseVarType::AreCreated()) {
            zun::game::BaseVarType::DestroyAll();
        }
    }
};

[[maybe_unused]] testing::Environment* const g_varKindsTeardown =
    testing::AddGlobalTestEnvironment(new VarKindsTeardown);

} // namespace
