#include "libs/hal/system/SystemLocale.h"
#include "platform/foundation/locale/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* LOCALE_VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

class SystemLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : LOCALE_VARIABLES) {
            const char* pValue = getenv(name);
            m_saved.emplace_back(name, pValue != nullptr ? std::string(pValue) : std::string("\x01"));
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            Set(name.c_str(), value == "\x01" ? nullptr : value.c_str());
        }
    }
    static void Set(const char* name, const char* pValue)
    {
        if (pValue != nullptr) {
            setenv(name, pValue, 1);
        } else {
            unsetenv(name);
        }
    }

    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(SystemLocaleTest, FirstPreferredLanguageGivesTheTwoLetterCode)
{
    const struct {
        const char* m_language;
        const char* m_all;
        const char* m_messages;
        const char* m_lang;
        const char* m_first;
        const char* m_code;
    } cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de-DE", "de"},
        {"es_419:en", nullptr, nullptr, "es_MX.UTF-8", "es-419", "es"},
        {"zh_Hans_CN", nullptr, nullptr, "en_US.UTF-8", "zh-Hans-CN", "zh"},
        {nullptr, "fr_FR.UTF-8", "it_IT", "de_DE", "fr-FR", "fr"},
        {nullptr, nullptr, "it_IT@euro", "de_DE", "it-IT", "it"},
        {nullptr, "", "", "pt_BR", "pt-BR", "pt"},
        // As with gettext, LANGUAGE is not used in the C locale.
        {"de", nullptr, nullptr, "C", "en", "en"},
        {"de", nullptr, nullptr, "C.UTF-8", "en", "en"},
        {"de", nullptr, nullptr, nullptr, "en", "en"},
        {nullptr, nullptr, nullptr, "POSIX", "en", "en"},
        {nullptr, nullptr, nullptr, "../../etc", "en", "en"},
        // Entries too short to name a language are passed over.
        {"x::nl_BE", nullptr, nullptr, "pt_PT", "nl-BE", "nl"},
    };
    for (const auto& c : cases) {
        Set("LANGUAGE", c.m_language);
        Set("LC_ALL", c.m_all);
        Set("LC_MESSAGES", c.m_messages);
        Set("LANG", c.m_lang);
        const auto preferred = zun::platform::PreferredLanguages();
        ASSERT_FALSE(preferred.empty());
        EXPECT_EQ(std::string(preferred.front()), c.m_first) << (c.m_lang ? c.m_lang : "-");
        vmk::string code = "previous contents";
        EXPECT_TRUE(zun::GetPreferredLanguage(code));
        EXPECT_EQ(std::string(code), c.m_code);
    }
}

TEST_F(SystemLocaleTest, TheListKeepsEveryLanguageOnce)
{
    Set("LANGUAGE", "de_AT:de_DE:de_AT");
    Set("LC_ALL", nullptr);
    Set("LC_MESSAGES", nullptr);
    Set("LANG", "de_DE.UTF-8");
    const auto preferred = zun::platform::PreferredLanguages();
    ASSERT_EQ(preferred.size(), 2u);
    EXPECT_EQ(std::string(preferred[0]), "de-AT");
    EXPECT_EQ(std::string(preferred[1]), "de-DE");
}

} // namespace
