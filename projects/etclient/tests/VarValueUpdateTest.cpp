// The typed variable update over the client's variable list 47, read from a
// configuration archive served from memory: each base kind reads its own
// length, an id without a type reads nothing past the id, and a cut value
// fails the packet.

#include "projects/etclient/vars/VarValueUpdate.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

using game::BaseVarType;
using game::ScriptVarType;
using UpdateBytes = std::vector<uint8_t>;

// The first script type held in a base kind.
uint8_t ScriptTypeOf(const BaseVarType* pBase)
{
    for (int32_t id = 0; id <= ScriptVarType::MAX_ID; ++id) {
        const ScriptVarType* pType = ScriptVarType::FromId(id);
        if (pType != nullptr && pType->baseType == pBase) {
            return static_cast<uint8_t>(id);
        }
    }
    ADD_FAILURE() << "no script type of the kind";
    return 0;
}

// Group 47: variable 1 INTEGER, 2 LONG, 3 STRING, 4 COORDFINE, 5 a script
// type id that names none, 300 INTEGER; the others have no file.
class VarValueUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BaseVarType::AreCreated()) {
            BaseVarType::CreateAll();
        }
        if (!ScriptVarType::AreCreated()) {
            ScriptVarType::CreateAll();
        }
        testcontent::ArchiveBuilder builder;
        builder.AddFile(47, 1, {1, ScriptTypeOf(BaseVarType::INTEGER), 0});
        builder.AddFile(47, 2, {1, ScriptTypeOf(BaseVarType::LONG), 0});
        builder.AddFile(47, 3, {1, ScriptTypeOf(BaseVarType::STRING), 0});
        builder.AddFile(47, 4, {1, ScriptTypeOf(BaseVarType::COORDFINE), 0});
        builder.AddFile(47, 5, {1, 200, 0});
        builder.AddFile(47, 300, {1, ScriptTypeOf(BaseVarType::INTEGER), 0});
        m_loader.AddArchive(2, builder);
        m_loader.SetMasterIndexFromIndexes();
        m_pArchive = m_loader.Open(2);
        m_loader.Update();
        for (int tick = 0; tick < 3 && m_pArchive->RequestAllGroups() != DataStatus::READY; ++tick) {
            m_loader.Update();
        }
        BuildClientVarTypeLists(m_lists, ModeGame::TIDEMARK, Language::ENGLISH, &m_provider, m_pArchive);
        ASSERT_NE(m_lists.m_list47, nullptr);
    }
    void TearDown() override { m_lists = ClientVarTypeLists(); }

    // Decodes `bytes`; the position after it comes back in `pos`.
    VarValueUpdate Decode(const UpdateBytes& bytes, uint64_t& pos, bool& failed)
    {
        tidemark::CheckedPacket p(bytes.data(), bytes.size());
        VarValueUpdate update;
        update.m_value = game::VarValue::OfInt(77);
        DecodeVarValueUpdate(m_lists.m_list47.get(), update, p);
        pos = p.GetPos();
        failed = p.HasFailed();
        return update;
    }

    testcontent::MemoryLoader m_loader;
    tidemark::Xr4* m_pArchive = nullptr;
    TidemarkXr4ResourceProvider m_provider{nullptr, &m_loader};
    ClientVarTypeLists m_lists;
};

TEST_F(VarValueUpdateTest, EachKindReadsItsValue)
{
    uint64_t pos = 0;
    bool failed = false;
    // Three bytes after each value stay unread.
    VarValueUpdate update = Decode({0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 9, 9, 9}, pos, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(update.m_id, 1);
    EXPECT_EQ(update.m_value, game::VarValue::OfInt(-2));
    EXPECT_EQ(pos, 6u);

    update = Decode({0, 2, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 9, 9, 9}, pos, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(update.m_id, 2);
    EXPECT_EQ(update.m_value, game::VarValue::OfLong(0x0102030405060708));
    EXPECT_EQ(pos, 10u);

    update = Decode({0, 3, 'h', 'i', 0, 9, 9, 9}, pos, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(update.m_value, game::VarValue::OfString("hi"));
    EXPECT_EQ(pos, 5u);

    update = Decode({0, 4, 2, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 9, 9, 9}, pos, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(update.m_value, game::VarValue::OfCoordFine(game::CoordFine(2, 10.0f, 20.0f, 30.0f)));
    EXPECT_EQ(pos, 15u);

    update = Decode({0x01, 0x2C, 0, 0, 0, 5}, pos, failed);
    EXPECT_EQ(update.m_id, 300);
    EXPECT_EQ(update.m_value, game::VarValue::OfInt(5));
}

TEST_F(VarValueUpdateTest, AnIdWithoutATypeReadsNothingMore)
{
    // 0: no file; 5: a script type id that names none; 65535: past the list.
    for (const UpdateBytes& bytes : {UpdateBytes{0, 0, 1, 2, 3, 4}, UpdateBytes{0, 5, 1, 2, 3, 4},
                                     UpdateBytes{0xFF, 0xFF, 1, 2, 3, 4}}) {
        uint64_t pos = 0;
        bool failed = false;
        const VarValueUpdate update = Decode(bytes, pos, failed);
        EXPECT_EQ(update.m_id, -1) << int(bytes[1]);
        EXPECT_TRUE(update.m_value.IsEmpty()) << "the earlier value is released";
        EXPECT_EQ(pos, 2u);
        EXPECT_FALSE(failed);
    }
    // No list knows no ids.
    const UpdateBytes bytes = {0, 1, 0, 0, 0, 1};
    tidemark::CheckedPacket p(bytes.data(), bytes.size());
    VarValueUpdate update;
    DecodeVarValueUpdate(nullptr, update, p);
    EXPECT_EQ(update.m_id, -1);
}

TEST_F(VarValueUpdateTest, ACutValueFailsThePacket)
{
    // A LONG takes 8 bytes and an INTEGER 4: one short of each, a string
    // without its end, a coordinate without z, and a cut id.
    for (const UpdateBytes& bytes : {UpdateBytes{0, 2, 1, 2, 3, 4, 5, 6, 7}, UpdateBytes{0, 1, 1, 2, 3},
                                     UpdateBytes{0, 3, 'h', 'i'}, UpdateBytes{0, 4, 2, 0, 0, 0, 10, 0, 0, 0, 20},
                                     UpdateBytes{0}}) {
        uint64_t pos = 0;
        bool failed = false;
        Decode(bytes, pos, failed);
        EXPECT_TRUE(failed) << bytes.size();
    }
}

} // namespace
} // namespace zun
