#pragma once
// The friend list: a name list of up to 400 friends with their worlds, a
// change counter that orders world changes, and the login notices waiting
// to be shown. Filled from the server's friend-list message.
//
// Logic thread only.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/client/social/NameList.h"

#include <cstdint>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class FriendEntry final : public NameListEntry {
public:
    // 0 offline; -1 in a new entry before its first update.
    int32_t m_world = -1;
    // The change counter at the last world change; negative when the entry
    // arrived offline.
    int32_t m_order = 0;
    vmk::string m_worldText;
    int32_t m_rank = 0;
    int32_t m_worldByte = -1;
    bool m_flagA = false;
    bool m_flagB = false;
    vmk::string m_note;
    int32_t m_worldNumber = 0;
};

// A friend's change of online state, shown in the chat a few seconds after
// it arrived unless an opposite change cancels it first.
struct LoginNotice {
    PlayerName m_name;
    // Milliseconds of the client's clock / 1000 when the change arrived.
    int32_t m_second = 0;
    int16_t m_world = 0;
    bool m_cancelled = false;
};

class FriendList final : public NameList {
public:
    static constexpr int32_t CAPACITY = 400;

    explicit FriendList(int32_t nameRule);

    // Reads every entry of a friend-list message (to the end of the
    // payload), then applies them and sorts the list (the custom order, else
    // the default one, which puts `connectedWorld` first). A message that is
    // cut short or holds an invalid name changes nothing: the error record
    // says why and the result is false. `nowMs` stamps new notices.
    bool Decode(zun::CheckedPacket& message, ErrorInfo& error, int64_t nowMs, int32_t connectedWorld);

    FriendEntry* AddEntry(const PlayerName& name, const PlayerName& previousName);
    FriendEntry* FindFriend(const PlayerName& name) const;
    FriendEntry& GetFriendAt(int32_t index) const;

    // The default order: the connected world, online, flag A, flag B, then
    // ascending order online and descending offline.
    static bool IsBeforeByDefault(const FriendEntry& a, const FriendEntry& b, int32_t connectedWorld);

    int32_t GetNameRule() const { return m_nameRule; }
    int32_t GetChangeCounter() const { return m_changeCounter; }
    vmk::vector<LoginNotice>& GetPendingNotices() { return m_pendingNotices; }
    const vmk::vector<LoginNotice>& GetPendingNotices() const { return m_pendingNotices; }

private:
    struct Record;

    std::unique_ptr<NameListEntry> CreateEntry() const override;
    void Apply(const Record& record, int32_t nowSecond);
    void UpdateWorldNotices(const PlayerName& name, int32_t world, int32_t nowSecond);

    int32_t m_nameRule;
    int32_t m_changeCounter = 1;
    vmk::vector<LoginNotice> m_pendingNotices;
};

} // namespace zun::tidemark
