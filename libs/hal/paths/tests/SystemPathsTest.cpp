#include "libs/hal/paths/SystemPaths.h"
#include "platform/foundation/fileurl/FileUrlValues.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace zun;
using namespace zun::testing_support;

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct PreferencesCase {
    const char* m_name;
    std::string m_content;
    // "" keeps the folder as it was ("USER" and "CACHE" below).
    const char* m_user;
    const char* m_cache;
};

TEST(SystemPaths, LauncherPreferencesRules)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    for (const char* name : {"one", "two", "with=sign", "trailing "}) {
        ASSERT_EQ(mkdir((directory / name).c_str(), 0755), 0);
    }
    ASSERT_TRUE(WriteTextFile(directory / "plain-file", "x"));

    const PreferencesCase cases[] = {
        {"user folder first", "user_folder={D}/one\n", "{D}/one", ""},
        {"both keys", "cache_folder={D}/two\nuser_folder={D}/one\n", "{D}/one", "{D}/two"},
        {"spaces around the sign", "user_folder = {D}/one\n", "", ""},
        {"value names a file", "user_folder={D}/plain-file\n", "", ""},
        {"value names nothing", "cache_folder={D}/missing\n", "", ""},
        {"second sign stays in the value", "cache_folder={D}/with=sign\n", "", "{D}/with=sign"},
        {"empty line ends reading", "user_folder={D}/one\n\ncache_folder={D}/two\n", "{D}/one", ""},
        {"last line wins", "cache_folder={D}/one\ncache_folder={D}/two\n", "", "{D}/two"},
        {"a bad later line keeps the earlier", "cache_folder={D}/one\ncache_folder={D}/missing\n", "", "{D}/one"},
        {"crlf line ends", "user_folder={D}/one\r\ncache_folder={D}/two\r\n", "{D}/one", "{D}/two"},
        {"no final line end", "cache_folder={D}/two", "", "{D}/two"},
        {"keys are exact", "USER_FOLDER={D}/one\nuser_folder ={D}/one\n user_folder={D}/one\n", "", ""},
        {"nothing is trimmed", "cache_folder={D}/trailing \n", "", "{D}/trailing "},
        {"lines without a sign and unknown keys", "garbage\nscreenshot_folder={D}/one\ncache_folder={D}/two\n", "", "{D}/two"},
        {"embedded nul", std::string("user_folder={D}/one\0tail\n", 25), "", ""},
        {"empty file", "", "", ""},
    };
    for (const PreferencesCase& c : cases) {
        const std::string file = directory / "preferences.cfg";
        ASSERT_TRUE(WriteTextFile(file, Replace(c.m_content, "{D}", directory.Path())));
        FilePath user("USER");
        FilePath cache("CACHE");
        SystemPaths::ReadLauncherPreferences(FilePath(file), user, cache);
        const std::string expectedUser = c.m_user[0] != '\0' ? Replace(c.m_user, "{D}", directory.Path()) : "USER";
        const std::string expectedCache = c.m_cache[0] != '\0' ? Replace(c.m_cache, "{D}", directory.Path()) : "CACHE";
        EXPECT_EQ(user.view(), expectedUser) << c.m_name;
        EXPECT_EQ(cache.view(), expectedCache) << c.m_name;
    }

    FilePath user("USER");
    FilePath cache("CACHE");
    SystemPaths::ReadLauncherPreferences(FilePath(directory / "no-such.cfg"), user, cache);
    EXPECT_EQ(user.view(), "USER");
    EXPECT_EQ(cache.view(), "CACHE");
}

TEST(SystemPaths, CreateUserFolderBuildsBelowTheNearestAncestor)
{
    TemporaryDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    SystemPaths::CreateUserFolder(FilePath(directory / "home/user/Library"));
    EXPECT_TRUE(IsDirectoryHere(directory / "home/user/Library"));

    // No existing ancestor: the walk ends without creating anything.
    SystemPaths::CreateUserFolder(FilePath());
    SystemPaths::CreateUserFolder(FilePath("quorl-missing-relative/Library"));
    EXPECT_FALSE(PathIsThere("quorl-missing-relative"));
}

// The process-wide folders resolve once per process: each scenario runs in a
// child of its own, with its own HOME.
template <class Scenario>
void RunInFreshProcess(Scenario scenario)
{
    EXPECT_EXIT(
        {
            std::string failure;
            {
                TemporaryDirectory home;
                failure = home.IsValid() ? scenario(home) : "no scratch directory";
            }
            if (!failure.empty()) {
                fprintf(stderr, "%s\n", failure.c_str());
            }
            _exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

std::string Expect(bool condition, const std::string& what)
{
    return condition ? std::string() : what + "\n";
}

TEST(SystemPaths, FoldersComeFromHomeAndAreResolvedOnce)
{
    RunInFreshProcess([](const TemporaryDirectory& home) {
        setenv("HOME", home.Path().c_str(), 1);
        std::string failure;
        failure += Expect(SystemPaths::GetInstanceNumber() == -1, "instance number before resolving");
        const std::string library = home / "Library";
        failure += Expect(SystemPaths::GetUserFolder() == library, "user folder");
        failure += Expect(SystemPaths::GetCacheFolder() == library, "cache folder");
        failure += Expect(SystemPaths::GetScreenshotFolder() == library, "screenshot folder");
        failure += Expect(SystemPaths::GetInstanceNumber() == 0, "instance number");
        failure += Expect(IsDirectoryHere(library), "user folder created");
        const auto marked = platform::GetPathsExcludedFromBackup();
        failure += Expect(marked.size() == 1 && marked[0] == library.c_str(), "user folder excluded from backup");
        setenv("HOME", "/elsewhere", 1);
        failure += Expect(SystemPaths::GetUserFolder() == library, "resolved only once");
        return failure;
    });
}

TEST(SystemPaths, PreferencesMoveTheUserFolderButNotTheOthers)
{
    RunInFreshProcess([](const TemporaryDirectory& home) {
        std::string failure;
        const std::string moved = home / "moved";
        mkdir(moved.c_str(), 0755);
        mkdir((home / "Library").c_str(), 0755);
        mkdir((home / "Library/launcher").c_str(), 0755);
        WriteTextFile(home / "Library/launcher/preferences.cfg", "user_folder=" + moved + "\n");
        setenv("HOME", (home.Path() + "/").c_str(), 1);
        const std::string library = home / "Library";
        failure += Expect(SystemPaths::GetUserFolder() == moved, "user folder from the preferences");
        failure += Expect(SystemPaths::GetCacheFolder() == library, "cache folder stays");
        failure += Expect(SystemPaths::GetScreenshotFolder() == library, "screenshot folder stays");
        for (const vmk::string& path : platform::GetPathsExcludedFromBackup()) {
            failure += Expect(path != moved.c_str(), "the moved folder is not excluded from backup");
        }
        return failure;
    });
}

TEST(SystemPaths, WithoutHomeTheFoldersStayEmpty)
{
    RunInFreshProcess([](const TemporaryDirectory&) {
        unsetenv("HOME");
        std::string failure;
        failure += Expect(SystemPaths::GetUserFolder().empty(), "user folder");
        failure += Expect(SystemPaths::GetCacheFolder().empty(), "cache folder");
        failure += Expect(SystemPaths::GetInstanceNumber() == 0, "instance number");
        return failure;
    });
}

} // namespace
