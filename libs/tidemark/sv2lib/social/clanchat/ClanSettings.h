#pragma once
// The client's copy of the standing data of one clan: its name and
// settings, the members with their ranks and per-member data, the banned
// list, the owner and deputy, and keyed extra settings. The server sends it
// whole once; later changes come as a ClanSettingsDelta whose updates call
// the operations here. The client keeps it behind a shared pointer in a
// clan slot.
//
// Ranks are signed bytes; 126 marks the owner and 125 the deputy. The owner
// keeps rank 126: SetMemberRank refuses 126 and 127, so ownership moves only
// through RecomputeOwner and the owner update.
//
// The bytes come from the server: the decoder bounds every count by the
// bytes present and a message that ends early leaves the packet failed.
// Operations given a slot outside the counts, or a bit range outside the
// 32-bit word, refuse it and change nothing.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingValue.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <optional>

namespace zun::tidemark {

class ClanSettings {
public:
    static constexpr int8_t OWNER_RANK = 126;
    static constexpr int8_t DEPUTY_RANK = 125;
    // Setting texts are kept to this many bytes.
    static constexpr size_t SETTING_TEXT_LIMIT = 80;
    // Added to a non-zero stamp of the versions before 4, whose stamps
    // counted from a later day.
    static constexpr uint32_t OLD_STAMP_OFFSET = 16912800;

    ClanSettings() = default;
    // Reads a whole settings message body. On a message that ends early,
    // or one that declares more entries than its bytes can hold, `packet`
    // is left failed and the record must not be used.
    explicit ClanSettings(CheckedPacket& packet);
    virtual ~ClanSettings() = default;

    static bool IsValidBitRange(int32_t start, int32_t end) { return start >= 0 && start <= end && end <= 31; }
    // `word` with bits start to end replaced by `value` shifted left by
    // start (bit 0 least significant; end 31 reaches the top bit).
    static int32_t ReplaceBits(int32_t word, int32_t value, int32_t start, int32_t end);

    void AddMember(int64_t hash, const vmk::string& name, int32_t memberNumber);
    // False, and nothing changes, for a slot outside the members.
    bool RemoveMember(int32_t slot);
    // The slot when the rank changed; -1 when refused or unchanged.
    int32_t SetMemberRank(int32_t slot, int8_t rank);
    void RecomputeOwner();
    void AddBanned(int64_t hash, const vmk::string& name);
    bool RemoveBanned(int32_t slot);
    // Each setter: true when the extra settings changed.
    bool SetIntSetting(int32_t key, int32_t value);
    // False for a bit range outside 0 <= start <= end <= 31.
    bool SetIntSettingBits(int32_t key, int32_t value, int32_t start, int32_t end);
    bool SetLongSetting(int32_t key, int64_t value);
    // Cuts `text` to 80 bytes first (on a character boundary).
    bool SetStringSetting(int32_t key, vmk::string& text);
    // The integer of a key that holds one.
    std::optional<int32_t> GetIntSetting(int32_t key) const;
    const ClanSettingValue* GetSetting(int32_t key) const;
    // The first slot whose name has exactly these bytes; -1 for an empty
    // name, none, or a record without names.
    int32_t FindMemberByName(std::string_view name) const;
    // The member's info word masked to bits 0 to end and shifted right by
    // start, the sign kept; 0 for a slot or bit range outside.
    int32_t GetMemberInfoBits(int32_t slot, int32_t start, int32_t end) const;
    // A copy of the member slots ordered by lower-cased name (built once,
    // kept until members join or leave); slot order without names.
    vmk::vector<int32_t> GetSortedMemberIndex();
    // Moves ownership to the slot: the owner becomes the deputy with rank
    // 125 and the slot takes rank 126. False for a slot outside.
    bool SetOwner(int32_t slot);

    int32_t m_updateNum = 0;
    bool m_useUserHashes = false;
    bool m_useDisplayNames = false;
    vmk::string m_name;
    int32_t m_stamp = 0;
    int32_t m_nameInfo = 0;
    bool m_settingsFlag = false;
    int8_t m_settingsBytes[4] = {};
    int32_t m_memberCount = 0;
    // The arrays hold exactly the members (hashes and names only when the
    // record uses them).
    vmk::vector<int64_t> m_memberHashes;
    vmk::vector<int8_t> m_memberRanks;
    vmk::vector<int32_t> m_memberInfo;
    vmk::vector<int32_t> m_memberNumbers;
    vmk::vector<int32_t> m_memberFlags;
    int32_t m_ownerSlot = -1;
    int32_t m_deputySlot = -1;
    int32_t m_bannedCount = 0;
    vmk::vector<int64_t> m_bannedHashes;
    vmk::vector<vmk::string> m_memberNames;
    vmk::vector<vmk::string> m_bannedNames;
    vmk::unordered_map<int32_t, ClanSettingValue> m_extraSettings;

private:
    bool StoreSetting(int32_t key, ClanSettingValue value);

    vmk::vector<int32_t> m_sortedMemberIndex;
};

} // namespace zun::tidemark
