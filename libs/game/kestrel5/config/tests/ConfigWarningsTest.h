#pragma once
// A test fixture that collects the configuration warnings each test raises.

#include "libs/game/kestrel5/config/ConfigLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::game::testing_config {

class ConfigWarningsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Warnings().clear();
        m_previous = SetConfigLogSink([](const char* message) { Warnings().emplace_back(message); });
    }
    void TearDown() override { SetConfigLogSink(m_previous); }

    // The warnings so far (a sink is a plain function, so the list is static).
    static std::vector<std::string>& Warnings()
    {
        static std::vector<std::string> s_warnings;
        return s_warnings;
    }

private:
    ConfigLogSink m_previous = nullptr;
};

} // namespace zun::game::testing_config
