#pragma once
// The updates a ClanChannelDelta carries, one class per kind (1 to 5), all
// derived from ClanChannelUpdate. Each reads its body from the delta message
// and applies itself to a channel. Before anything is applied the delta
// checks every update against the member count as it will stand at that
// update (CheckSlots), so that a delta is applied whole or not at all.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>

namespace zun::tidemark {

class ClanChannel;

class ClanChannelUpdate {
public:
    virtual ~ClanChannelUpdate() = default;
    virtual int32_t GetKind() const = 0;
    // Reads the body; a body that ends early leaves the packet failed.
    virtual void Decode(CheckedPacket& packet) = 0;
    // Writes the body as Decode reads it, the hash fields as the channel's
    // `useUserHashes` says. The client sends none; producers and tests do.
    virtual void Encode(zun::Packet& packet, bool useUserHashes) const = 0;
    virtual void Apply(ClanChannel& channel) const = 0;
    // Whether the update fits a channel of `memberCount` members, which it
    // then moves on to the count after the update.
    virtual bool CheckSlots(int32_t& memberCount) const
    {
        (void)memberCount;
        return true;
    }

    // The update of a kind byte; null for a kind outside 1-5.
    static vmk::unique_ptr<ClanChannelUpdate> Create(int32_t kind);
};

// An absent user hash: the single byte 0xFF instead of eight bytes.
int64_t ReadOptionalUserHash(CheckedPacket& packet);

class ClanChannelAddMember final : public ClanChannelUpdate {
public:
    static constexpr int32_t KIND = 1;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes) const override;
    void Apply(ClanChannel& channel) const override;
    bool CheckSlots(int32_t& memberCount) const override;

    int64_t m_userHash = -1;
    vmk::string m_displayName;
    int32_t m_memberNumber = 0;
    int8_t m_rank = 0;
    int64_t m_memberValue = 0;
};

class ClanChannelSetMember final : public ClanChannelUpdate {
public:
    static constexpr int32_t KIND = 2;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes) const override;
    void Apply(ClanChannel& channel) const override;
    bool CheckSlots(int32_t& memberCount) const override { return m_slot < memberCount; }

    int32_t m_slot = 0;
    int8_t m_rank = 0;
    int32_t m_memberNumber = 0;
    int64_t m_memberValue = 0;
    vmk::string m_displayName;
};

class ClanChannelRemoveMember final : public ClanChannelUpdate {
public:
    static constexpr int32_t KIND = 3;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes) const override;
    void Apply(ClanChannel& channel) const override;
    bool CheckSlots(int32_t& memberCount) const override;

    int32_t m_slot = 0;
    // Carried, not compared.
    int8_t m_rank = 0;
    int64_t m_userHash = -1;
};

class ClanChannelSetDetails final : public ClanChannelUpdate {
public:
    static constexpr int32_t KIND = 4;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes) const override;
    void Apply(ClanChannel& channel) const override;

    vmk::string m_name;
    bool m_flag = false;
    int8_t m_byteA = 0;
    int8_t m_byteB = 0;
};

class ClanChannelSetMemberFull final : public ClanChannelUpdate {
public:
    static constexpr int32_t KIND = 5;
    int32_t GetKind() const override { return KIND; }
    void Decode(CheckedPacket& packet) override;
    void Encode(zun::Packet& packet, bool useUserHashes) const override;
    void Apply(ClanChannel& channel) const override;
    bool CheckSlots(int32_t& memberCount) const override { return m_slot < memberCount; }

    int32_t m_slot = 0;
    int8_t m_rank = 0;
    int32_t m_memberNumber = 0;
    int64_t m_memberValue = 0;
    vmk::string m_displayName;
    bool m_flag = false;
};

} // namespace zun::tidemark
