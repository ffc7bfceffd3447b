#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"

#include "platform/foundation/userdefaults/UserDefaults.h"
#include "platform/uikit/openurl/SystemURLOpener.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zun;
using namespace zun::tidemark;

// Services whose user folder the test names.
class FolderServices final : public PlatformServices_iOS {
public:
    FolderServices(platform::UserDefaults& defaults, const char* folder) : PlatformServices_iOS(defaults), m_folder(folder)
    {
    }
    const vmk::string& GetUserFolder() override { return m_folder; }

    vmk::string m_folder;
};

TEST(GetPlatformServices, MakesOneObjectForEveryCallerAndThread)
{
    PlatformServices* seen[2] = {};
    std::thread other([&] { seen[0] = GetPlatformServices().get(); });
    seen[1] = GetPlatformServices().get();
    other.join();
    ASSERT_NE(seen[1], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(&GetPlatformServices(), &GetPlatformServices());
    EXPECT_NE(dynamic_cast<PlatformServices_iOS*>(seen[1]), nullptr);
}

TEST(PlatformServicesSettings, KeysReadTheirDefaultUntilSetAndAfterRemoval)
{
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);

    EXPECT_EQ(services.GetString("name", "nobody"), "nobody");
    services.SetString("name", "Ada");
    EXPECT_EQ(services.GetString("name", "nobody"), "Ada");
    services.RemoveKey("name");
    EXPECT_EQ(services.GetString("name", "nobody"), "nobody");
    services.RemoveKey("name"); // a missing key: nothing happens
    EXPECT_FALSE(defaults.HasObjectForKey("name"));

    EXPECT_EQ(services.GetInteger("vnndlrae", 17), 17);
    services.SetInteger("vnndlrae", -5);
    EXPECT_EQ(defaults.IntegerForKey("vnndlrae"), -5) << "stored sign-extended";
    EXPECT_EQ(services.GetInteger("vnndlrae", 17), -5);
    // A value stored above 32 bits reads as its low 32 bits.
    defaults.SetInteger("vnndlrae", INT64_C(0x700000005));
    EXPECT_EQ(services.GetInteger("vnndlrae", 17), 5);
    defaults.SetInteger("vnndlrae", INT64_C(0x1FFFFFFFF));
    EXPECT_EQ(services.GetInteger("vnndlrae", 17), -1);

    EXPECT_TRUE(services.GetBool("fhtagn", true));
    services.SetBool("fhtagn", false);
    EXPECT_FALSE(services.GetBool("fhtagn", true)) << "a stored false is not the default";
}

TEST(PlatformServicesPaths, UidFileJoinsWithExactlyOneSlash)
{
    platform::UserDefaults defaults;
    for (const char* folder : {"/home/u/Library", "/home/u/Library/"}) {
        FolderServices services(defaults, folder);
        EXPECT_EQ(services.GetUidFilePath(0).view(), "/home/u/Library/random.dat") << folder;
        EXPECT_EQ(services.GetUserFolderPath("a", "b", 3).view(), folder);
        EXPECT_EQ(services.GetCacheFolderPath("a", "b", 3).view(), folder);
    }
}

TEST(PlatformServicesTextEntry, ANewEntryReplacesTheCurrentOne)
{
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    EXPECT_FALSE(services.m_textEntry);

    const vmk::shared_ptr<TextEntryTarget> editor = services.StartTextEntry(3);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor.get(), services.m_textEntry.get());
    EXPECT_EQ(editor->m_inputType, 3);
    EXPECT_EQ(editor->m_pHandler, &NullInputHandler::Get());
    EXPECT_EQ(editor.use_count(), 2);

    vmk::shared_ptr<TextEntryTarget>& current = services.StartTextEntry(1);
    EXPECT_EQ(&current, &services.m_textEntry);
    EXPECT_NE(current.get(), editor.get());
    EXPECT_EQ(current->m_inputType, 1);
    EXPECT_EQ(editor.use_count(), 1) << "the old entry lives on only with whoever still edits it";
}

// Counts the wrappers alive and remembers the texts of the last one made.
struct WrapperLog {
    int m_alive = 0;
    vmk::string m_first, m_second, m_address;
    PlatformServices* m_pServices = nullptr;
    // What the services held when the last wrapper went away.
    AuthLibWrapper* m_heldAtLastDeletion = nullptr;
};
WrapperLog g_wrapperLog;

class LoggedWrapper final : public AuthLibWrapper {
public:
    explicit LoggedWrapper(PlatformServices& services) : m_services(services) { ++g_wrapperLog.m_alive; }
    ~LoggedWrapper() override
    {
        --g_wrapperLog.m_alive;
        g_wrapperLog.m_heldAtLastDeletion = m_services.GetAuthLibWrapper();
    }
    void RequestReview() override {}

    PlatformServices& m_services;
};

vmk::unique_ptr<AuthLibWrapper> MakeLoggedWrapper(PlatformServices& services, std::string_view first,
                                                  std::string_view second, std::string_view address)
{
    g_wrapperLog.m_first = first;
    g_wrapperLog.m_second = second;
    g_wrapperLog.m_address = address;
    g_wrapperLog.m_pServices = &services;
    return vmk::make_unique<LoggedWrapper>(services);
}

TEST(PlatformServicesSignIn, WrapperIsReplacedOnlyWithBothTexts)
{
    g_wrapperLog = {};
    PlatformServices_iOS::SetAuthLibWrapperFactory(&MakeLoggedWrapper);
    {
        platform::UserDefaults defaults;
        PlatformServices_iOS services(defaults);
        services.CreateAuthLibWrapper("", "second", "https://secure.test/");
        EXPECT_EQ(services.GetAuthLibWrapper(), nullptr);

        services.CreateAuthLibWrapper("first", "second", "https://secure.test/");
        AuthLibWrapper* const pFirst = services.GetAuthLibWrapper();
        ASSERT_NE(pFirst, nullptr);
        EXPECT_EQ(g_wrapperLog.m_first, "first");
        EXPECT_EQ(g_wrapperLog.m_second, "second");
        EXPECT_EQ(g_wrapperLog.m_address, "https://secure.test/");
        EXPECT_EQ(g_wrapperLog.m_pServices, &services);

        services.CreateAuthLibWrapper("first", "", "x");
        services.CreateAuthLibWrapper("", "", "x");
        EXPECT_EQ(services.GetAuthLibWrapper(), pFirst) << "an empty text leaves the wrapper in place";

        services.CreateAuthLibWrapper("a", "b", "c");
        EXPECT_NE(services.GetAuthLibWrapper(), pFirst);
        EXPECT_EQ(g_wrapperLog.m_alive, 1) << "the old wrapper was deleted";
        EXPECT_EQ(g_wrapperLog.m_heldAtLastDeletion, services.GetAuthLibWrapper())
            << "the new wrapper was in place before the old one went";
    }
    EXPECT_EQ(g_wrapperLog.m_alive, 0) << "the services delete their wrapper";
    PlatformServices_iOS::SetAuthLibWrapperFactory(nullptr);

    // Without a factory of the test's the default wrapper stands in.
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    services.CreateAuthLibWrapper("a", "b", "c");
    ASSERT_NE(services.GetAuthLibWrapper(), nullptr);
    services.GetAuthLibWrapper()->RequestReview();
    EXPECT_EQ(g_wrapperLog.m_alive, 0);
}

TEST(PlatformServicesLinks, OnlyWebAndStoreLinksReachTheSystem)
{
    platform::SetURLOpenerProgram("true");
    (void)platform::TakeOpenedURLs();
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    EXPECT_TRUE(services.OpenURL("https://www.quorl.example/news", 0));
    EXPECT_FALSE(services.OpenURL("file:///etc/passwd", 0));
    EXPECT_FALSE(services.OpenURL("javascript:alert(1)", 1));
    const vmk::vector<vmk::string> opened = platform::TakeOpenedURLs();
    platform::SetURLOpenerProgram(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://www.quorl.example/news");
}

TEST(PlatformServices, HooksWithoutAnEffectAnswerTheirFixedValues)
{
    platform::UserDefaults defaults;
    PlatformServices_iOS services(defaults);
    EXPECT_EQ(services.SpareIntQuery(), -1);
    EXPECT_EQ(services.SpareFloatQuery(), 0.0f);
    EXPECT_FALSE(services.IsPaused());
    services.OnPause();
    EXPECT_TRUE(services.IsPaused());
    services.m_paused = false; // the application's resume
    EXPECT_FALSE(services.IsPaused());
}

} // namespace
