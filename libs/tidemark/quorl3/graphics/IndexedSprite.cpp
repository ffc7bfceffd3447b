#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/SpriteSheetLoader.h"

namespace zun::tidemark {

const IndexedPalette IndexedSprite::s_emptyPalette{};

vmk::shared_ptr<const IndexedPalette> IndexedSprite::PaletteOf(const SpriteSheet& sheet)
{
    auto palette = vmk::make_shared<IndexedPalette>();
    const uint32_t* pColours = sheet.GetPalette();
    for (uint32_t i = 0; i < 256; ++i) {
        palette->m_colours[i] = pColours[i];
    }
    return palette;
}

vmk::shared_ptr<IndexedSprite> IndexedSprite::FromSheet(SpriteSheet& sheet, uint32_t index,
                                                        const vmk::shared_ptr<const IndexedPalette>& palette)
{
    if (index >= sheet.GetCount()) {
        return {};
    }
    SpriteSheetFrame& frame = sheet.GetFrame(index);
    auto sprite = vmk::make_shared<IndexedSprite>();
    sprite->m_width = frame.m_width;
    sprite->m_height = frame.m_height;
    sprite->m_xOffset = frame.m_xOffset;
    sprite->m_yOffset = frame.m_yOffset;
    sprite->m_fullWidth = sheet.GetFullWidth();
    sprite->m_fullHeight = sheet.GetFullHeight();
    sprite->m_palette = palette;
    sprite->m_indexes = std::move(frame.m_indexes);
    sprite->m_alpha = std::move(frame.m_alpha);
    frame.m_width = 0;
    frame.m_height = 0;
    return sprite;
}

vmk::shared_ptr<IndexedSprite> IndexedSprite::Load(Xr4& archive, int32_t groupId, int32_t fileId)
{
    SpriteSheet sheet;
    if (SpriteSheetLoader::Load(archive, groupId, fileId, sheet) != DataStatus::READY) {
        return {};
    }
    return FromSheet(sheet, 0, PaletteOf(sheet));
}

vmk::vector<vmk::shared_ptr<IndexedSprite>> IndexedSprite::LoadAll(Xr4& archive, int32_t groupId, int32_t fileId)
{
    vmk::vector<vmk::shared_ptr<IndexedSprite>> sprites;
    SpriteSheet sheet;
    if (SpriteSheetLoader::Load(archive, groupId, fileId, sheet) != DataStatus::READY) {
        return sprites;
    }
    const vmk::shared_ptr<const IndexedPalette> palette = PaletteOf(sheet);
    sprites.reserve(sheet.GetCount());
    for (uint32_t i = 0; i < sheet.GetCount(); ++i) {
        sprites.push_back(FromSheet(sheet, i, palette));
    }
    return sprites;
}

vmk::shared_ptr<IndexedSprite> IndexedSprite::LoadByName(Xr4& archive, std::string_view fileName,
                                                         std::string_view groupName)
{
    int32_t groupId = -1;
    int32_t fileId = -1;
    if (SpriteSheetLoader::FindNamed(archive, groupName, fileName, groupId, fileId) != DataStatus::READY) {
        return {};
    }
    return Load(archive, groupId, fileId);
}

vmk::vector<vmk::shared_ptr<IndexedSprite>> IndexedSprite::LoadAllByName(Xr4& archive, std::string_view fileName,
                                                                         std::string_view groupName)
{
    int32_t groupId = -1;
    int32_t fileId = -1;
    if (SpriteSheetLoader::FindNamed(archive, groupName, fileName, groupId, fileId) != DataStatus::READY) {
        return {};
    }
    return LoadAll(archive, groupId, fileId);
}

} // namespace zun::tidemark
