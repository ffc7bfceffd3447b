#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"

#include "libs/vmk/Assert.h"

#include <array>

namespace zun::game {

namespace {

struct Row {
    int16_t id;
    uint8_t legacyChar;
    int8_t kind;
    // For INTEGER and LONG; STRING defaults to the empty text and COORDFINE
    // to level -1 at the origin.
    int8_t defaultNumber;
};

// In ascending id order, which is also the order of registration: the first
// type of a character keeps it.
constexpr Row ROWS[ScriptVarType::COUNT] = {
    {0, 105, BaseVarType::INTEGER_ID, 0},
    {1, 49, BaseVarType::INTEGER_ID, 0},
    {3, 58, BaseVarType::INTEGER_ID, -1},
    {4, 59, BaseVarType::INTEGER_ID, -1},
    {5, 64, BaseVarType::INTEGER_ID, -1},
    {6, 65, BaseVarType::INTEGER_ID, -1},
    {7, 67, BaseVarType::INTEGER_ID, -1},
    {8, 72, BaseVarType::INTEGER_ID, -1},
    {9, 73, BaseVarType::INTEGER_ID, -1},
    {10, 75, BaseVarType::INTEGER_ID, -1},
    {11, 77, BaseVarType::INTEGER_ID, -1},
    {12, 78, BaseVarType::INTEGER_ID, -1},
    {14, 80, BaseVarType::INTEGER_ID, -1},
    {16, 82, BaseVarType::INTEGER_ID, -1},
    {17, 83, BaseVarType::INTEGER_ID, -1},
    {18, 84, BaseVarType::INTEGER_ID, -1},
    {19, 86, BaseVarType::INTEGER_ID, -1},
    {20, 94, BaseVarType::INTEGER_ID, -1},
    {21, 96, BaseVarType::INTEGER_ID, -1},
    {22, 99, BaseVarType::INTEGER_ID, -1},
    {23, 100, BaseVarType::INTEGER_ID, -1},
    {24, 101, BaseVarType::INTEGER_ID, -1},
    {25, 102, BaseVarType::INTEGER_ID, -1},
    {26, 103, BaseVarType::INTEGER_ID, -1},
    {28, 106, BaseVarType::INTEGER_ID, -1},
    {29, 107, BaseVarType::INTEGER_ID, -1},
    {30, 108, BaseVarType::INTEGER_ID, -1},
    {31, 109, BaseVarType::INTEGER_ID, -1},
    {32, 110, BaseVarType::INTEGER_ID, -1},
    {33, 111, BaseVarType::INTEGER_ID, -1},
    {34, 112, BaseVarType::INTEGER_ID, -1},
    {36, 115, BaseVarType::STRING_ID, 0},
    {37, 116, BaseVarType::INTEGER_ID, -1},
    {38, 117, BaseVarType::INTEGER_ID, -1},
    {39, 118, BaseVarType::INTEGER_ID, -1},
    {40, 120, BaseVarType::INTEGER_ID, -1},
    {41, 121, BaseVarType::INTEGER_ID, -1},
    {42, 122, BaseVarType::INTEGER_ID, -1},
    {43, 124, BaseVarType::INTEGER_ID, -1},
    {44, 128, BaseVarType::INTEGER_ID, -1},
    {46, 135, BaseVarType::INTEGER_ID, -1},
    {47, 137, BaseVarType::INTEGER_ID, -1},
    {48, 138, BaseVarType::INTEGER_ID, -1},
    {49, 140, BaseVarType::LONG_ID, -1},
    {50, 142, BaseVarType::COORDFINE_ID, 0},
    {51, 154, BaseVarType::INTEGER_ID, -1},
    {53, 161, BaseVarType::INTEGER_ID, -1},
    {55, 163, BaseVarType::INTEGER_ID, -1},
    {56, 167, BaseVarType::LONG_ID, -1},
    {57, 171, BaseVarType::INTEGER_ID, -1},
    {58, 174, BaseVarType::INTEGER_ID, -1},
    {59, 181, BaseVarType::INTEGER_ID, -1},
    {60, 182, BaseVarType::INTEGER_ID, -1},
    {61, 198, BaseVarType::INTEGER_ID, -1},
    {62, 215, BaseVarType::INTEGER_ID, -1},
    {63, 222, BaseVarType::INTEGER_ID, -1},
    {64, 225, BaseVarType::INTEGER_ID, -1},
    {66, 233, BaseVarType::INTEGER_ID, -1},
    {67, 237, BaseVarType::INTEGER_ID, -1},
    {68, 238, BaseVarType::INTEGER_ID, -1},
    {69, 243, BaseVarType::INTEGER_ID, -1},
    {70, 250, BaseVarType::INTEGER_ID, -1},
    {71, 251, BaseVarType::LONG_ID, -1},
    {72, 206, BaseVarType::INTEGER_ID, -1},
    {73, 74, BaseVarType::INTEGER_ID, -1},
    {74, 208, BaseVarType::INTEGER_ID, -1},
    {89, 242, BaseVarType::INTEGER_ID, -1},
    {94, 234, BaseVarType::INTEGER_ID, -1},
    {95, 240, BaseVarType::INTEGER_ID, -1},
    {96, 229, BaseVarType::INTEGER_ID, -1},
    {97, 97, BaseVarType::INTEGER_ID, -1},
    {98, 70, BaseVarType::INTEGER_ID, -1},
    {99, 76, BaseVarType::INTEGER_ID, -1},
    {100, 169, BaseVarType::INTEGER_ID, -1},
    {101, 221, BaseVarType::INTEGER_ID, -1},
    {102, 172, BaseVarType::INTEGER_ID, -1},
    {103, 248, BaseVarType::INTEGER_ID, -1},
    {104, 228, BaseVarType::INTEGER_ID, -1},
    {105, 227, BaseVarType::INTEGER_ID, -1},
    {106, 226, BaseVarType::INTEGER_ID, -1},
    {107, 224, BaseVarType::INTEGER_ID, -1},
    {108, 192, BaseVarType::INTEGER_ID, -1},
    {109, 210, BaseVarType::INTEGER_ID, -1},
    {110, 207, BaseVarType::LONG_ID, 0},
    {111, 204, BaseVarType::INTEGER_ID, -1},
    {112, 201, BaseVarType::INTEGER_ID, -1},
    {113, 202, BaseVarType::INTEGER_ID, -1},
    {114, 247, BaseVarType::INTEGER_ID, -1},
    {117, 149, BaseVarType::INTEGER_ID, -1},
    {118, 194, BaseVarType::LONG_ID, -1},
    {119, 195, BaseVarType::INTEGER_ID, -1},
    {120, 197, BaseVarType::INTEGER_ID, -1},
    {121, 203, BaseVarType::INTEGER_ID, -1},
    {122, 205, BaseVarType::INTEGER_ID, -1},
    {123, 213, BaseVarType::INTEGER_ID, -1},
    {124, 178, BaseVarType::INTEGER_ID, -1},
    {125, 170, BaseVarType::INTEGER_ID, -1},
    {126, 63, BaseVarType::INTEGER_ID, 0},
    {127, 63, BaseVarType::INTEGER_ID, -1},
    {129, 216, BaseVarType::INTEGER_ID, -1},
    {131, 152, BaseVarType::INTEGER_ID, -1},
    {133, 153, BaseVarType::INTEGER_ID, -1},
};

// Lookup tables; the id table is also what the types are freed through.
std::array<ScriptVarType*, ScriptVarType::MAX_ID + 1> g_byId{};
std::array<ScriptVarType*, 256> g_byLegacyChar{};
bool g_created = false;

VarValue DefaultOf(const Row& row)
{
    VarValue value;
    switch (row.kind) {
    case BaseVarType::INTEGER_ID:
        value.SetInt(row.defaultNumber);
        break;
    case BaseVarType::LONG_ID:
        value.SetLong(row.defaultNumber);
        break;
    case BaseVarType::STRING_ID:
        value.SetString(std::string_view());
        break;
    default:
        value.SetCoordFine(CoordFine());
        break;
    }
    return value;
}

} // namespace

void ScriptVarType::CreateAll()
{
    ZUN_ASSERT_MSG(BaseVarType::AreCreated(), "ScriptVarType: the base kinds must exist first");
    ZUN_ASSERT_MSG(!g_created, "ScriptVarType: created twice");
    for (const Row& row : ROWS) {
        const VarValue defaultValue = DefaultOf(row);
        auto* pType = new ScriptVarType(row.id, row.legacyChar, defaultValue.GetType(), defaultValue);
        ZUN_ASSERT(g_byId[uint32_t(row.id)] == nullptr);
        g_byId[uint32_t(row.id)] = pType;
        if (g_byLegacyChar[row.legacyChar] == nullptr) {
            g_byLegacyChar[row.legacyChar] = pType;
        }
    }
    g_created = true;
}

void ScriptVarType::DestroyAll()
{
    g_byLegacyChar.fill(nullptr);
    for (ScriptVarType*& pType : g_byId) {
        delete pType;
        pType = nullptr;
    }
    g_created = false;
}

bool ScriptVarType::AreCreated()
{
    return g_created;
}

const ScriptVarType* ScriptVarType::FromId(int32_t id)
{
    return static_cast<uint32_t>(id) <= static_cast<uint32_t>(MAX_ID) ? g_byId[uint32_t(id)] : nullptr;
}

const ScriptVarType* ScriptVarType::FromLegacyChar(uint8_t legacyChar)
{
    return g_byLegacyChar[legacyChar];
}

} // namespace zun::game
