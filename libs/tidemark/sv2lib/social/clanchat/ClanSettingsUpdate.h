#pragma once
// The updates a ClanSettingsDelta carries, one class per kind (1 to 15),
// all derived from ClanSettingsUpdate. Each reads its body from the delta
// message and applies itself through the operations of ClanSettings.
// Before anything is applied the delta checks every update against the
// member and banned counts as they will stand at that update (CheckSlots),
// so that a delta is applied whole or not at all.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>

namespace zun::tidemark {

class ClanSettings;

class ClanSettingsUpdate {
public:
    // The counts an update is checked against, moved on as updates add and
    // remove entries.
    struct Counts {
        int32_t m_members = 0;
        int32_t m_banned = 0;
    };

    virtual ~ClanSettingsUpdate() = default;
    virtual int32_t GetKind() const = 0;
    // Reads the body; a body that ends early leaves the packet failed.
    virtual void Decode(CheckedPacket& packet) = 0;
    // Writes the body as Decode reads it, given the record's
    // `useUserHashes` and `useDisplayNames`: without names the member and
    // banned names are written empty. The client sends none; producers and
    // tests do.
    virtual void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const = 0;
    virtual void Apply(ClanSettings& settings) const = 0;
    // Whether the update fits a record of these counts (and its bit range
    // the 32-bit word); the counts then move on past the update.
    virtual bool CheckSlots(Counts& counts) const
    {
        (void)counts;
        return true;
    }

    // The update of a kind byte; null for a kind outside 1-15.
    static vmk::unique_ptr<ClanSettingsUpdate> Create(int32_t kind);
};

// A slot (2 bytes, unsigned) that must name a member.
class ClanSettingsMemberSlotUpdate : public ClanSettingsUpdate {
public:
    bool CheckSlots(Counts& counts) const override { return m_slot < counts.m_members; }

    int32_t m_slot = 0;
};

class ClanSettingsAddMember final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 1;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;

    int64_t m_userHash = -1;
    vmk::string m_name;
};

class ClanSettingsSetRank final : public ClanSettingsMemberSlotUpdate {
public:
    static constexpr int32_t KIND = 2;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    int8_t m_rank = 0;
};

class ClanSettingsAddBanned final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 3;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;

    int64_t m_userHash = -1;
    vmk::string m_name;
};

class ClanSettingsSetDetails final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 4;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    bool m_flag = false;
    int8_t m_bytes[4] = {};
};

class ClanSettingsRemoveMember final : public ClanSettingsMemberSlotUpdate {
public:
    static constexpr int32_t KIND = 5;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;
};

class ClanSettingsRemoveBanned final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 6;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;

    int32_t m_slot = 0;
};

class ClanSettingsSetMemberInfoBits final : public ClanSettingsMemberSlotUpdate {
public:
    static constexpr int32_t KIND = 7;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;

    int32_t m_value = 0;
    int32_t m_startBit = 0;
    int32_t m_endBit = 0;
};

class ClanSettingsSetIntSetting final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 8;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    int32_t m_key = 0;
    int32_t m_value = 0;
};

class ClanSettingsSetLongSetting final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 9;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    int32_t m_key = 0;
    int64_t m_value = 0;
};

class ClanSettingsSetStringSetting final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 10;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    int32_t m_key = 0;
    vmk::string m_text;
};

class ClanSettingsSetIntSettingBits final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 11;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;

    int32_t m_key = 0;
    int32_t m_value = 0;
    int32_t m_startBit = 0;
    int32_t m_endBit = 0;
};

class ClanSettingsSetName final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 12;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    vmk::string m_name;
    int32_t m_nameInfo = 0;
};

class ClanSettingsAddMemberFull final : public ClanSettingsUpdate {
public:
    static constexpr int32_t KIND = 13;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
    bool CheckSlots(Counts& counts) const override;

    int64_t m_userHash = -1;
    vmk::string m_name;
    int32_t m_memberNumber = 0;
};

class ClanSettingsSetMemberFlag final : public ClanSettingsMemberSlotUpdate {
public:
    static constexpr int32_t KIND = 14;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;

    bool m_flag = false;
};

class ClanSettingsSetOwner final : public ClanSettingsMemberSlotUpdate {
public:
    static constexpr int32_t KIND = 15;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const override;
    void Apply(ClanSettings& settings) const override;
};

} // namespace zun::tidemark
