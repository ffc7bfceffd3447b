#include "libs/tidemark/quorl3/client/social/IgnoreList.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/vmk/Assert.h"

namespace zun::tidemark {

namespace {

struct IgnoreRecord {
    bool m_rename = false;
    PlayerName m_name;
    PlayerName m_previousName;
    vmk::string m_note;
};

} // namespace

IgnoreList::IgnoreList(int32_t nameRule) : NameList(CAPACITY), m_nameRule(nameRule) {}

std::unique_ptr<NameListEntry> IgnoreList::CreateEntry() const
{
    return std::make_unique<IgnoreEntry>();
}

IgnoreEntry* IgnoreList::AddEntry(const PlayerName& name, const PlayerName& previousName)
{
    return static_cast<IgnoreEntry*>(NameList::AddEntry(name, previousName));
}

IgnoreEntry* IgnoreList::FindIgnored(const PlayerName& name) const
{
    return static_cast<IgnoreEntry*>(FindByName(name));
}

IgnoreEntry& IgnoreList::GetIgnoredAt(int32_t index) const
{
    return static_cast<IgnoreEntry&>(GetEntryAt(index));
}

bool IgnoreList::Decode(CheckedPacket& message, ErrorInfo& error)
{
    vmk::vector<IgnoreRecord> records;
    vmk::string text;
    while (message.GetRemaining() > 0) {
        IgnoreRecord& record = records.emplace_back();
        record.m_rename = (message.GetUInt8() & 1) != 0;
        message.GetString(text);
        const bool emptyName = text.empty();
        record.m_name = PlayerName(std::move(text), m_nameRule);
        message.GetString(text);
        record.m_previousName = PlayerName(std::move(text), m_nameRule);
        message.GetString(record.m_note);
        if (message.HasFailed()) {
            error.SetError("Ignore list message is cut short");
            return false;
        }
        if (emptyName || !record.m_name.IsValid()) {
            error.SetError("Name is not valid");
            return false;
        }
    }

    for (const IgnoreRecord& record : records) {
        IgnoreEntry* pEntry = FindIgnored(record.m_name);
        if (record.m_rename && record.m_previousName.IsValid()) {
            IgnoreEntry* pRenamed = FindIgnored(record.m_previousName);
            if (pRenamed != nullptr && pRenamed != pEntry) {
                if (pEntry != nullptr) {
                    RemoveEntry(*pRenamed);
                } else {
                    pEntry = pRenamed;
                }
                UpdateNames(*pEntry, record.m_name, record.m_previousName);
                pEntry->m_note = record.m_note;
                continue;
            }
        }
        if (pEntry != nullptr) {
            UpdateNames(*pEntry, record.m_name, record.m_previousName);
            pEntry->m_note = record.m_note;
        } else if (!IsFull()) {
            const int32_t order = GetCount();
            pEntry = AddEntry(record.m_name, record.m_previousName);
            ZUN_ASSERT(pEntry != nullptr);
            pEntry->m_insertionOrder = order;
            pEntry->m_note = record.m_note;
        }
    }
    return true;
}

} // namespace zun::tidemark
