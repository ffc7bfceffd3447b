#pragma once
// One entry of a render queue: the sort key, the queued item and the
// drawable that queued it. The entry is a plain record so that sorting moves
// 24 bytes and nothing else; the queue that holds it owns the item and gives
// it back through RenderItem::Release.

#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"

namespace zun::graphics {

class Drawable;
class RenderItem;

struct RenderQueueEntry {
    DrawableSortKey key = 0;
    RenderItem* pItem = nullptr;
    Drawable* pDrawable = nullptr;
};

} // namespace zun::graphics
