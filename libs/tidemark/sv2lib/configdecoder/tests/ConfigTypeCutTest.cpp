#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ConfigTypeTest;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;

using ConfigTypeCuts = ConfigTypeTest;

// A full record of every type, cut at each of its bytes, gives the type's
// defaults: no opcode is half done and none of the cut file's fields is
// kept. Each type reports its first cut file only.
TEST_F(ConfigTypeCuts, AFileCutAtAnyByteKeepsTheDefaults)
{
    zun::testcontent::EnumFields enumFields;
    enumFields.keyType = 'i';
    enumFields.valueType = 's';
    enumFields.defaultString = "d";
    enumFields.defaultInt = 4;
    enumFields.stringEntries = {{1, "a"}, {2, "bc"}};
    enumFields.intEntries = {{3, 30}};
    zun::testcontent::InvFields invFields;
    invFields.size = 300;
    zun::testcontent::VarBitFields varBitFields;
    varBitFields.range = zun::testcontent::VarBitFields::Range{1, 2, 3};
    zun::testcontent::ParamTypeFields paramFields;
    paramFields.typeByte = 's';
    paramFields.defaultInt = 9;
    paramFields.clearDefaultFlag = true;
    paramFields.defaultString = "x";
    zun::testcontent::ParamSetFields setFields;
    setFields.tables = {{{1, 1, 0, "t"}, {0, 2, 5, ""}}, {{0, 3, 6, ""}}};
    zun::testcontent::VarPlayerFields playerFields;
    playerFields.clientCode = 12;
    zun::testcontent::VarClientFields clientFields;
    clientFields.persistent = true;

    zun::testcontent::LocFields locFields;
    locFields.modelsWithShapes = {{1, 10}, {2, 4}};
    locFields.name = "loc";
    locFields.blocksNothing = true;
    locFields.options[1] = "Open";
    locFields.recolours = {{1, 2}};
    locFields.offsetZ = -4;
    locFields.variants = zun::testcontent::VariantFields{1, 2, 3, {4, 5}};
    locFields.randomSounds = zun::testcontent::LocFields::RandomSounds{1, 2, 3, {4}};
    locFields.params = {{{0, 1, 2, ""}}};
    zun::testcontent::NpcFields npcFields;
    npcFields.models = {1, 2};
    npcFields.name = "npc";
    npcFields.walkAnims = zun::testcontent::NpcFields::Walk{1, 2, 3, 4};
    npcFields.options[0] = "Talk";
    npcFields.retextures = {{1, 2}};
    npcFields.turnSpeed = 0;
    npcFields.variants = zun::testcontent::VariantFields{1, 2, std::nullopt, {4, 5}};
    npcFields.params = {{{1, 1, 0, "p"}}};

    struct TypeCase {
        const char* name;
        int32_t group;
        Bytes full;
        std::function<bool(int32_t id)> hasDefaults;
    };
    const TypeCase types[] = {
        {"enumeration", ConfigGroups::ENUM, ConfigRecord(enumFields),
         [](int32_t id) {
             const auto r = EnumType::Get(id);
             return r->keyType == 0 && r->valueType == 0 && r->defaultString == "null" && r->defaultInt == 0 &&
                    r->count == 0 && r->keys.empty() && r->intValues.empty() && r->stringValues.empty();
         }},
        {"inventory", ConfigGroups::INV, ConfigRecord(invFields), [](int32_t id) { return InvType::Get(id)->size == 0; }},
        {"var-bit", ConfigGroups::VAR_BIT, ConfigRecord(varBitFields),
         [](int32_t id) {
             const auto r = VarBitType::Get(id);
             return r->baseVar == 0 && r->lowBit == 0 && r->highBit == 0;
         }},
        {"parameter type", ConfigGroups::PARAM, ConfigRecord(paramFields),
         [](int32_t id) {
             const auto r = ParamType::Get(id);
             return r->type == 0 && r->defaultInt == 0 && r->defaultString.empty() && r->defaultFlag;
         }},
        {"parameter set", ConfigGroups::PARAM_SET, ConfigRecord(setFields),
         [](int32_t id) {
             const auto r = ParamSetType::Get(id);
             return r->id == id && r->params.empty();
         }},
        {"player variable", ConfigGroups::VAR_PLAYER, ConfigRecord(playerFields),
         [](int32_t id) {
             const auto r = VarPlayerType::Get(id);
             return r && r->clientCode == 0;
         }},
        {"client variable", ConfigGroups::VAR_CLIENT, ConfigRecord(clientFields),
         [](int32_t id) {
             const auto r = VarClientType::Get(id);
             return r && !r->persistent;
         }},
        {"location", ConfigGroups::LOC, ConfigRecord(locFields),
         [](int32_t id) {
             const auto r = LocType::Get(id);
             return r->id == id && r->models.empty() && r->name.empty() && r->blockWalk == 2 && r->options[1].empty() &&
                    r->recolourFrom.empty() && r->offsetZ == 0 && r->multiLocs.empty() && r->multiVarBit == -1 &&
                    r->randomSounds.empty() && r->params.empty() && r->interactive == 0 && r->infoFlag == 1;
         }},
        {"NPC", ConfigGroups::NPC, ConfigRecord(npcFields),
         [](int32_t id) {
             const auto r = NpcType::Get(id);
             return r->id == id && r->models.empty() && r->name.empty() && r->walkAnim == -1 && r->walkSidePosAnim == -1 &&
                    r->options[0].empty() && r->retextureFrom.empty() && r->turnSpeed == 32 && r->multiNpcs.empty() &&
                    r->multiVarp == -1 && r->params.empty();
         }},
        {"client string variable", ConfigGroups::VAR_CLIENT_STRING, ConfigRecord(clientFields),
         [](int32_t id) {
             const auto r = VarClientStringType::Get(id);
             return r && !r->persistent;
         }},
    };
    for (const TypeCase& type : types) {
        for (size_t length = 0; length < type.full.size(); ++length) {
            m_archive.Add(type.group, int32_t(length), Bytes(type.full.begin(), type.full.begin() + long(length)));
        }
        m_archive.Add(type.group, int32_t(type.full.size()), type.full);
    }
    OpenAll();
    for (const TypeCase& type : types) {
        SCOPED_TRACE(type.name);
        for (size_t length = 0; length < type.full.size(); ++length) {
            EXPECT_TRUE(type.hasDefaults(int32_t(length))) << "cut at " << length;
        }
        EXPECT_FALSE(type.hasDefaults(int32_t(type.full.size()))) << "the whole record";
    }
    EXPECT_EQ(Warnings().size(), std::size(types));
}

} // namespace
