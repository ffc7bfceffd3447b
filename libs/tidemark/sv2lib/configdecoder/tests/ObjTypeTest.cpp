#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::ObjCustomisationBlock;
using zun::testcontent::ObjCustomisationFields;
using zun::testcontent::ObjFields;

using ObjStrings = std::vector<std::string>;
using ObjValues = std::vector<uint16_t>;

ObjStrings ObjActionsOf(const ObjType::ActionList& actions)
{
    return {actions.begin(), actions.end()};
}

template <class LIST>
ObjValues ObjValuesOf(const LIST& values)
{
    return {values.begin(), values.end()};
}

// The object records of the test's archive; the type's provider is taken
// away again at the end, as for the other types.
class ObjTypeTest : public testing_support::ConfigTypeTest {
protected:
    void TearDown() override
    {
        ObjType::SetProvider(nullptr, nullptr, false, nullptr);
        ConfigTypeTest::TearDown();
    }

    void OpenObjects(bool membersWorld)
    {
        m_config = m_archive.Open();
        ObjType::SetProvider(m_config, nullptr, membersWorld, nullptr);
    }

    void Add(int32_t id, const ObjFields& fields) { m_archive.Add(ConfigGroups::OBJ, id, ConfigRecord(fields)); }

    vmk::shared_ptr<Xr4> m_config;
};

// Every field at its default, as a record of a file holding only its 0 and
// of an id without a file have them.
void ExpectObjDefaults(const ObjType& r)
{
    EXPECT_EQ(r.modelId, 0);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.label, "");
    EXPECT_EQ(r.labelScriptState, -1);
    EXPECT_TRUE(r.recolourFrom.empty() && r.recolourTo.empty() && r.retextureFrom.empty() && r.retextureTo.empty());
    EXPECT_EQ(r.viewZoom, 2000);
    EXPECT_EQ(r.viewAngleX | r.viewAngleY | r.viewAngleZ | r.viewOffsetX | r.viewOffsetY, 0);
    EXPECT_EQ(r.stackable, 0);
    EXPECT_EQ(r.cost, 1);
    EXPECT_FALSE(r.members);
    EXPECT_EQ(ObjActionsOf(r.groundActions), (ObjStrings{"", "", "Take", "", ""}));
    EXPECT_EQ(ObjActionsOf(r.inventoryActions), (ObjStrings{"", "", "", "", "Drop"}));
    for (int32_t model : {r.wornPrimary0, r.wornSecondary0, r.wornTertiary0, r.wornPrimary1, r.wornSecondary1,
                          r.wornTertiary1, r.headPrimary0, r.headSecondary0, r.headPrimary1, r.headSecondary1,
                          r.groundScriptArg}) {
        EXPECT_EQ(model, -1);
    }
    EXPECT_EQ(r.wornYOffset0 | r.wornYOffset1, 0);
    EXPECT_TRUE(r.countVariantIds.empty() && r.countVariantThresholds.empty());
    for (int32_t link : {r.noteLinkId, r.noteTemplateId, r.discardableLinkId, r.discardableTemplateId,
                         r.markerLinkId, r.markerTemplateId}) {
        EXPECT_EQ(link, -1);
    }
    EXPECT_EQ(r.scaleX, 128);
    EXPECT_EQ(r.scaleY, 128);
    EXPECT_EQ(r.scaleZ, 128);
    EXPECT_EQ(r.ambient | r.contrast | r.wearerGroup, 0);
    EXPECT_TRUE(r.params.empty());
    EXPECT_FALSE(r.listed);
    EXPECT_EQ(r.defaultInventoryAction, -2);
}

// One of every field, with values that each opcode's encoding shows.
ObjFields EveryObjField()
{
    ObjFields f;
    f.modelId = 40000;
    f.name = "Caf\xC3\xA9 sword";
    f.viewZoom = 1500;
    f.viewAngleX = 65535;
    f.viewAngleY = 300;
    f.viewOffsetX = -1;
    f.viewOffsetY = 7;
    f.label = "L";
    f.stackable = true;
    f.cost = -5;
    f.members = true;
    f.wornPrimary0 = ObjFields::Worn{101, 200};
    f.wornSecondary0 = 102;
    f.wornPrimary1 = ObjFields::Worn{103, 4};
    f.wornSecondary1 = 104;
    f.groundActions[0] = "Light";
    f.groundActions[2] = "hIdDeN";
    f.inventoryActions[0] = "Wield";
    f.inventoryActions[1] = "Hidden";
    f.recolours = ObjFields::ValuePairs{{1, 2}, {3, 65535}};
    f.retextures = ObjFields::ValuePairs{{9, 10}};
    f.defaultInventoryAction = 1;
    f.listed = true;
    f.wornTertiary0 = 105;
    f.wornTertiary1 = 106;
    f.headPrimary0 = 107;
    f.headPrimary1 = 108;
    f.headSecondary0 = 109;
    f.headSecondary1 = 110;
    f.groundScriptArg = 111;
    f.viewAngleZ = 2047;
    f.noteLinkId = 65535;
    f.countVariants[3] = ObjFields::CountVariant{500, 10};
    f.countVariants[9] = ObjFields::CountVariant{501, 100};
    f.scaleX = 64;
    f.scaleY = 256;
    f.scaleZ = 0;
    f.ambient = -1;
    f.contrast = -1;
    f.wearerGroup = 255;
    f.params = {{{0, 7, 70, ""}}, {{1, 8, 0, "x"}}};
    return f;
}

TEST_F(ObjTypeTest, WriterFieldsAreTheFormatsBytes)
{
    ObjFields f;
    f.modelId = 0x1234;
    f.viewOffsetX = -2;
    f.wornPrimary0 = ObjFields::Worn{5, 6};
    f.inventoryActions[1] = "Eat";
    f.recolours = ObjFields::ValuePairs{{1, 2}};
    f.defaultInventoryAction = -1;
    f.countVariants[2] = ObjFields::CountVariant{7, 8};
    f.contrast = -3;
    f.markerTemplateId = 9;
    const Bytes expected = {1,   0x12, 0x34, 7,   0xFF, 0xFE, 23, 0, 5, 6, 36, 'E', 'a', 't', 0,   40,
                            1,   0,    1,    0,   2,    42,   0xFF, 102, 0, 7, 0, 8, 114, 0xFD, 149, 0,
                            9,   0};
    EXPECT_EQ(ConfigRecord(f), expected);
    ObjCustomisationFields block;
    block.colours = ObjCustomisationFields::Slots{1, 15, 0xABCD, 0};
    block.textures = ObjCustomisationFields::Slots{0, 1, 2, 3};
    EXPECT_EQ(ObjCustomisationBlock(block), (Bytes{3, 0xF1, 0xAB, 0xCD, 0x10, 0, 2, 0, 3}));
}

TEST_F(ObjTypeTest, AFileOfOnlyItsEndAndAnAbsentIdGiveTheDefaults)
{
    m_archive.Add(ConfigGroups::OBJ, 0, {0});
    m_archive.Add(ConfigGroups::OBJ, 1, {3, 0}); // an opcode without payload, then the end
    m_archive.Add(ConfigGroups::OBJ, 4, {0});
    OpenObjects(false);
    for (int32_t id : {0, 1, 2, 9, -1}) {
        SCOPED_TRACE(id);
        const vmk::shared_ptr<ObjType> record = ObjType::Get(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->id, id);
        ExpectObjDefaults(*record);
        EXPECT_EQ(ObjType::Get(id).get(), record.get()) << "cached";
    }
    EXPECT_EQ(ObjType::GetCount(), 5);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ObjTypeTest, EveryOpcodeStoresItsField)
{
    Add(0, EveryObjField());
    OpenObjects(true);
    const vmk::shared_ptr<ObjType> r = ObjType::Get(0);
    EXPECT_EQ(r->modelId, 40000);
    EXPECT_EQ(r->name, "Caf\xC3\xA9 sword");
    EXPECT_EQ(r->viewZoom, 1500);
    EXPECT_EQ(r->viewAngleX, 65535) << "unsigned 16 bits";
    EXPECT_EQ(r->viewAngleY, 300);
    EXPECT_EQ(r->viewAngleZ, 2047);
    EXPECT_EQ(r->viewOffsetX, -1) << "signed 16 bits";
    EXPECT_EQ(r->viewOffsetY, 7);
    EXPECT_EQ(r->label, "L");
    EXPECT_EQ(r->stackable, 1);
    EXPECT_EQ(r->cost, -5);
    EXPECT_TRUE(r->members);
    EXPECT_EQ(r->wornPrimary0, 101);
    EXPECT_EQ(r->wornYOffset0, 200);
    EXPECT_EQ(r->wornSecondary0, 102);
    EXPECT_EQ(r->wornPrimary1, 103);
    EXPECT_EQ(r->wornYOffset1, 4);
    EXPECT_EQ(r->wornSecondary1, 104);
    EXPECT_EQ(ObjActionsOf(r->groundActions), (ObjStrings{"Light", "", "", "", ""})) << "\"Hidden\" in any case empties";
    EXPECT_EQ(ObjActionsOf(r->inventoryActions), (ObjStrings{"Wield", "Hidden", "", "", "Drop"}))
        << "no \"Hidden\" test on inventory actions";
    EXPECT_EQ(ObjValuesOf(r->recolourFrom), (ObjValues{1, 3}));
    EXPECT_EQ(ObjValuesOf(r->recolourTo), (ObjValues{2, 65535}));
    EXPECT_EQ(ObjValuesOf(r->retextureFrom), (ObjValues{9}));
    EXPECT_EQ(ObjValuesOf(r->retextureTo), (ObjValues{10}));
    EXPECT_EQ(r->defaultInventoryAction, 1);
    EXPECT_TRUE(r->listed);
    EXPECT_EQ(r->wornTertiary0, 105);
    EXPECT_EQ(r->wornTertiary1, 106);
    EXPECT_EQ(r->headPrimary0, 107);
    EXPECT_EQ(r->headPrimary1, 108);
    EXPECT_EQ(r->headSecondary0, 109);
    EXPECT_EQ(r->headSecondary1, 110);
    EXPECT_EQ(r->groundScriptArg, 111);
    EXPECT_EQ(r->noteLinkId, 65535) << "not -1";
    EXPECT_EQ(std::vector<int32_t>(r->countVariantIds.begin(), r->countVariantIds.end()),
              (std::vector<int32_t>{0, 0, 0, 500, 0, 0, 0, 0, 0, 501}));
    EXPECT_EQ(std::vector<int32_t>(r->countVariantThresholds.begin(), r->countVariantThresholds.end()),
              (std::vector<int32_t>{0, 0, 0, 10, 0, 0, 0, 0, 0, 100}));
    EXPECT_EQ(r->scaleX, 64);
    EXPECT_EQ(r->scaleY, 256);
    EXPECT_EQ(r->scaleZ, 0);
    EXPECT_EQ(r->ambient, -1);
    EXPECT_EQ(r->contrast, -5);
    EXPECT_EQ(r->wearerGroup, 255);
    EXPECT_EQ(GetIntParam(*r, 7, 0), 70);
    EXPECT_EQ(GetStringParam(*r, 8, ""), "x");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ObjTypeTest, OpcodeCornersDecode)
{
    struct Case {
        const char* what;
        Bytes file;
        std::function<void(const ObjType&)> check;
    };
    const Case cases[] = {
        {"opcode 30 \"HIDDEN\"", {30, 'H', 'I', 'D', 'D', 'E', 'N', 0, 0},
         [](const ObjType& r) { EXPECT_EQ(r.GetGroundAction(0), ""); }},
        {"opcode 30 \"Hidde\" is kept", {30, 'H', 'i', 'd', 'd', 'e', 0, 0},
         [](const ObjType& r) { EXPECT_EQ(r.GetGroundAction(0), "Hidde"); }},
        {"opcode 42 FF", {42, 0xFF, 0}, [](const ObjType& r) { EXPECT_EQ(r.defaultInventoryAction, -1); }},
        {"opcode 103 alone, then 100", {103, 0, 5, 0, 6, 100, 0, 1, 0, 2, 0},
         [](const ObjType& r) {
             ASSERT_EQ(r.countVariantIds.size(), 10u);
             ASSERT_EQ(r.countVariantThresholds.size(), 10u);
             EXPECT_EQ(r.countVariantIds[3], 5);
             EXPECT_EQ(r.countVariantThresholds[3], 6);
             EXPECT_EQ(r.countVariantIds[0], 1);
             EXPECT_EQ(r.countVariantIds[4], 0);
         }},
        {"opcode 40 with 0 after a list", {40, 1, 0, 1, 0, 2, 40, 0, 0},
         [](const ObjType& r) { EXPECT_TRUE(r.recolourFrom.empty() && r.recolourTo.empty()); }},
        {"a repeated opcode takes the last value", {1, 0, 1, 1, 0, 2, 0},
         [](const ObjType& r) { EXPECT_EQ(r.modelId, 2); }},
        {"undefined opcodes read nothing", {3, 10, 99, 150, 248, 12, 0, 0, 0, 9, 0},
         [](const ObjType& r) { EXPECT_EQ(r.cost, 9); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_archive.Add(ConfigGroups::OBJ, int32_t(i), cases[i].file);
    }
    OpenObjects(true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        cases[i].check(*ObjType::Get(int32_t(i)));
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ObjTypeTest, AFileCutAtAnyByteKeepsTheDefaults)
{
    zun::testcontent::RecordWriter writer;
    Append(writer, EveryObjField());
    const Bytes full = writer.Finish();
    for (uint64_t length = 0; length < full.size(); ++length) {
        m_archive.Add(ConfigGroups::OBJ, int32_t(length), writer.CutAt(length));
    }
    OpenObjects(true);
    for (uint64_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        ExpectObjDefaults(*ObjType::Get(int32_t(length)));
    }
    ASSERT_EQ(Warnings().size(), 1u) << "the first cut file only";
    EXPECT_NE(Warnings()[0].find("group 10 record 0"), std::string::npos) << Warnings()[0];
}

// The template kinds and the free-world rule, on a members world and on a
// free world, over one archive.
TEST_F(ObjTypeTest, TemplatesAndTheFreeWorldRule)
{
    enum : int32_t {
        TEMPLATE = 1,     // the look of notes, copies and markers
        SWORD = 2,        // a members' object with its own look and actions
        SWORD_NOTE = 3,   // note of SWORD
        SHIELD = 4,       // a free object: actions "Wear", empty x3, "Drop"
        SHIELD_COPY = 5,  // discardable copy of SHIELD
        SWORD_MARKER = 6, // marker of SWORD
        BOTH = 7,         // note and marker of SWORD at once
        PLAIN = 8,        // a members' object with the default actions
        MARKER_TEMPLATE = 9,
    };
    ObjFields look;
    look.modelId = 900;
    look.viewZoom = 800;
    look.viewAngleX = 1;
    look.viewAngleY = 2;
    look.viewAngleZ = 3;
    look.viewOffsetX = -4;
    look.viewOffsetY = 5;
    look.recolours = ObjFields::ValuePairs{{10, 11}};
    look.retextures = ObjFields::ValuePairs{{12, 13}};
    look.stackable = true;
    Add(TEMPLATE, look);
    ObjFields markerLook;
    markerLook.modelId = 950;
    Add(MARKER_TEMPLATE, markerLook);

    ObjFields sword;
    sword.modelId = 20;
    sword.name = "Sword";
    sword.label = "S";
    sword.cost = 500;
    sword.members = true;
    sword.listed = true;
    sword.recolours = ObjFields::ValuePairs{{1, 2}, {3, 4}};
    sword.groundActions[0] = "Look";
    sword.inventoryActions[0] = "Wield";
    sword.inventoryActions[2] = "Check";
    sword.wornPrimary0 = ObjFields::Worn{30, 0};
    sword.headPrimary1 = 31;
    sword.wearerGroup = 3;
    sword.defaultInventoryAction = 0;
    sword.noteLinkId = SWORD_NOTE;
    sword.markerLinkId = SWORD_MARKER;
    Add(SWORD, sword);

    ObjFields note;
    note.noteTemplateId = TEMPLATE;
    note.noteLinkId = SWORD;
    note.inventoryActions[0] = "Read";
    note.wornPrimary0 = ObjFields::Worn{77, 0};
    Add(SWORD_NOTE, note);

    ObjFields shield;
    shield.name = "Shield";
    shield.cost = 40;
    shield.inventoryActions[0] = "Wear";
    shield.groundActions[0] = "Kick";
    shield.wornPrimary0 = ObjFields::Worn{41, 0};
    shield.wearerGroup = 2;
    Add(SHIELD, shield);

    ObjFields copy;
    copy.discardableTemplateId = TEMPLATE;
    copy.discardableLinkId = SHIELD;
    copy.scaleX = 99;
    copy.wornPrimary0 = ObjFields::Worn{0, 9};
    Add(SHIELD_COPY, copy);

    ObjFields marker;
    marker.markerTemplateId = TEMPLATE;
    marker.markerLinkId = SWORD;
    marker.listed = true;
    Add(SWORD_MARKER, marker);

    ObjFields both;
    both.noteTemplateId = TEMPLATE;
    both.noteLinkId = SWORD;
    both.markerTemplateId = MARKER_TEMPLATE;
    both.markerLinkId = SWORD;
    Add(BOTH, both);

    ObjFields plain;
    plain.name = "Plain";
    plain.members = true;
    Add(PLAIN, plain);

    struct Case {
        const char* what;
        int32_t id;
        std::function<void(const ObjType&, bool membersWorld)> check;
    };
    const Case cases[] = {
        {"a note: its link's name, value and membership, its template's look, its own actions", SWORD_NOTE,
         [](const ObjType& r, bool membersWorld) {
             EXPECT_EQ(r.modelId, 900);
             EXPECT_EQ(r.viewZoom, 800);
             EXPECT_EQ(r.viewAngleZ, 3);
             EXPECT_EQ(r.viewOffsetX, -4);
             EXPECT_EQ(ObjValuesOf(r.recolourTo), (ObjValues{11}));
             EXPECT_EQ(ObjValuesOf(r.retextureFrom), (ObjValues{12}));
             EXPECT_EQ(r.cost, 500);
             EXPECT_TRUE(r.members);
             EXPECT_EQ(r.label, "S");
             EXPECT_EQ(r.stackable, 1);
             EXPECT_EQ(r.wornPrimary0, 77);
             if (membersWorld) {
                 EXPECT_EQ(r.name, "Sword");
                 EXPECT_EQ(ObjActionsOf(r.inventoryActions), (ObjStrings{"Read", "", "", "", "Drop"}));
                 EXPECT_EQ(ObjActionsOf(r.groundActions), (ObjStrings{"", "", "Take", "", ""}));
             } else {
                 // It took the membership of its link.
                 EXPECT_EQ(r.name, "Members object");
                 EXPECT_EQ(ObjActionsOf(r.inventoryActions), (ObjStrings{"", "", "", "", "Drop"}));
                 EXPECT_TRUE(r.groundActions.empty());
             }
         }},
        {"a discardable copy: its link's behaviour, \"Discard\" fifth, no value", SHIELD_COPY,
         [](const ObjType& r, bool) {
             EXPECT_EQ(r.modelId, 900);
             EXPECT_EQ(r.viewAngleX, 1);
             EXPECT_TRUE(r.recolourTo.empty()) << "the link's colours";
             EXPECT_EQ(r.name, "Shield");
             EXPECT_EQ(r.stackable, 0) << "the link's";
             EXPECT_EQ(ObjActionsOf(r.inventoryActions), (ObjStrings{"Wear", "", "", "", "Discard"}));
             EXPECT_EQ(ObjActionsOf(r.groundActions), (ObjStrings{"Kick", "", "Take", "", ""}));
             EXPECT_EQ(r.cost, 0);
             EXPECT_EQ(r.wornPrimary0, 41);
             EXPECT_EQ(r.wornYOffset0, 9) << "its own offset";
             EXPECT_EQ(r.wearerGroup, 2);
             EXPECT_EQ(r.scaleX, 99);
         }},
        {"a marker of a members' object: worthless, free, unlisted, the template's stackability", SWORD_MARKER,
         [](const ObjType& r, bool membersWorld) {
             EXPECT_EQ(r.modelId, 900);
             EXPECT_EQ(ObjValuesOf(r.recolourFrom), (ObjValues{10}));
             EXPECT_EQ(r.stackable, 1);
             // The link is complete, the free-world rule applied.
             EXPECT_EQ(r.name, membersWorld ? "Sword" : "Members object");
             EXPECT_EQ(r.label, "S");
             EXPECT_EQ(r.cost, 0);
             EXPECT_FALSE(r.members);
             EXPECT_FALSE(r.listed);
         }},
        {"note and marker: the marker step runs last", BOTH,
         [](const ObjType& r, bool membersWorld) {
             EXPECT_EQ(r.modelId, 950);
             EXPECT_EQ(r.cost, 0);
             EXPECT_EQ(r.stackable, 0) << "the marker template's";
             EXPECT_FALSE(r.members);
             EXPECT_EQ(r.name, membersWorld ? "Sword" : "Members object");
         }},
        {"a members' object with the default actions", PLAIN,
         [](const ObjType& r, bool membersWorld) {
             if (membersWorld) {
                 EXPECT_EQ(r.name, "Plain");
                 EXPECT_EQ(ObjActionsOf(r.groundActions), (ObjStrings{"", "", "Take", "", ""}));
             } else {
                 EXPECT_EQ(r.name, "Members object");
                 EXPECT_TRUE(r.groundActions.empty());
                 EXPECT_EQ(r.GetGroundAction(2), "");
                 EXPECT_EQ(ObjActionsOf(r.inventoryActions), (ObjStrings{"", "", "", "", "Drop"}));
                 EXPECT_EQ(r.GetDefaultInvOpIndex(), 4);
             }
             EXPECT_TRUE(r.members);
         }},
        {"a members' object with actions of its own", SWORD,
         [](const ObjType& r, bool membersWorld) {
             EXPECT_EQ(r.listed, membersWorld);
             EXPECT_EQ(r.wearerGroup, membersWorld ? 3 : 0);
             EXPECT_EQ(r.defaultInventoryAction, membersWorld ? 0 : -2);
             EXPECT_EQ(r.GetDefaultInvOpIndex(), membersWorld ? 0 : 4) << "only \"Drop\" is left";
             EXPECT_EQ(r.cost, 500);
             EXPECT_EQ(r.modelId, 20);
         }},
    };
    OpenObjects(true);
    for (bool membersWorld : {true, false}) {
        ObjType::SetMembersWorld(membersWorld);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (membersWorld ? ", members world" : ", free world"));
            const vmk::shared_ptr<ObjType> record = ObjType::Get(c.id);
            c.check(*record, membersWorld);
        }
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ObjTypeTest, TheMembersWorldFlagEmptiesTheCacheOnlyWhenItChanges)
{
    ObjFields plain;
    plain.name = "Plain";
    plain.members = true;
    Add(1, plain);
    OpenObjects(true);
    const vmk::shared_ptr<ObjType> onMembers = ObjType::Get(1);
    ObjType::SetMembersWorld(true);
    EXPECT_EQ(ObjType::Get(1).get(), onMembers.get()) << "the same value keeps the cache";
    ObjType::SetMembersWorld(false);
    EXPECT_FALSE(ObjType::IsMembersWorld());
    const vmk::shared_ptr<ObjType> onFree = ObjType::Get(1);
    EXPECT_NE(onFree.get(), onMembers.get());
    EXPECT_EQ(onFree->name, "Members object");
    EXPECT_EQ(onMembers->name, "Plain") << "a record held by a caller is not changed";
    ObjType::SetMembersWorld(false);
    EXPECT_EQ(ObjType::Get(1).get(), onFree.get());
}

// Chains that the data may hold although it should not: each ends, with a
// warning and a default record for the request that would go round or too
// deep.
TEST_F(ObjTypeTest, TemplateChainsAreGuarded)
{
    constexpr int32_t A = 1, B = 2, SELF = 3, ABSENT = 60, CHAIN = 100, CHAIN_LENGTH = 20;
    ObjFields a;
    a.modelId = 11;
    a.name = "A";
    a.noteTemplateId = B;
    a.noteLinkId = ABSENT; // a default record to copy from
    Add(A, a);
    ObjFields b;
    b.modelId = 22;
    b.name = "B";
    b.noteTemplateId = A;
    b.noteLinkId = ABSENT;
    Add(B, b);
    ObjFields self;
    self.modelId = 33;
    self.name = "Self";
    self.markerTemplateId = SELF;
    self.markerLinkId = SELF;
    Add(SELF, self);
    // Each note of the chain takes the look of the next; the last is plain.
    for (int32_t i = 0; i < CHAIN_LENGTH; ++i) {
        ObjFields link;
        link.modelId = uint16_t(1000 + i);
        if (i + 1 < CHAIN_LENGTH) {
            link.noteTemplateId = uint16_t(CHAIN + i + 1);
            link.noteLinkId = ABSENT;
        }
        Add(CHAIN + i, link);
    }
    OpenObjects(true);

    // A -> B -> A: B is built from a default A, then A from that B.
    const vmk::shared_ptr<ObjType> recordA = ObjType::Get(A);
    EXPECT_EQ(recordA->modelId, 0) << "B's look, which B took from the default A";
    EXPECT_EQ(recordA->name, "") << "its link is absent";
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("object 2: template or link 1 is being built already"), std::string::npos)
        << Warnings()[0];
    EXPECT_EQ(ObjType::Get(A).get(), recordA.get()) << "the outer record is cached";
    EXPECT_EQ(ObjType::Get(B)->modelId, 0);
    EXPECT_EQ(Warnings().size(), 1u) << "B was cached on the way";

    const vmk::shared_ptr<ObjType> recordSelf = ObjType::Get(SELF);
    EXPECT_EQ(recordSelf->modelId, 0) << "its own default look";
    EXPECT_EQ(recordSelf->name, "");
    EXPECT_EQ(recordSelf->cost, 0);
    EXPECT_EQ(Warnings().size(), 3u) << "template and link";

    const vmk::shared_ptr<ObjType> head = ObjType::Get(CHAIN);
    ASSERT_EQ(Warnings().size(), 4u);
    EXPECT_NE(Warnings()[3].find("lies deeper than 16 records"), std::string::npos) << Warnings()[3];
    EXPECT_EQ(head->modelId, 0) << "the look of the default record at the bound";
    // The record beyond the bound was not cached as a default: asked for
    // itself, it is built from the rest of the chain.
    const int32_t beyond = CHAIN + int32_t(ObjType::MAX_TEMPLATE_DEPTH);
    EXPECT_EQ(ObjType::Get(beyond)->modelId, 1000 + CHAIN_LENGTH - 1);
    EXPECT_EQ(ObjType::Get(beyond - 1)->modelId, 0) << "built from the default, and cached so";
    EXPECT_EQ(Warnings().size(), 4u);
}

// What the template kinds take from templates and links, in one line.
std::string ObjTemplateSummary(const ObjType& r)
{
    std::string text = std::to_string(r.id) + " model " + std::to_string(r.modelId) + " zoom " +
                       std::to_string(r.viewZoom) + " \"" + std::string(r.name) + "\" \"" + std::string(r.label) +
                       "\" cost " + std::to_string(r.cost) + " stack " + std::to_string(r.stackable) + " members " +
                       std::to_string(r.members) + " listed " + std::to_string(r.listed) + " worn " +
                       std::to_string(r.wornPrimary0) + " group " + std::to_string(r.wearerGroup) + " colours";
    for (size_t i = 0; i < r.recolourFrom.size(); ++i) {
        text += " " + std::to_string(r.recolourFrom[i]) + ">" + std::to_string(r.recolourTo[i]);
    }
    for (const ObjType::ActionList* pActions : {&r.groundActions, &r.inventoryActions}) {
        text += " |";
        for (const vmk::string& action : *pActions) {
            text += " " + std::string(action);
        }
    }
    return text;
}

// Sixteen layers of sixteen objects, each naming six objects of the next
// layer as its note, discardable and marker template and link: well within
// the depth bound, but one lookup reaches every object of the layers below
// along six times more paths per layer than the cache of 64 can hold. Each
// object is built once per lookup, and the result is the one of the same
// objects built bottom-up, where every template is in the cache when it is
// named.
TEST_F(ObjTypeTest, TemplatesThatManyRecordsNameAreBuiltOncePerLookup)
{
    constexpr int32_t LAYERS = 16, WIDTH = 16, OBJECTS = LAYERS * WIDTH;
    for (int32_t id = 0; id < OBJECTS; ++id) {
        const int32_t layer = id / WIDTH;
        ObjFields f;
        f.modelId = uint16_t(1000 + id);
        f.viewZoom = uint16_t(500 + id);
        f.name = "Object " + std::to_string(id);
        f.label = "L" + std::to_string(id % 7);
        f.cost = id * 10;
        f.stackable = id % 3 == 0;
        f.listed = id % 2 == 0;
        f.wornPrimary0 = ObjFields::Worn{uint16_t(2000 + id), 0};
        f.wearerGroup = uint8_t(id % 5);
        f.recolours = ObjFields::ValuePairs{{uint16_t(id), uint16_t(id + 1)}};
        f.inventoryActions[0] = "Use " + std::to_string(id);
        f.groundActions[1] = "Kick " + std::to_string(id);
        if (layer + 1 < LAYERS) {
            const auto next = [&](int32_t k) { return uint16_t((layer + 1) * WIDTH + (id + k) % WIDTH); };
            f.noteTemplateId = next(1);
            f.noteLinkId = next(2);
            f.discardableTemplateId = next(3);
            f.discardableLinkId = next(4);
            f.markerTemplateId = next(5);
            f.markerLinkId = next(6);
        }
        Add(id, f);
    }
    OpenObjects(true);

    const uint64_t before = ObjType::GetBuiltCount();
    const vmk::shared_ptr<ObjType> top = ObjType::Get(0);
    EXPECT_LE(ObjType::GetBuiltCount() - before, uint64_t(OBJECTS)) << "each object at most once";

    ObjType::ClearCaches();
    std::vector<std::string> bottomUp(OBJECTS);
    for (int32_t id = OBJECTS - 1; id >= 0; --id) {
        bottomUp[id] = ObjTemplateSummary(*ObjType::Get(id));
    }
    EXPECT_EQ(ObjTemplateSummary(*top), bottomUp[0]);
    // Every object of the second layer got alone, with the cache emptied
    // first, gives the same too.
    for (int32_t id = WIDTH; id < 2 * WIDTH; ++id) {
        ObjType::ClearCaches();
        const uint64_t start = ObjType::GetBuiltCount();
        EXPECT_EQ(ObjTemplateSummary(*ObjType::Get(id)), bottomUp[id]);
        EXPECT_LE(ObjType::GetBuiltCount() - start, uint64_t(OBJECTS - WIDTH));
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ObjTypeTest, TheDefaultInventoryActionIsBoundedByTheList)
{
    struct Case {
        const char* what;
        int32_t defaultAction;
        ObjStrings actions;
        int32_t index;
    };
    const Case cases[] = {
        {"-2 with \"dRoP\" fifth", -2, {"", "", "", "", "dRoP"}, 4},
        {"-2 with \"Drop!\" fifth", -2, {"", "", "", "", "Drop!"}, -1},
        {"-5 with \"DROP\" fifth", -5, {"a", "", "", "", "DROP"}, 4},
        {"-2 with four actions", -2, {"Drop", "", "", "Drop"}, -1},
        {"-1", -1, {"Eat", "", "", "", "Drop"}, -1},
        {"0 with a first action", 0, {"Eat", "", "", "", "Drop"}, 0},
        {"2 with an empty third action", 2, {"Eat", "", "", "", "Drop"}, -1},
        {"4 on a list of two", 4, {"Eat", "Drink"}, -1},
        {"7", 7, {"a", "b", "c", "d", "e"}, -1},
        {"127", 127, {"a", "b", "c", "d", "e"}, -1},
        {"an empty list", -2, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjType record(1);
        record.defaultInventoryAction = c.defaultAction;
        record.inventoryActions.assign(c.actions.begin(), c.actions.end());
        EXPECT_EQ(record.GetDefaultInvOpIndex(), c.index);
    }
    ObjType record(1);
    EXPECT_EQ(record.GetInventoryAction(-1), "");
    EXPECT_EQ(record.GetInventoryAction(5), "");
    EXPECT_EQ(record.GetInventoryAction(4), "Drop");
    EXPECT_EQ(record.GetGroundAction(2), "Take");
}

TEST_F(ObjTypeTest, CustomisationBlocksReplaceTwoEntryListsOnly)
{
    constexpr int32_t TWO = 1, THREE = 2, NONE = 3;
    ObjFields two;
    two.recolours = ObjFields::ValuePairs{{1, 100}, {2, 200}};
    two.retextures = ObjFields::ValuePairs{{3, 300}, {4, 400}};
    Add(TWO, two);
    ObjFields three;
    three.recolours = ObjFields::ValuePairs{{1, 100}, {2, 200}, {3, 300}};
    Add(THREE, three);
    Add(NONE, ObjFields{});
    OpenObjects(true);

    using Slots = ObjCustomisationFields::Slots;
    struct Case {
        const char* what;
        int32_t objectId;
        Bytes block;
        ObjValues colours;
        ObjValues textures;
    };
    const auto block = [](std::optional<Slots> colours, std::optional<Slots> textures, uint8_t other = 0) {
        ObjCustomisationFields fields;
        fields.colours = colours;
        fields.textures = textures;
        fields.otherFlags = other;
        return ObjCustomisationBlock(fields);
    };
    const Case cases[] = {
        {"no flags", TWO, block({}, {}), {100, 200}, {300, 400}},
        {"other flag bits carry nothing", TWO, block({}, {}, 0xFC), {100, 200}, {300, 400}},
        {"slots byte 0xFF reads no values", TWO, block(Slots{15, 15}, {}), {100, 200}, {300, 400}},
        {"slots 0 and 1", TWO, block(Slots{0, 1, 7, 8}, {}), {7, 8}, {300, 400}},
        {"slots 1 and 0", TWO, block(Slots{1, 0, 7, 8}, Slots{15, 1, 0, 9}), {8, 7}, {300, 9}},
        {"slot 5 is dropped", TWO, block(Slots{5, 0, 7, 8}, {}), {8, 200}, {300, 400}},
        {"slot 14 is dropped", TWO, block(Slots{14, 15, 7, 0}, Slots{14, 14, 1, 2}), {100, 200}, {300, 400}},
        {"three colours: read and dropped", THREE, block(Slots{0, 1, 7, 8}, {}), {100, 200, 300}, {}},
        {"no colours: read and dropped", NONE, block(Slots{0, 1, 7, 8}, Slots{0, 15, 9, 0}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.block;
        bytes.push_back(0xEE); // what follows the block
        CheckedPacket packet(bytes.data(), bytes.size());
        const vmk::shared_ptr<ObjTypeCustomisation> customisation = ObjTypeCustomisation::Read(c.objectId, packet);
        ASSERT_TRUE(customisation);
        EXPECT_FALSE(packet.HasFailed());
        EXPECT_EQ(packet.GetPos(), c.block.size()) << "the whole block and no more";
        EXPECT_EQ(ObjValuesOf(customisation->colours), c.colours);
        EXPECT_EQ(ObjValuesOf(customisation->textures), c.textures);
    }
    // The object's own lists are not changed by a customisation.
    EXPECT_EQ(ObjValuesOf(ObjType::Get(TWO)->recolourTo), (ObjValues{100, 200}));

    const Bytes full = block(Slots{0, 1, 7, 8}, Slots{1, 15, 9, 0});
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "cut at " << length);
        CheckedPacket packet(full.data(), length);
        EXPECT_FALSE(ObjTypeCustomisation::Read(TWO, packet));
        EXPECT_TRUE(packet.HasFailed());
    }
}

} // namespace

namespace {

// A decoder keeps a customisation it holds when the same block for the same
// object comes again: Matches must say yes to exactly what Make would give.
TEST_F(ObjTypeTest, CustomisationMatchesWhatItsBlockMakesOnly)
{
    constexpr int32_t TWO = 1, OTHER_TWO = 2, THREE = 3;
    ObjFields two;
    two.recolours = ObjFields::ValuePairs{{1, 100}, {2, 200}};
    two.retextures = ObjFields::ValuePairs{{3, 300}, {4, 400}};
    Add(TWO, two);
    ObjFields otherTwo = two;
    otherTwo.retextures = ObjFields::ValuePairs{{3, 300}, {4, 401}};
    Add(OTHER_TWO, otherTwo);
    ObjFields three;
    three.recolours = ObjFields::ValuePairs{{1, 100}, {2, 200}, {3, 300}};
    Add(THREE, three);
    OpenObjects(true);

    using Slots = ObjCustomisationFields::Slots;
    const auto blockOf = [](std::optional<Slots> colours, std::optional<Slots> textures) {
        ObjCustomisationFields fields;
        fields.colours = colours;
        fields.textures = textures;
        const Bytes bytes = ObjCustomisationBlock(fields);
        CheckedPacket packet(bytes.data(), bytes.size());
        ObjTypeCustomisation::Block block;
        EXPECT_TRUE(ObjTypeCustomisation::ReadBlock(packet, block));
        EXPECT_EQ(packet.GetPos(), bytes.size());
        return block;
    };
    const ObjTypeCustomisation::Block blocks[] = {
        blockOf({}, {}),
        blockOf(Slots{0, 1, 7, 8}, {}),
        blockOf(Slots{1, 0, 7, 8}, {}),         // the same entries the other way round: another result
        blockOf(Slots{0, 0, 7, 8}, {}),         // the later value of a slot wins
        blockOf(Slots{5, 15, 7, 0}, {}),        // a dropped slot changes nothing
        blockOf(Slots{0, 15, 7, 0}, Slots{15, 1, 0, 401}),
    };
    const int32_t objects[] = {TWO, OTHER_TWO, THREE};
    for (const int32_t madeFor : objects) {
        for (size_t made = 0; made < std::size(blocks); ++made) {
            const auto pCustomisation = ObjTypeCustomisation::Make(*ObjType::Get(madeFor), blocks[made]);
            for (const int32_t objectId : objects) {
                const ObjType& object = *ObjType::Get(objectId);
                for (size_t other = 0; other < std::size(blocks); ++other) {
                    const auto pOther = ObjTypeCustomisation::Make(object, blocks[other]);
                    const bool same = pOther->colours == pCustomisation->colours &&
                                      pOther->textures == pCustomisation->textures;
                    EXPECT_EQ(pCustomisation->Matches(object, blocks[other]), same)
                        << "made for " << madeFor << " with block " << made << ", asked for " << objectId
                        << " with block " << other;
                }
            }
        }
    }
    // The table has cases of each answer.
    EXPECT_TRUE(ObjTypeCustomisation::Make(*ObjType::Get(TWO), blocks[4])->Matches(*ObjType::Get(TWO), blocks[0]));
    EXPECT_FALSE(ObjTypeCustomisation::Make(*ObjType::Get(TWO), blocks[1])->Matches(*ObjType::Get(TWO), blocks[2]));
    EXPECT_FALSE(
        ObjTypeCustomisation::Make(*ObjType::Get(TWO), blocks[0])->Matches(*ObjType::Get(OTHER_TWO), blocks[0]));
}

} // namespace
