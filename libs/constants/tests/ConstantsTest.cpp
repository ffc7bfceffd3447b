#include "libs/constants/EncodeType.h"
#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/ModeWhere.h"
#include "libs/constants/Priority.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zun;

TEST(Constants, EntriesKnowTheirIdsAndNamedConstantsPointIntoTheTables)
{
    for (int32_t id = 0; id < EncodeType::ENUM_SIZE; ++id) {
        EXPECT_EQ(EncodeType::FromId(id)->id, id);
    }
    EXPECT_EQ(EncodeType::FromId(3), EncodeType::PNG_MIPPED);
    EXPECT_EQ(EncodeType::FromId(2), EncodeType::ENCODE_2);
    EXPECT_EQ(EncodeType::FromId(4), EncodeType::ENCODE_4);
    EXPECT_EQ(Priority::FromId(0), Priority::URGENT);
    EXPECT_EQ(Priority::FromId(1), Priority::HIGH);
    EXPECT_EQ(Priority::FromId(2), Priority::LOW);
    EXPECT_EQ(Priority::FromId(3), Priority::NONE);
    EXPECT_LT(Priority::HIGH->id, Priority::LOW->id);
    EXPECT_EQ(ModeGame::FromId(5), ModeGame::TIDEMARK);
    EXPECT_STREQ(ModeGame::TIDEMARK->key, "tidemark");
    EXPECT_STREQ(ModeGame::FromId(2)->displayName, "Hollow Verge");
    EXPECT_EQ(ModeWhere::FromId(4), ModeWhere::LOCAL);
}

TEST(ModeWhere, UnusedEntriesCarryMinusOne)
{
    const int32_t expected[ModeWhere::ENUM_SIZE] = {0, 1, 2, 3, 4, 5, 6, -1, -1, -1, 10};
    for (int32_t i = 0; i < ModeWhere::ENUM_SIZE; ++i) {
        EXPECT_EQ(ModeWhere::FromId(i)->id, expected[i]) << i;
    }
}

TEST(Constants, TryFromIdRefusesWhatFromIdWouldStopOn)
{
    for (int32_t id : {-1, 5, 1000}) {
        EXPECT_EQ(EncodeType::TryFromId(id), nullptr) << id;
    }
    EXPECT_EQ(Priority::TryFromId(-2), nullptr);
    EXPECT_EQ(ModeGame::TryFromId(6), nullptr);
    EXPECT_EQ(ModeWhere::TryFromId(11), nullptr);
    EXPECT_EQ(ModeWhere::TryFromId(8)->id, -1);
}

TEST(Language, TableAndLookUps)
{
    const std::tuple<int32_t, const char*, const char*, int32_t> rows[] = {
        {0, "en", "GB", 0}, {1, "de", "DE", 0}, {2, "fr", "FR", 0}, {3, "pt", "BR", 0},
        {4, "nl", "NL", 3}, {5, "es", "ES", 3}, {6, "es-mx", "MX", 3},
    };
    for (const auto& [id, code, region, availability] : rows) {
        const Language* language = Language::FromId(id);
        EXPECT_EQ(language->id, id);
        EXPECT_STREQ(language->code, code);
        EXPECT_STREQ(language->region, region);
        EXPECT_EQ(language->Availability(), ModeWhere::FromId(availability));
    }
    EXPECT_EQ(Language::ENGLISH->id, 0);
    EXPECT_EQ(Language::PORTUGUESE->id, 3);

    const std::pair<const char*, int32_t> codes[] = {
        {"de", 1}, {"fr", 2}, {"pt", 3}, {"en", 0}, {"DE", 0}, {"nl", 0}, {"es", 0}, {"es-mx", 0}, {"xx", 0}, {"", 0},
    };
    for (const auto& [code, id] : codes) {
        EXPECT_EQ(Language::FromCode(code)->id, id) << code;
    }
}

TEST(Language, UnknownIdIsReportedAndFallsBackToEnglish)
{
    testing::internal::CaptureStderr();
    const Language* language = Language::FromId(7);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(language, Language::ENGLISH);
    EXPECT_NE(output.find("Language: Invalid Language ID requested, falling back to English"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Language::FromId(-1), Language::ENGLISH);
    testing::internal::GetCapturedStderr();
}

} // namespace
