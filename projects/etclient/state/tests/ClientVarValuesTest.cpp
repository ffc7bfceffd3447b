#include "projects/etclient/state/ClientVarValues.h"

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zun::ClientVarValues;
using zun::FilePath;
using zun::StringArray;
using zun::testing_support::TemporaryDirectory;
using Bytes = std::vector<uint8_t>;

constexpr const char* TAG = "tidemark";

// Client variables 0-7 (1, 3 and 5 persistent), three client-string slots,
// string arrays 0-3 (0 and 2 persistent).
ClientVarValues::Layout TestLayout()
{
    ClientVarValues::Layout layout;
    layout.m_varFlags = {0, 1, 0, 1, 0, 1, 0, 0};
    layout.m_clientStringCount = 3;
    layout.m_arrayFlags = {1, 0, 1, 0};
    return layout;
}

int64_t g_nowMs = 1'000'000'000;
int64_t TestClock()
{
    return g_nowMs;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// File images composed field by field, as the layout gives them.
struct FileImage {
    Bytes bytes;
    FileImage& U8(uint32_t v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    FileImage& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    FileImage& I32(int32_t v) { return U16(uint32_t(v) >> 16).U16(uint32_t(v)); }
    FileImage& Text(const std::string& codePage)
    {
        bytes.insert(bytes.end(), codePage.begin(), codePage.end());
        return U8(0);
    }
    FileImage& IntRecord(uint32_t id, int32_t v) { return U16(id).U8(0).I32(v); }
    FileImage& StringRecord(uint32_t id, const std::string& codePage) { return U16(id).U8(2).Text(codePage); }
    FileImage& Cut(size_t drop)
    {
        bytes.resize(bytes.size() - drop);
        return *this;
    }
};

struct Expected {
    std::map<int32_t, int32_t> ints;
    std::map<int32_t, std::string> strings;
    std::map<int32_t, std::vector<std::string>> arrays;
};

class ClientVarValuesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        ASSERT_EQ(mkdir(UsersFolder().c_str(), 0755), 0);
        zun::tidemark::g_dataFolder = (m_directory.Path() + "/").c_str();
        zun::tidemark::g_accountFolderName.clear();
        g_nowMs = 1'000'000'000;
    }
    void TearDown() override
    {
        zun::tidemark::g_dataFolder.clear();
        zun::tidemark::g_accountFolderName.clear();
    }

    std::string UsersFolder() const { return m_directory / "users"; }
    std::string FileIn(const std::string& folder) const { return folder + "/preferences2.dat"; }
    std::unique_ptr<ClientVarValues> Make() const
    {
        return std::make_unique<ClientVarValues>(TestLayout(), FilePath(m_directory.Path().c_str()), TAG,
                                                 &TestClock);
    }

    static void ExpectHolds(ClientVarValues& store, const Expected& expected)
    {
        for (int32_t id = 0; id < 10; ++id) {
            const auto intFound = expected.ints.find(id);
            EXPECT_EQ(store.GetInt(id), intFound != expected.ints.end() ? intFound->second : -1) << "int " << id;
            const auto stringFound = expected.strings.find(id);
            EXPECT_EQ(std::string(store.GetString(id)),
                      stringFound != expected.strings.end() ? stringFound->second : std::string())
                << "string " << id;
        }
        for (int32_t id = 0; id < store.GetArrayCount(); ++id) {
            StringArray* pArray = store.GetStringArray(id);
            ASSERT_NE(pArray, nullptr);
            std::vector<std::string> held;
            for (int32_t i = 0; i < pArray->Size(); ++i) {
                held.emplace_back(pArray->Get(i));
            }
            const auto found = expected.arrays.find(id);
            EXPECT_EQ(held, found != expected.arrays.end() ? found->second : std::vector<std::string>())
                << "array " << id;
            EXPECT_FALSE(pArray->IsChanged()) << "array " << id;
        }
    }

    TemporaryDirectory m_directory;
};

TEST_F(ClientVarValuesTest, FilesOfEveryVersionLoadTheirPersistentValues)
{
    struct Case {
        const char* what;
        Bytes file;
        Expected expected;
    };
    // Version 3: persistent records only (id 2 is not persistent, id 9 is
    // past the types); code-page text comes back as UTF-8.
    const Bytes full = FileImage{}
                           .U8(3)
                           .U16(4)
                           .IntRecord(1, -70000)
                           .IntRecord(2, 5)
                           .StringRecord(3, "caf\xE9 \x80")
                           .IntRecord(9, 9)
                           .U16(3)
                           .U16(0)
                           .U16(2)
                           .Text("x")
                           .Text("")
                           .U16(1)
                           .U16(1)
                           .Text("dropped")
                           .U16(7)
                           .U16(1)
                           .Text("past K")
                           .bytes;
    const Bytes version1 = FileImage{}
                               .U8(1)
                               .U16(3)
                               .U16(1)
                               .I32(11)
                               .U16(2)
                               .I32(22)
                               .U16(5)
                               .I32(55)
                               .U16(1)
                               .U16(3)
                               .Text("skipped")
                               .bytes;
    const Bytes version2 = FileImage{}.U8(2).U16(2).IntRecord(5, 1).StringRecord(1, "s").U16(1).bytes;
    const Bytes unknownKind =
        FileImage{}.U8(2).U16(3).IntRecord(1, 4).U16(3).U8(1).I32(0).IntRecord(5, 6).bytes;
    const Bytes cutInString = FileImage{}.U8(3).U16(2).IntRecord(1, 4).StringRecord(3, "abc").Cut(1).bytes;
    const Bytes cutInArrays =
        FileImage{}.U8(3).U16(1).IntRecord(5, 8).U16(1).U16(0).U16(2).Text("a").Text("b").Cut(2).bytes;
    const Bytes cutInInt = FileImage{}.U8(3).U16(2).IntRecord(3, 1).IntRecord(5, 2).Cut(1).bytes;
    const Case cases[] = {
        {"version 3", full, {{{1, -70000}}, {{3, "caf\xC3\xA9 \xE2\x82\xAC"}}, {{0, {"x", ""}}}}},
        {"version 4", FileImage{}.U8(4).U16(1).IntRecord(1, 1).U16(0).bytes, {}},
        {"version 255", FileImage{}.U8(255).U16(0).U16(0).bytes, {}},
        {"version 0", FileImage{}.U8(0).U16(1).U16(3).I32(33).U16(0).bytes, {{{3, 33}}, {}, {}}},
        {"version 1, its string records skipped", version1, {{{1, 11}, {5, 55}}, {}, {}}},
        {"version 2 ends after the variables", version2, {{{5, 1}}, {{1, "s"}}, {}}},
        {"kind 1 ends the load", unknownKind, {{{1, 4}}, {}, {}}},
        {"cut inside a string", cutInString, {{{1, 4}}, {}, {}}},
        {"cut inside an integer", cutInInt, {{{3, 1}}, {}, {}}},
        {"cut inside a string array", cutInArrays, {{{5, 8}}, {}, {}}},
        {"two bytes", Bytes{3, 0}, {}},
        {"empty", Bytes{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(FileIn(UsersFolder()), c.file);
        std::unique_ptr<ClientVarValues> pStore = Make();
        ExpectHolds(*pStore, c.expected);
        EXPECT_FALSE(pStore->IsDirty());
    }
}

TEST_F(ClientVarValuesTest, TheOlderNamedFileIsReadWhenTheUsersFileIsMissing)
{
    WriteFile(m_directory / "quorl_tidemark_preferences2.dat", FileImage{}.U8(3).U16(1).IntRecord(3, 42).U16(0).bytes);
    EXPECT_EQ(Make()->GetInt(3), 42);
}

TEST_F(ClientVarValuesTest, AFileAboveTheCapIsNotRead)
{
    Bytes file = FileImage{}.U8(3).U16(1).IntRecord(1, 9).U16(0).bytes;
    file.resize(ClientVarValues::MAX_FILE_BYTES + 1, 0);
    WriteFile(FileIn(UsersFolder()), file);
    EXPECT_EQ(Make()->GetInt(1), -1);
}

TEST_F(ClientVarValuesTest, SaveWritesVersion3WithOneConversionPerString)
{
    std::unique_ptr<ClientVarValues> pStore = Make();
    ASSERT_TRUE(pStore->SetInt(5, 0x01020304));
    ASSERT_TRUE(pStore->SetInt(0, 77)); // not persistent: not written
    // Outside the code page: a 2-byte and a 4-byte character, a sequence
    // cut short, a 0 character. Each becomes '?' and the string still ends
    // at its own terminator.
    ASSERT_TRUE(pStore->SetString(1, std::string("\xCE\xA9-\xF0\x9F\x98\x80-") + std::string(1, '\0') + "-\xE2"));
    ASSERT_TRUE(pStore->SetString(3, "\xC3\xA9"));
    pStore->GetStringArray(1)->Add("session"); // not persistent, still written
    pStore->GetStringArray(2)->Add("a");
    pStore->GetStringArray(2)->Add("b");
    pStore->GetStringArray(3); // empty: not written
    ASSERT_TRUE(pStore->Save());

    const Bytes expected = FileImage{}
                               .U8(3)
                               .U16(3)
                               .StringRecord(1, "?-?\?-?-?")
                               .StringRecord(3, "\xE9")
                               .IntRecord(5, 0x01020304)
                               .U16(2)
                               .U16(1)
                               .U16(1)
                               .Text("session")
                               .U16(2)
                               .U16(2)
                               .Text("a")
                               .Text("b")
                               .bytes;
    EXPECT_EQ(ReadFile(FileIn(UsersFolder())), expected);
    const vmk::vector<uint8_t> serialised = pStore->Serialise();
    EXPECT_EQ(Bytes(serialised.begin(), serialised.end()), expected);
    EXPECT_FALSE(zun::testing_support::PathIsThere(FileIn(UsersFolder()) + ".tmp"));

    // And back: the persistent values, the persistent array only.
    std::unique_ptr<ClientVarValues> pAgain = Make();
    ExpectHolds(*pAgain, {{{5, 0x01020304}}, {{1, "?-?\?-?-?"}, {3, "\xC3\xA9"}}, {{2, {"a", "b"}}}});
}

TEST_F(ClientVarValuesTest, IdsOutsideTheTypesAreRefused)
{
    std::unique_ptr<ClientVarValues> pStore = Make();
    for (const int32_t id : {-1, 8, 65535, 65536}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(pStore->SetInt(id, 1));
        EXPECT_FALSE(pStore->SetString(id, "x"));
        EXPECT_EQ(pStore->GetInt(id), -1);
        EXPECT_EQ(pStore->GetString(id), "");
    }
    for (const int32_t slot : {-1, 3}) {
        EXPECT_FALSE(pStore->SetClientString(slot, "x"));
        EXPECT_EQ(pStore->GetClientString(slot), "");
    }
    EXPECT_EQ(pStore->GetStringArray(-1), nullptr);
    EXPECT_EQ(pStore->GetStringArray(4), nullptr) << "K itself";
    EXPECT_NE(pStore->GetStringArray(3), nullptr);
    EXPECT_FALSE(pStore->IsDirty());
    // Nothing refused reached the file.
    ASSERT_TRUE(pStore->Save());
    EXPECT_EQ(ReadFile(FileIn(UsersFolder())), (Bytes{3, 0, 0, 0, 0}));
}

TEST_F(ClientVarValuesTest, LayoutsBeyondTheFileFormatAreCut)
{
    ClientVarValues::Layout layout;
    layout.m_varFlags.assign(70000, 1);
    layout.m_arrayFlags.assign(70000, 1);
    layout.m_clientStringCount = 70000;
    ClientVarValues store(std::move(layout), FilePath(m_directory.Path().c_str()), TAG, &TestClock);
    EXPECT_EQ(store.GetVarCount(), ClientVarValues::MAX_IDS);
    EXPECT_EQ(store.GetArrayCount(), ClientVarValues::MAX_IDS);
    EXPECT_FALSE(store.SetInt(65535, 1));
    EXPECT_TRUE(store.SetInt(65534, 1));
    EXPECT_EQ(store.GetStringArray(65535), nullptr);
}

TEST_F(ClientVarValuesTest, WhatMarksTheStoreUnsaved)
{
    struct Case {
        const char* what;
        void (*change)(ClientVarValues&);
        bool dirty;
    };
    const Case cases[] = {
        {"a persistent integer", [](ClientVarValues& s) { s.SetInt(3, 1); }, true},
        {"a persistent string", [](ClientVarValues& s) { s.SetString(3, "kept"); }, true},
        {"a non-persistent integer", [](ClientVarValues& s) { s.SetInt(2, 1); }, false},
        {"a non-persistent string", [](ClientVarValues& s) { s.SetString(2, "x"); }, false},
        {"a client string", [](ClientVarValues& s) { s.SetClientString(0, "x"); }, false},
        {"a string array", [](ClientVarValues& s) { s.GetStringArray(1)->Add("x"); }, true},
        {"a string array fetched only", [](ClientVarValues& s) { s.GetStringArray(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ClientVarValues> pStore = Make();
        c.change(*pStore);
        EXPECT_EQ(pStore->IsDirty(), c.dirty);
    }
}

TEST_F(ClientVarValuesTest, SavesComeAtMostOnceAMinuteAndOnlyForChanges)
{
    std::unique_ptr<ClientVarValues> pStore = Make();
    const std::string path = FileIn(UsersFolder());
    pStore->SaveIfDue();
    EXPECT_FALSE(zun::testing_support::PathIsThere(path)) << "nothing changed";

    pStore->GetStringArray(0)->Add("first");
    pStore->SaveIfDue();
    ASSERT_TRUE(zun::testing_support::PathIsThere(path)) << "the first change saves at once";
    EXPECT_FALSE(pStore->IsDirty()) << "the save clears the arrays' flags";
    EXPECT_FALSE(pStore->GetStringArray(0)->IsChanged());

    // Nothing changed since: no rewrite a minute later.
    unlink(path.c_str());
    g_nowMs += 120'000;
    pStore->SaveIfDue();
    EXPECT_FALSE(zun::testing_support::PathIsThere(path));

    pStore->SetInt(1, 5);
    pStore->SaveIfDue();
    ASSERT_TRUE(zun::testing_support::PathIsThere(path));
    unlink(path.c_str());
    pStore->SetInt(1, 6);
    g_nowMs += 60'000;
    pStore->SaveIfDue();
    EXPECT_FALSE(zun::testing_support::PathIsThere(path)) << "60 s is not more than a minute";
    g_nowMs += 1'000;
    pStore->SaveIfDue();
    EXPECT_TRUE(zun::testing_support::PathIsThere(path));
    EXPECT_EQ(Make()->GetInt(1), 6);
}

TEST_F(ClientVarValuesTest, AFailedSaveIsTriedAgainAMinuteLater)
{
    zun::tidemark::g_accountFolderName = "123";
    std::unique_ptr<ClientVarValues> pStore = Make();
    pStore->SetInt(1, 5);
    pStore->SaveIfDue(); // the account's folder does not exist
    EXPECT_TRUE(pStore->IsDirty());
    EXPECT_EQ(pStore->GetLastSaveTime(), g_nowMs);

    const std::string folder = UsersFolder() + "/123";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    g_nowMs += 20'000;
    pStore->SaveIfDue();
    EXPECT_FALSE(zun::testing_support::PathIsThere(FileIn(folder))) << "not on the next cycle";
    g_nowMs += 41'000;
    pStore->SaveIfDue();
    EXPECT_TRUE(zun::testing_support::PathIsThere(FileIn(folder)));
    EXPECT_FALSE(pStore->IsDirty());
}

TEST_F(ClientVarValuesTest, ASaveKilledBeforeTheRenameKeepsTheOldFile)
{
    const std::string path = FileIn(UsersFolder());
    const Bytes old = FileImage{}.U8(3).U16(1).IntRecord(1, 1).U16(0).bytes;
    WriteFile(path, old);
    std::unique_ptr<ClientVarValues> pStore = Make();
    ASSERT_EQ(pStore->GetInt(1), 1);
    pStore->SetInt(1, 2);
    pStore->SetString(3, std::string(4000, 'x'));

    // The child may write 64 bytes: its write of the temporary file fails
    // part-way, killed by the signal or with the error when the signal is
    // ignored.
    struct Case {
        const char* what;
        bool ignoreSignal;
    };
    for (const Case c : {Case{"killed", false}, Case{"write fails", true}}) {
        SCOPED_TRACE(c.what);
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            signal(SIGXFSZ, c.ignoreSignal ? SIG_IGN : SIG_DFL);
            const rlimit limit{64, 64};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(3);
            }
            _exit(pStore->Save() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.ignoreSignal) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1) << "the save reports the failure";
            EXPECT_FALSE(zun::testing_support::PathIsThere(path + ".tmp")) << "the partial file is removed";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        }
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(Make()->GetInt(1), 1);
    }
    // Here the save goes through.
    ASSERT_TRUE(pStore->Save());
    EXPECT_EQ(Make()->GetInt(1), 2);
}

TEST_F(ClientVarValuesTest, LoginCompletionDropsSessionValuesAndReadsTheAccountsFile)
{
    std::unique_ptr<ClientVarValues> pStore = Make();
    pStore->SetInt(1, 10);
    pStore->SetInt(2, 20);
    pStore->SetString(3, "kept");
    pStore->SetString(4, "session");
    pStore->SetInt(5, 50);
    pStore->SetClientString(2, "slot");
    pStore->GetStringArray(1)->Add("session array");
    pStore->ResetNonPersistent();
    EXPECT_EQ(pStore->GetInt(1), 10);
    EXPECT_EQ(pStore->GetInt(2), -1);
    EXPECT_EQ(pStore->GetString(3), "kept");
    EXPECT_EQ(pStore->GetString(4), "");
    EXPECT_EQ(pStore->GetInt(5), 50);
    EXPECT_EQ(pStore->GetStringArray(1)->Size(), 1) << "arrays stay";
    EXPECT_EQ(pStore->GetClientString(2), "");

    // No file of the account: the values stay.
    zun::tidemark::g_accountFolderName = "98765";
    pStore->LoadForCurrentUser();
    EXPECT_EQ(pStore->GetInt(5), 50);
    EXPECT_EQ(pStore->GetPath(), FilePath((UsersFolder() + "/98765/preferences2.dat").c_str()));

    // The account's file replaces the persistent values.
    const std::string folder = UsersFolder() + "/98765";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFile(FileIn(folder), FileImage{}
                                  .U8(3)
                                  .U16(1)
                                  .IntRecord(1, 11)
                                  .U16(1)
                                  .U16(0)
                                  .U16(1)
                                  .Text("mine")
                                  .bytes);
    pStore->LoadForCurrentUser();
    EXPECT_EQ(pStore->GetInt(1), 11);
    EXPECT_EQ(pStore->GetInt(5), -1);
    EXPECT_EQ(pStore->GetString(3), "");
    EXPECT_EQ(pStore->GetStringArray(0)->Get(0), "mine");
    EXPECT_EQ(pStore->GetStringArray(1)->Size(), 1) << "not persistent: not the file's";
}

} // namespace
