#include "libs/tidemark/quorl3/client/social/FriendList.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/vmk/Assert.h"

namespace zun::tidemark {

// One entry of the message as read, before anything is applied.
struct FriendList::Record {
    bool m_rename = false;
    PlayerName m_name;
    PlayerName m_previousName;
    int32_t m_world = 0;
    int32_t m_rank = 0;
    bool m_flagA = false;
    bool m_flagB = false;
    vmk::string m_worldText;
    int32_t m_worldByte = -1;
    int32_t m_worldNumber = 0;
    vmk::string m_note;
};

FriendList::FriendList(int32_t nameRule) : NameList(CAPACITY), m_nameRule(nameRule) {}

std::unique_ptr<NameListEntry> FriendList::CreateEntry() const
{
    return std::make_unique<FriendEntry>();
}

FriendEntry* FriendList::AddEntry(const PlayerName& name, const PlayerName& previousName)
{
    return static_cast<FriendEntry*>(NameList::AddEntry(name, previousName));
}

FriendEntry* FriendList::FindFriend(const PlayerName& name) const
{
    return static_cast<FriendEntry*>(FindByName(name));
}

FriendEntry& FriendList::GetFriendAt(int32_t index) const
{
    return static_cast<FriendEntry&>(GetEntryAt(index));
}

bool FriendList::Decode(CheckedPacket& message, ErrorInfo& error, int64_t nowMs, int32_t connectedWorld)
{
    // Read everything first: a message cut short or with a bad name keeps
    // the list as it was rather than half updated.
    vmk::vector<Record> records;
    vmk::string text;
    while (message.GetRemaining() > 0) {
        Record& record = records.emplace_back();
        record.m_rename = message.GetUInt8() == 1;
        message.GetString(text);
        // An empty text, or one without a name character, names no one.
        const bool emptyName = text.empty();
        record.m_name = PlayerName(std::move(text), m_nameRule);
        message.GetString(text);
        record.m_previousName = PlayerName(std::move(text), m_nameRule);
        record.m_world = message.GetUInt16();
        record.m_rank = message.GetUInt8();
        const uint8_t flags = message.GetUInt8();
        record.m_flagA = (flags & 2) != 0;
        record.m_flagB = (flags & 1) != 0;
        if (record.m_world != 0) {
            message.GetString(record.m_worldText);
            record.m_worldByte = message.GetUInt8();
            record.m_worldNumber = message.GetInt32();
        }
        message.GetString(record.m_note);
        if (message.HasFailed()) {
            error.SetError("Friend list message is cut short");
            return false;
        }
        if (emptyName || !record.m_name.IsValid()) {
            error.SetError("Name is invalid");
            return false;
        }
    }

    const auto nowSecond = static_cast<int32_t>(nowMs / 1000);
    for (const Record& record : records) {
        Apply(record, nowSecond);
    }
    if (const Order& custom = GetCustomOrder()) {
        Sort(custom);
    } else {
        Sort([connectedWorld](const NameListEntry& a, const NameListEntry& b) {
            return IsBeforeByDefault(static_cast<const FriendEntry&>(a), static_cast<const FriendEntry&>(b),
                                     connectedWorld);
        });
    }
    return true;
}

void FriendList::Apply(const Record& record, int32_t nowSecond)
{
    FriendEntry* pEntry = FindFriend(record.m_name);
    bool isNew = false;
    bool chosen = false;
    if (record.m_rename && record.m_previousName.IsValid()) {
        FriendEntry* pRenamed = FindFriend(record.m_previousName);
        if (pRenamed != nullptr && pRenamed != pEntry) {
            if (pEntry != nullptr) {
                RemoveEntry(*pRenamed);
            } else {
                pEntry = pRenamed;
            }
            chosen = true;
        }
    }
    if (!chosen && pEntry == nullptr) {
        if (IsFull()) {
            return;
        }
        pEntry = AddEntry(record.m_name, record.m_previousName);
        ZUN_ASSERT(pEntry != nullptr);
        isNew = true;
    }
    if (!isNew) {
        UpdateNames(*pEntry, record.m_name, record.m_previousName);
        if (record.m_world != pEntry->m_world) {
            UpdateWorldNotices(record.m_name, record.m_world, nowSecond);
        }
    }
    if (record.m_world != pEntry->m_world) {
        const int32_t counter = m_changeCounter++;
        const bool arrivedOffline = pEntry->m_world == -1 && record.m_world == 0;
        pEntry->m_world = record.m_world;
        pEntry->m_order = arrivedOffline ? -counter : counter;
    }
    pEntry->m_worldText = record.m_worldText;
    pEntry->m_rank = record.m_rank;
    pEntry->m_worldByte = record.m_worldByte;
    pEntry->m_flagA = record.m_flagA;
    pEntry->m_flagB = record.m_flagB;
    pEntry->m_note = record.m_note;
    pEntry->m_worldNumber = record.m_worldNumber;
}

void FriendList::UpdateWorldNotices(const PlayerName& name, int32_t world, int32_t nowSecond)
{
    // An opposite change still waiting cancels that notice and makes none.
    bool cancelled = false;
    const bool online = world != 0;
    for (LoginNotice& notice : m_pendingNotices) {
        if (!notice.m_cancelled && PlayerName::Equals(notice.m_name, name) && (notice.m_world != 0) != online) {
            notice.m_cancelled = true;
            cancelled = true;
        }
    }
    if (!cancelled) {
        m_pendingNotices.push_back({name, nowSecond, static_cast<int16_t>(world), false});
    }
}

bool FriendList::IsBeforeByDefault(const FriendEntry& a, const FriendEntry& b, int32_t connectedWorld)
{
    const bool aHere = a.m_world == connectedWorld;
    const bool bHere = b.m_world == connectedWorld;
    if (aHere != bHere) {
        return aHere;
    }
    const bool aOnline = a.m_world != 0;
    const bool bOnline = b.m_world != 0;
    if (aOnline != bOnline) {
        return aOnline;
    }
    if (a.m_flagA != b.m_flagA) {
        return a.m_flagA;
    }
    if (a.m_flagB != b.m_flagB) {
        return a.m_flagB;
    }
    return aOnline ? a.m_order < b.m_order : a.m_order > b.m_order;
}

} // namespace zun::tidemark
