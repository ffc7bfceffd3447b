#pragma once
// The client's minimap state: what the server's minimap message set (the
// state: black, hidden compass, clicks taken), the image's scale, the level
// it was last built for and the flag that builds it again, the map-element
// icons drawn over it, the image itself (as pixels and as the sprite the
// drawing turns), the cache of highlight squares, the map-scene sprites the
// loading stage hands over, and the minimap component under the pointer.
// The client owns one and hands it out through Client::GetMinimap. The
// image build (buildarea/ClientMinimap.cpp), the in-game tick, the map build
// and the location changes write it; the minimap and compass drawing
// (drawing/ClientMinimapDraw.cpp) and the minimap input read it. Logic
// thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/buildarea/MinimapIcons.h"

#include <cstdint>
#include <utility>

namespace zun {

namespace tidemark {
class IfType;
class Sprite32;
} // namespace tidemark

class ClientMinimap {
public:
    using SpriteList = vmk::vector<vmk::shared_ptr<tidemark::Sprite32>>;
    using HighlightSprites = vmk::map<uint64_t, vmk::shared_ptr<tidemark::Sprite32>>;

    // 2 and 5 draw the minimap black, above 2 hides the compass; clicks are
    // taken in 0 and 3.
    int32_t GetState() const { return m_state; }
    void SetState(int32_t value) { m_state = value; }
    // The image's pixels per tile (2-8); Client::SetMinimapScale also
    // rebuilds the image.
    int32_t GetScale() const { return m_scale; }
    void SetScale(int32_t value) { m_scale = value; }
    // The level the image was last built for; a set flag builds it again on
    // the next tick.
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t value) { m_level = value; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool value) { m_dirty = value; }
    // The map-element icons of the placed locations, per level.
    const MinimapIcons& GetIcons() const { return m_icons; }
    MinimapIcons& GetIcons() { return m_icons; }
    // The image: (104 x scale + 96) pixels a side of opaque colour, row by
    // row; the build fills it in place.
    const vmk::vector<uint32_t>& GetPixels() const { return m_pixels; }
    vmk::vector<uint32_t>& GetPixels() { return m_pixels; }
    // The same image as a sprite for the rotated drawing, made again with
    // every build.
    const vmk::shared_ptr<tidemark::Sprite32>& GetImage() const { return m_pImage; }
    void SetImage(vmk::shared_ptr<tidemark::Sprite32> pImage) { m_pImage = std::move(pImage); }
    // Highlight squares by colour, opacity, fill, outline and scale, and the
    // scale they were made for; the drawing fills and empties the cache.
    const HighlightSprites& GetHighlightSprites() const { return m_highlightSprites; }
    HighlightSprites& GetHighlightSprites() { return m_highlightSprites; }
    int32_t GetHighlightScale() const { return m_highlightScale; }
    void SetHighlightScale(int32_t value) { m_highlightScale = value; }
    // The map-scene sprites by id (the loading stage sets them).
    const SpriteList& GetMapSceneSprites() const { return m_mapSceneSprites; }
    void SetMapSceneSprites(const SpriteList& sprites) { m_mapSceneSprites = sprites; }
    // The minimap component while the pointer is over it.
    const vmk::shared_ptr<tidemark::IfType>& GetHover() const { return m_pHover; }
    void SetHover(vmk::shared_ptr<tidemark::IfType> pHover) { m_pHover = std::move(pHover); }

private:
    int32_t m_state = 0;
    int32_t m_scale = 4;
    int32_t m_level = -1;
    bool m_dirty = false;
    MinimapIcons m_icons;
    vmk::vector<uint32_t> m_pixels;
    vmk::shared_ptr<tidemark::Sprite32> m_pImage;
    HighlightSprites m_highlightSprites;
    int32_t m_highlightScale = 0;
    SpriteList m_mapSceneSprites;
    vmk::shared_ptr<tidemark::IfType> m_pHover;
};

} // namespace zun
