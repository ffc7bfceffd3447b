#pragma once
// What the record type tests share: a fixture that collects the "config
// records" warnings and, at its end, takes every type's archive away again
// and empties the lists (the record caches and lists are process-wide and
// the archive's loader is the test's). OpenAll also loads the lists, as
// the loading stage does; the map elements get the sprite archive when a
// test has opened one.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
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

// The client's sprite archive, which record types draw their pictures from.
inline constexpr int32_t SPRITE_ARCHIVE = 8;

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
        m_pSprites = nullptr;
        SetVarpValues(nullptr);
        SetConfigRecordLogSink(m_previousSink);
    }

    void SetAllProviders(const vmk::shared_ptr<Xr4>& config)
    {
        EnumType::SetProvider(config);
        InvType::SetProvider(config);
        VarBitType::SetProvider(config);
        ParamType::SetProvider(config);
        ParamSetType::SetProvider(config);
        VarPlayerType::SetProvider(config);
        VarClientType::SetProvider(config);
        VarClientStringType::SetProvider(config);
        SeqType::SetProvider(config, nullptr, nullptr);
        // The lists load from the archive; a null one empties them.
        FloorOverlayType::LoadAll(config);
        FloorUnderlayType::LoadAll(config);
        MapElementType::LoadAll(config, config ? m_pSprites : nullptr);
        LocType::SetProvider(config, nullptr, false);
        NpcType::SetProvider(config, nullptr);
        HeadbarType::SetProvider(config, nullptr);
        HitmarkType::SetProvider(config, nullptr, nullptr);
    }

    // Opens the archive and hands it to every type.
    vmk::shared_ptr<Xr4> OpenAll()
    {
        vmk::shared_ptr<Xr4> config = m_archive.Open();
        SetAllProviders(config);
        return config;
    }

    static const std::vector<std::string>& Warnings() { return g_configTypeWarnings; }

    // The sprite archive the map elements read, when a test opens one.
    vmk::shared_ptr<Xr4> m_pSprites;

    testcontent::ConfigArchive m_archive;
    ConfigRecordLogSink m_previousSink = nullptr;
};

} // namespace zun::tidemark::testing_support
