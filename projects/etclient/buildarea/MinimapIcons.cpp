#include "projects/etclient/buildarea/MinimapIcons.h"

#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/vmk/Assert.h"

namespace zun {

namespace {

bool IsIconLevel(int32_t level)
{
    return level >= 0 && level < MinimapIcons::LEVELS;
}

} // namespace

void MinimapIcons::Add(int32_t level, int32_t x, int32_t z, int32_t elementId)
{
    if (elementId == -1 || !IsIconLevel(level)) {
        return;
    }
    Level& list = m_levels[size_t(level)];
    if (list.count >= CAPACITY) {
        return;
    }
    const tidemark::MapElementType* pElement = tidemark::MapElementType::Get(elementId);
    if (pElement == nullptr || !pElement->onMinimap) {
        return;
    }
    MinimapIcon& icon = list.icons[size_t(list.count)];
    icon.sprite = tidemark::MapElementType::GetSprite(*pElement);
    icon.x = x;
    icon.z = z;
    icon.elementId = tidemark::MapElementType::GetId(*pElement);
    ++list.count;
}

void MinimapIcons::Remove(int32_t level, int32_t x, int32_t z, int32_t elementId)
{
    if (!IsIconLevel(level)) {
        return;
    }
    Level& list = m_levels[size_t(level)];
    for (int32_t i = 0; i < list.count; ++i) {
        MinimapIcon& icon = list.icons[size_t(i)];
        if (icon.x == x && icon.z == z && icon.elementId == elementId) {
            --list.count;
            icon = list.icons[size_t(list.count)];
            list.icons[size_t(list.count)] = MinimapIcon{};
            return;
        }
    }
}

void MinimapIcons::Clear()
{
    for (Level& list : m_levels) {
        for (int32_t i = 0; i < list.count; ++i) {
            list.icons[size_t(i)] = MinimapIcon{};
        }
        list.count = 0;
    }
}

int32_t MinimapIcons::GetCount(int32_t level) const
{
    return IsIconLevel(level) ? m_levels[size_t(level)].count : 0;
}

const MinimapIcon& MinimapIcons::Get(int32_t level, int32_t i) const
{
    ZUN_ASSERT(IsIconLevel(level) && i >= 0 && i < m_levels[size_t(level)].count);
    return m_levels[size_t(level)].icons[size_t(i)];
}

} // namespace zun
