// The title's music controls: the mute button's edges and the volume
// slider's segments.

#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/titlescreen/TitleScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

using zun::Client;
using zun::TitleScreen;

// TitleVolume 0-100 as the device option clamps it.
class VolumeOptions final : public zun::OptionStoreService {
public:
    explicit VolumeOptions(std::map<std::string, int32_t>& values) : m_values(values) {}
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto found = m_values.find(std::string(name));
        return found != m_values.end() ? found->second : defaultValue;
    }
    bool SetValue(std::string_view name, int32_t value) override
    {
        m_values[std::string(name)] = name == "TitleVolume" ? std::clamp(value, 0, 100) : value;
        return true;
    }

private:
    std::map<std::string, int32_t>& m_values;
};

// The music volume the title asked for last (-1: none).
class VolumeAudio final : public zun::AudioService {
public:
    explicit VolumeAudio(int32_t& volume) : m_volume(volume) {}
    void SetMusicVolume(int32_t volume) override { m_volume = volume; }

private:
    int32_t& m_volume;
};

class TitleMusicControlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        TitleScreen::ResetState();
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<VolumeAudio>(m_musicVolume);
        services.m_pDeviceOptions = vmk::make_unique<VolumeOptions>(m_options);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        TitleScreen::m_titleImage = vmk::make_shared<zun::tidemark::Sprite32>(765, 503);
        TitleScreen::m_originX = 100;
        // Seven segments of 20 x 10, 26 apart.
        for (int32_t i = 0; i < 7; ++i) {
            TitleScreen::m_volumeSliderRects.push_back({100 + 616 + 26 * i, 300, 20, 10});
        }
        m_options["MuteTitleScreen"] = 0;
        m_options["TitleVolume"] = 75;
    }
    void TearDown() override
    {
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
    }

    std::map<std::string, int32_t> m_options;
    int32_t m_musicVolume = -1;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(TitleMusicControlsTest, TheMuteButtonEndsAtItsRightEdge)
{
    // No canvas here: the footer's bottom F is 0.
    EXPECT_TRUE(TitleScreen::HandleVolumeTap(*m_pClient, 100 + 745, -20));
    EXPECT_EQ(m_options["MuteTitleScreen"], 1);
    EXPECT_FALSE(TitleScreen::HandleVolumeTap(*m_pClient, 100 + 746, -20));
    EXPECT_EQ(m_options["MuteTitleScreen"], 1);
    EXPECT_TRUE(TitleScreen::HandleVolumeTap(*m_pClient, 100 + 710, -55));
    EXPECT_EQ(m_options["MuteTitleScreen"], 0);
}

TEST_F(TitleMusicControlsTest, SliderSegmentsMuteOrSetAQuarterStepClampedByTheOption)
{
    struct Case {
        int32_t segment;
        int32_t mutedBefore;
        int32_t muted;
        int32_t volume;
    };
    const Case cases[] = {
        {2, 1, 0, 50},
        {0, 0, 1, 75},
        {0, 1, 0, 75},
        {6, 0, 0, 100},
    };
    for (const Case& c : cases) {
        m_options["MuteTitleScreen"] = c.mutedBefore;
        m_options["TitleVolume"] = 75;
        const zun::ScreenRect& rect = TitleScreen::m_volumeSliderRects[static_cast<size_t>(c.segment)];
        EXPECT_FALSE(TitleScreen::HandleVolumeTap(*m_pClient, rect.m_x + 3, rect.m_y + 3)) << c.segment;
        EXPECT_EQ(m_options["MuteTitleScreen"], c.muted) << c.segment;
        EXPECT_EQ(m_options["TitleVolume"], c.volume) << c.segment;
    }
}

TEST_F(TitleMusicControlsTest, TheMusicFollowsTheSliderAndTheMuteOption)
{
    const zun::ScreenRect& rect = TitleScreen::m_volumeSliderRects[1];
    m_options["MuteTitleScreen"] = 1;
    TitleScreen::HandleVolumeTap(*m_pClient, rect.m_x, rect.m_y);
    EXPECT_EQ(m_musicVolume, 25) << "a segment unmutes and sets the music";
    m_options["MuteTitleScreen"] = 1;
    TitleScreen::ApplyTitleVolume(*m_pClient);
    EXPECT_EQ(m_musicVolume, 0);
    m_options.erase("TitleVolume");
    m_options["MuteTitleScreen"] = 0;
    TitleScreen::ApplyTitleVolume(*m_pClient);
    EXPECT_EQ(m_musicVolume, TitleScreen::TITLE_VOLUME_DEFAULT);
}

} // namespace
