#pragma once
// Common base of the renderers in the scene's renderer set, one per kind of
// render item (geometry, billboards, particles, sky box, terrain, water).
// Items name theirs through RenderItem::GetRenderer; the base only lets the
// scene hold and compare them without knowing every kind.

namespace zun::graphics {

class KindRenderer {
public:
    KindRenderer() = default;
    KindRenderer(const KindRenderer&) = delete;
    KindRenderer& operator=(const KindRenderer&) = delete;
    virtual ~KindRenderer() = default;
};

} // namespace zun::graphics
