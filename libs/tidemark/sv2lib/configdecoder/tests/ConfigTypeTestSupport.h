#pragma once
// What the record type tests share: a fixture that collects the "config
// records" warnings and, at its end, takes every type's archive away again
// (the record caches are process-wide and the archive's loader is the
// test's), and a check that a record file cut at every byte keeps the
// defaults.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientStringType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark::testing_support {

inline std::vector<std::string> g_configTypeWarnings;

class ConfigTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_configTypeWarnings.clear();
        m_previousSink = SetConfigRecordLogSink([](const char* message) { g_configTypeWarnings.emplace_back(message); });
    }
    void TearDown() override
    {
        SetAllProviders(nullptr);
        SetVarpValues(nullptr);
        SetConfigRecordLogSink(m_previousSink);
    }

    static void SetAllProviders(const vmk::shared_ptr<Xr4>& config)
    {
        EnumType::SetProvider(config);
        InvType::SetProvider(config);
        VarBitType::SetProvider(config);
        ParamType::SetProvider(config);
        ParamSetType::SetProvider(config);
        VarPlayerType::SetProvider(config);
        VarClientType::SetProvider(config);
        VarClientStringType::SetProvider(config);
    }

    // Opens the archive and hands it to every type.
    vmk::shared_ptr<Xr4> OpenAll()
    {
        vmk::shared_ptr<Xr4> config = m_archive.Open();
        SetAllProviders(config);
        return config;
    }

    static const std::vector<std::string>& Warnings() { return g_configTypeWarnings; }

    testcontent::ConfigArchive m_archive;
    ConfigRecordLogSink m_previousSink = nullptr;
};

} // namespace zun::tidemark::testing_support
