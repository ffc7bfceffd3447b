// The date of birth: the calendar check, the day number from 27 February
// 2002 whatever the time zone, the 13-year limit and the two messages.

#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/titlescreen/TitleScreen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

using zun::Client;
using zun::TitleScreen;

class TitleDateOfBirthTest : public testing::Test {
protected:
    void SetUp() override
    {
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        TitleScreen::ResetState();
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
    }
    void TearDown() override
    {
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
    }
    static void Enter(const std::string& digits)
    {
        for (size_t i = 0; i < 8; ++i) {
            TitleScreen::m_dobDigits[i] = i < digits.size() && digits[i] != ' ' ? digits.substr(i, 1).c_str() : "";
        }
    }
    static std::string Line(int i)
    {
        const vmk::string& line = *TitleScreen::m_messages[i];
        return std::string(line.data(), line.size());
    }

    std::unique_ptr<Client> m_pClient;
};

TEST_F(TitleDateOfBirthTest, DatesGiveTheirDayNumberAndImpossibleDatesAreRefused)
{
    struct Case {
        const char* digits;
        bool accepted;
        int32_t day;
    };
    const Case cases[] = {
        {"27022002", true, 0},       {"28022002", true, 1},       {"01011990", true, -4440},
        {"31121969", true, -11746},  {"01011970", true, -11745},  {"29022000", true, -729},
        {"29022001", false, 0},      {"31022004", false, 0},      {"00052000", false, 0},
        {"12132000", false, 0},      {"3a012000", false, 0},
    };
    for (const Case& c : cases) {
        Enter(c.digits);
        m_pClient->GetSession().SetDateOfBirthPending(false);
        EXPECT_EQ(TitleScreen::SubmitDateOfBirthOn(*m_pClient, 2026, 12, 16), c.accepted) << c.digits;
        EXPECT_EQ(m_pClient->GetSession().IsDateOfBirthPending(), c.accepted) << c.digits;
        if (c.accepted) {
            EXPECT_EQ(m_pClient->GetSession().GetDateOfBirth(), c.day) << c.digits;
        } else {
            EXPECT_EQ(Line(0), "Date not valid.") << c.digits;
            EXPECT_EQ(Line(1), "Please ensure date follows the format") << c.digits;
        }
    }
    // One empty box wins over an impossible date.
    Enter("3102 004");
    EXPECT_FALSE(TitleScreen::SubmitDateOfBirthOn(*m_pClient, 2026, 12, 16));
    EXPECT_EQ(Line(1), "Please ensure all characters are populated.");
    EXPECT_EQ(TitleScreen::m_dobDigits[0], "3") << "the digits stay for correction";
}

TEST_F(TitleDateOfBirthTest, ABirthAfterTodayThirteenYearsAgoIsUnderThirteen)
{
    struct Case {
        const char* digits;
        int32_t todayYear, todayMonth, todayDay;
        bool underThirteen;
    };
    const Case cases[] = {
        {"16122013", 2026, 12, 16, false},
        {"17122013", 2026, 12, 16, true},
        // Today 29 February: 29 February 2015 carries over to 1 March, so
        // the limit is the start of 2 March.
        {"01032015", 2028, 2, 29, false},
        {"02032015", 2028, 2, 29, true},
    };
    for (const Case& c : cases) {
        Enter(c.digits);
        ASSERT_TRUE(TitleScreen::SubmitDateOfBirthOn(*m_pClient, c.todayYear, c.todayMonth, c.todayDay)) << c.digits;
        EXPECT_EQ(m_pClient->GetSession().GetDateOfBirth() == TitleScreen::UNDER_THIRTEEN, c.underThirteen) << c.digits;
    }
}

TEST_F(TitleDateOfBirthTest, TheTimeZoneDoesNotMoveTheDay)
{
    const char* pSaved = std::getenv("TZ");
    const std::string saved = pSaved != nullptr ? pSaved : "";
    for (const char* zone : {"UTC0", "<+14>-14", "<-12>+12", "<+13>-13"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const auto& [digits, day] : {std::pair{"01011990", -4440}, std::pair{"31121969", -11746},
                                           std::pair{"27022002", 0}}) {
            Enter(digits);
            ASSERT_TRUE(TitleScreen::SubmitDateOfBirth(*m_pClient)) << zone << " " << digits;
            EXPECT_EQ(m_pClient->GetSession().GetDateOfBirth(), day) << zone << " " << digits;
        }
    }
    if (pSaved != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace
