#pragma once
// The crowns a player's chat may carry (values 0 to 8): how the chat
// decoders show a message of that crown and whether the ignore list applies
// to it. A crown with an image puts "<img=N>" (N its image in the chat-icon
// sprite set) before the sender's name.
//
// The value comes from server messages: a value outside 0 to 8 names no
// crown, and Find answers null for it (the chat decoders then take crown 0
// and warn) instead of indexing the table.

#include <cstdint>
#include <string_view>

#include "libs/vmk/Containers.h"

namespace zun::tidemark {

class ChatCrownType {
public:
    static constexpr int32_t ENUM_SIZE = 9;
    static constexpr int32_t NO_IMAGE = -1;

    constexpr ChatCrownType(int32_t value, int32_t imageId, bool moderatorStyle, bool ignorable)
        : m_value(value)
        , m_imageId(imageId)
        , m_moderatorStyle(moderatorStyle)
        , m_ignorable(ignorable)
    {
    }

    // The crown of `value`, or null outside 0 to 8.
    static const ChatCrownType* Find(int32_t value);

    // A name without the image tag of a crown it begins with: for each crown
    // with an image, in value order, a leading "<img=N>" of that crown's
    // image is removed. Other names come back unchanged.
    static std::string_view StripImageTag(std::string_view name);

    int32_t GetValue() const { return m_value; }
    // The image in the chat-icon set, NO_IMAGE for none.
    int32_t GetImageId() const { return m_imageId; }
    bool HasImage() const { return m_imageId != NO_IMAGE; }
    // Messages use the moderator chat kinds.
    bool IsModeratorStyle() const { return m_moderatorStyle; }
    // Messages from a sender on the ignore list are dropped.
    bool IsIgnorable() const { return m_ignorable; }
    // "<img=N>", or empty for a crown without an image.
    vmk::string GetImageTag() const;

private:
    int32_t m_value;
    int32_t m_imageId;
    bool m_moderatorStyle;
    bool m_ignorable;
};

} // namespace zun::tidemark
