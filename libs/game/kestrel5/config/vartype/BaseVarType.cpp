#include "libs/game/kestrel5/config/vartype/BaseVarType.h"

#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/vmk/Assert.h"

namespace zun::game {

const BaseVarType* BaseVarType::INTEGER = nullptr;
const BaseVarType* BaseVarType::LONG = nullptr;
const BaseVarType* BaseVarType::STRING = nullptr;
const BaseVarType* BaseVarType::COORDFINE = nullptr;

namespace {

// One kind: its id and its byte form, shared by both packet classes.
template <int32_t ID>
class BaseVarKind final : public BaseVarType {
public:
    int32_t GetId() const override { return ID; }
    void ReadValue(VarValue& value, CheckedPacket& packet) const override { Read(value, packet); }
    void ReadValue(VarValue& value, tidemark::CheckedPacket& packet) const override { Read(value, packet); }
    void WriteValue(const VarValue& value, Packet& packet) const override { Write(value, packet); }
    void WriteValue(const VarValue& value, tidemark::Packet& packet) const override { Write(value, packet); }

private:
    template <PacketReads READS>
    static void Read(VarValue& value, zun::PacketT<READS>& packet)
    {
        if constexpr (ID == INTEGER_ID) {
            value.SetInt(packet.GetInt32());
        } else if constexpr (ID == LONG_ID) {
            value.SetLong(packet.GetInt64());
        } else if constexpr (ID == STRING_ID) {
            vmk::string text;
            packet.GetString(text, false);
            value.SetString(std::move(text));
        } else {
            value.SetCoordFine(CoordFine::Read(packet));
        }
    }

    template <PacketReads READS>
    static void Write(const VarValue& value, zun::PacketT<READS>& packet)
    {
        if constexpr (ID == INTEGER_ID) {
            packet.PutInt32(value.GetInt());
        } else if constexpr (ID == LONG_ID) {
            packet.PutInt64(value.GetLong());
        } else if constexpr (ID == STRING_ID) {
            packet.PutString(std::string_view(value.GetString()), true);
        } else {
            value.GetCoordFine().Write(packet);
        }
    }
};

} // namespace

void BaseVarType::CreateAll()
{
    ZUN_ASSERT_MSG(!AreCreated(), "BaseVarType: created twice");
    INTEGER = new BaseVarKind<INTEGER_ID>();
    LONG = new BaseVarKind<LONG_ID>();
    STRING = new BaseVarKind<STRING_ID>();
    COORDFINE = new BaseVarKind<COORDFINE_ID>();
}

void BaseVarType::DestroyAll()
{
    ZUN_ASSERT_MSG(!ScriptVarType::AreCreated(),
                   "BaseVarType: destroyed while the script variable types still hold values of its kinds");
    const BaseVarType** kinds[] = {&INTEGER, &LONG, &STRING, &COORDFINE};
    for (const BaseVarType** ppKind : kinds) {
        delete *ppKind;
        *ppKind = nullptr;
    }
}

const BaseVarType* BaseVarType::TryFromId(int32_t id)
{
    switch (id) {
    case INTEGER_ID:
        return INTEGER;
    case LONG_ID:
        return LONG;
    case STRING_ID:
        return STRING;
    case COORDFINE_ID:
        return COORDFINE;
    default:
        return nullptr;
    }
}

} // namespace zun::game
