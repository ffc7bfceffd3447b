#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"

#include <charconv>

namespace zun::tidemark {

namespace {

// Indexed by value; constant-initialised, so it is there before any static
// initialiser of another unit reads it.
constexpr ChatCrownType CROWNS[ChatCrownType::ENUM_SIZE] = {
    {0, -1, false, true}, {1, 0, true, true},   {2, 1, true, false},  {3, 2, false, true},  {4, 3, false, true},
    {5, 10, false, true}, {6, 22, false, true}, {7, 41, false, true}, {8, 42, false, true},
};

constexpr std::string_view TAG_START = "<img=";

// Writes "<img=N>" into `buffer`; the view is the written tag.
std::string_view WriteImageTag(int32_t imageId, char (&buffer)[24])
{
    size_t at = TAG_START.copy(buffer, TAG_START.size());
    at = size_t(std::to_chars(buffer + at, buffer + sizeof(buffer) - 1, imageId).ptr - buffer);
    buffer[at++] = '>';
    return std::string_view(buffer, at);
}

} // namespace

const ChatCrownType* ChatCrownType::Find(int32_t value)
{
    return value >= 0 && value < ENUM_SIZE ? &CROWNS[value] : nullptr;
}

std::string_view ChatCrownType::StripImageTag(std::string_view name)
{
    // Every crown in turn, on what the earlier ones left: tags of ascending
    // crowns in a row all go.
    for (const ChatCrownType& crown : CROWNS) {
        if (!crown.HasImage()) {
            continue;
        }
        char buffer[24];
        const std::string_view tag = WriteImageTag(crown.m_imageId, buffer);
        if (name.substr(0, tag.size()) == tag) {
            name.remove_prefix(tag.size());
        }
    }
    return name;
}

vmk::string ChatCrownType::GetImageTag() const
{
    if (!HasImage()) {
        return vmk::string();
    }
    char buffer[24];
    return vmk::string(WriteImageTag(m_imageId, buffer));
}

} // namespace zun::tidemark
