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
