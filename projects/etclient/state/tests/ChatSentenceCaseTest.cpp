#include "projects/etclient/state/ChatSentenceCase.h"

#include <gtest/gtest.h>

#include <string>

namespace zun {
namespace {

TEST(ToSentenceCase, SentencesStartUpperAndWordsContinueLower)
{
    struct Row {
        const char* m_text;
        const char* m_expected;
    };
    const Row rows[] = {
        {"", ""},
        {"hELLO wORLD", "Hello world"},
        // A word's first letter stays as typed after a blank.
        {"i saw BOB", "I saw Bob"},
        // Blanks after a sentence end keep it capitalising.
        {"yes.  \tno!\nwhy? ok", "Yes.  \tNo!\nWhy? Ok"},
        // After anything else nothing changes until the next letter.
        {"2nd TRY", "2nd Try"},
        {"<lt>B<gt>", "<lt>B<gt>"},
        {"'QUOTE'", "'Quote'"},
        // Code-page letters and their pairs; sharp s has no capital.
        {"\xC3\xA9t\xC3\x89", "\xC3\x89t\xC3\xA9"},            // étÉ -> Été
        {"\xC3\xBF\xC5\xB8", "\xC5\xB8\xC3\xBF"},               // ÿŸ -> Ÿÿ
        {"\xC5\xA1\xC5\x92", "\xC5\xA0\xC5\x93"},               // šŒ -> Šœ
        {"\xC3\x9F" "A", "\xC3\x9F" "a"},                       // ßA -> ßa
        // The multiplication sign is no letter.
        {"x\xC3\x97Y", "X\xC3\x97Y"},
        // Outside the code page: kept, and counted as "anything else".
        {"\xE2\x98\x83" "ab", "\xE2\x98\x83" "ab"},
        {"a\xF0\x9F\x98\x80" "B", "A\xF0\x9F\x98\x80" "B"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(std::string(ToSentenceCase(row.m_text)), row.m_expected) << row.m_text;
    }
}

} // namespace
} // namespace zun
