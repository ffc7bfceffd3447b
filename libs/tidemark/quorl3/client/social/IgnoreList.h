#pragma once
// The ignore list: a name list of up to 400 names with a note each, filled
// from the server's ignore-list message. It keeps the order of arrival.
//
// Logic thread only.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/client/social/NameList.h"

#include <cstdint>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class IgnoreEntry final : public NameListEntry {
public:
    vmk::string m_note;
    // The list's count when the entry was added.
    int32_t m_insertionOrder = 0;
};

class IgnoreList final : public NameList {
public:
    static constexpr int32_t CAPACITY = 400;

    explicit IgnoreList(int32_t nameRule);

    // Reads every entry of an ignore-list message (to the end of the
    // payload), then applies them. A message that is cut short or holds an
    // invalid name changes nothing: the error record says why and the
    // result is false.
    bool Decode(zun::CheckedPacket& message, ErrorInfo& error);

    IgnoreEntry* AddEntry(const PlayerName& name, const PlayerName& previousName);
    IgnoreEntry* FindIgnored(const PlayerName& name) const;
    IgnoreEntry& GetIgnoredAt(int32_t index) const;

private:
    std::unique_ptr<NameListEntry> CreateEntry() const override;

    int32_t m_nameRule;
};

} // namespace zun::tidemark
