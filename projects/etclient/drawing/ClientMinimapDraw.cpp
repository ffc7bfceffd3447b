// The minimap and the compass: components whose graphic gives their
// outline (the transparent span of each row); the minimap image of the
// build area turned with the camera, and over it the tile highlights, the
// map functions, dots for piles, NPCs and players, the hint target, the
// destination flag and the local player's mark (docs/minimap.md).
//
// Sprite sets and their indices come from content: a set too short for an
// index, or a missing compass or arrow, leaves that mark out.

#include "libs/math/colour/ColourUtils.h"
#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"

#include <algorithm>
#include <cmath>

namespace zun {

namespace {

constexpr uint32_t MINIMAP_BLACKOUT = 0xff000000;
constexpr uint32_t MINIMAP_SELF_MARK = 0xffffff;
constexpr int32_t MINIMAP_IMAGE_MARGIN = 48;
constexpr int32_t MINIMAP_TILES = 104;
// Squared distances in minimap pixels: drawn at all, drawn unmasked, the
// edge arrow's band.
constexpr int64_t MINIMAP_MARKER_REACH = 6400;
constexpr int64_t MINIMAP_UNMASKED_BELOW = 2501;
constexpr int64_t MINIMAP_ARROW_FROM = 4226;
constexpr int64_t MINIMAP_ARROW_TO = 89999;
constexpr int32_t MINIMAP_HINT_NPC_LAST = 32767;
constexpr int32_t MINIMAP_HINT_PLAYER_LAST = 2047;

const tidemark::Sprite32* MinimapSpriteAt(const Client::SpriteItem& item, int32_t index)
{
    if (index < 0 || size_t(index) >= item.size()) {
        return nullptr;
    }
    return item[size_t(index)].get();
}

struct MinimapTurn {
    int32_t m_x;
    int32_t m_y;
};

// (dx, dy) turned by the camera yaw, in 16.16 table steps.
MinimapTurn TurnByYaw(int32_t yaw, int32_t dx, int32_t dy)
{
    const int64_t sine = tidemark::Trig::GetSinTable()[yaw & tidemark::Trig::MASK];
    const int64_t cosine = tidemark::Trig::GetCosTable()[yaw & tidemark::Trig::MASK];
    return {int32_t((dy * sine + dx * cosine) >> 16), int32_t((dy * cosine - dx * sine) >> 16)};
}

int64_t SquaredDistance(int32_t dx, int32_t dy)
{
    return int64_t(dx) * dx + int64_t(dy) * dy;
}

int32_t MinimapClamp(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN / 4, INT32_MAX / 4));
}

bool IsHighlightFilled(const tidemark::HighlightRecord& highlight)
{
    return (highlight.m_flags & tidemark::HighlightRecord::FLAG_TILE_FILL) != 0 && highlight.m_fillAlpha != 0;
}

bool IsHighlightOutlined(const tidemark::HighlightRecord& highlight)
{
    return (highlight.m_flags & tidemark::HighlightRecord::FLAG_TILE_OUTLINE) != 0 && highlight.m_outlineWidth != 0;
}

} // namespace

void Client::DrawMinimap(const IfType& component, int32_t x, int32_t y, int32_t rectIndex)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr || !m_drawing.GetWorldView().m_drawMinimap) {
        return;
    }
    bool missing = false;
    const vmk::shared_ptr<tidemark::GraphicMask> pMask = IfType::GetGraphicMask(component, false, &missing);
    const bool validRect = rectIndex >= 0 && rectIndex < MAX_SCREEN_RECTS;
    if (pMask == nullptr) {
        // A graphic still on its way is drawn once it is here.
        if (!missing && validRect) {
            m_drawing.GetScreenRects().m_redrawRequested[rectIndex] = 1;
        }
        return;
    }
    const tidemark::GraphicMask& mask = *pMask;
    tidemark::Pix2D& surface = *pSurface;
    surface.SaveClip();
    surface.IntersectClip(x, y, MinimapClamp(int64_t(x) + mask.m_width), MinimapClamp(int64_t(y) + mask.m_height));
    const auto finish = [&] {
        surface.RestoreClip();
        if (validRect) {
            m_drawing.GetScreenRects().m_drawnThisFrame[rectIndex] = 1;
        }
    };
    if (m_minimap.GetState() == 2 || m_minimap.GetState() == 5) {
        surface.FillRowSpans(x, y, MINIMAP_BLACKOUT, mask.m_rowStarts, mask.m_rowWidths);
        finish();
        return;
    }
    const vmk::shared_ptr<Player>& pLocal = GetLocalPlayer();
    if (pLocal == nullptr) {
        // Between a login and the first player update there is nobody to
        // centre on.
        surface.RestoreClip();
        return;
    }
    const int32_t scale = std::max(1, m_minimap.GetScale());
    const int32_t yaw = m_camera.GetDrawnYaw() & tidemark::Trig::MASK;
    const float perPixel = 128.0f / float(scale);
    const auto px = int32_t(float(pLocal->m_fineX) / perPixel);
    const auto pz = int32_t(float(pLocal->m_fineZ) / perPixel);

    if (m_minimap.GetImage() != nullptr) {
        surface.DrawSpriteRotatedMasked(*m_minimap.GetImage(), x, y, mask.m_width, mask.m_height,
                                        px + MINIMAP_IMAGE_MARGIN, scale * MINIMAP_TILES - pz + MINIMAP_IMAGE_MARGIN,
                                        yaw, 256, mask.m_rowStarts, mask.m_rowWidths);
    }

    const int32_t reach = mask.m_width / scale / 2;
    const int32_t tileX = pLocal->m_fineX >> 7;
    const int32_t tileZ = pLocal->m_fineZ >> 7;
    const int32_t firstX = std::max(tileX - reach - 1, 0);
    const int32_t lastX = std::min(tileX + reach, BUILD_AREA_SIZE - 1);
    const int32_t firstZ = std::max(tileZ - reach - 1, 0);
    const int32_t lastZ = std::min(tileZ + reach, BUILD_AREA_SIZE - 1);
    // Offsets of a tile's centre from the local player.
    const auto centreX = [&](int32_t tx) { return scale / 2 + scale * tx - px; };
    const auto centreZ = [&](int32_t tz) { return scale / 2 + scale * tz - pz; };

    const int32_t imageLevel = m_minimap.GetLevel();
    if (imageLevel >= 0 && imageLevel < LEVEL_COUNT && m_pWorld != nullptr) {
        for (int32_t tx = firstX; tx <= lastX; ++tx) {
            for (int32_t tz = firstZ; tz <= lastZ; ++tz) {
                const tidemark::HighlightRecord* pHighlight = m_pWorld->GetSquareHighlight(imageLevel, tx, tz);
                if (pHighlight != nullptr && (IsHighlightOutlined(*pHighlight) || IsHighlightFilled(*pHighlight))) {
                    DrawMinimapHighlight(x, y, tx * scale - px, tz * scale - pz, *pHighlight, mask);
                }
            }
        }
        if (scale >= m_switches.m_minimapScriptValue) {
            for (int32_t i = 0; i < m_minimap.GetIcons().GetCount(imageLevel); ++i) {
                const MinimapIcon& icon = m_minimap.GetIcons().Get(imageLevel, i);
                DrawMinimapSprite(x, y, centreX(icon.x), centreZ(icon.z), icon.sprite.get(), mask);
            }
        }
    }

    const SpriteItem& dots = GetDefaultsSprite(MINIMAP_DOTS_ITEM);
    if (GetCurrentLevel() >= 0 && GetCurrentLevel() < LEVEL_COUNT) {
        const tidemark::Sprite32* pObjectDot = MinimapSpriteAt(dots, MINIMAP_DOT_OBJECT);
        for (int32_t tx = firstX; tx <= lastX; ++tx) {
            for (int32_t tz = firstZ; tz <= lastZ; ++tz) {
                if (!GetGroundObjList(GetCurrentLevel(), tx, tz).empty()) {
                    DrawMinimapSprite(x, y, centreX(tx), centreZ(tz), pObjectDot, mask);
                }
            }
        }
    }

    // An entity's offset: its fine position at the minimap's scale.
    const auto offsetX = [&](const ClientEntity& entity) {
        return MinimapClamp(int64_t(entity.m_fineX) * scale / 128 - px);
    };
    const auto offsetZ = [&](const ClientEntity& entity) {
        return MinimapClamp(int64_t(entity.m_fineZ) * scale / 128 - pz);
    };
    const tidemark::Sprite32* pNpcDot = MinimapSpriteAt(dots, MINIMAP_DOT_NPC);
    for (int32_t position = 0; position < m_entities.GetNpcCount(); ++position) {
        const NPC* pNpc = m_entities.GetNpc(uint32_t(m_entities.GetNpcIndexAt(position)));
        if (pNpc == nullptr || pNpc->m_type == nullptr) {
            continue;
        }
        const vmk::shared_ptr<tidemark::NpcType> pVariant =
            pNpc->m_type->multiNpcs.empty() ? pNpc->m_type : pNpc->m_type->GetMultiNpc();
        if (pVariant != nullptr && pVariant->onMinimap && pVariant->interactable) {
            DrawMinimapSprite(x, y, offsetX(*pNpc), offsetZ(*pNpc), pNpcDot, mask);
        }
    }
    if (m_pPlayerPositions != nullptr) {
        const ReceivePlayerPositions& positions = *m_pPlayerPositions;
        const int32_t* pList = positions.GetHighResolutionList();
        for (int32_t i = 0; i < positions.GetHighResolutionCount(); ++i) {
            Player* pPlayer = m_entities.GetPlayer(uint32_t(pList[i]));
            if (pPlayer == nullptr || !pPlayer->HasAppearance() || pPlayer->m_hidden || pPlayer == pLocal.get()) {
                continue;
            }
            DrawMinimapSprite(x, y, offsetX(*pPlayer), offsetZ(*pPlayer),
                              MinimapSpriteAt(dots, GetMinimapPlayerDot(*pPlayer)), mask);
        }
    }

    const SpriteItem& markers = GetDefaultsSprite(MINIMAP_MARKERS_ITEM);
    const HintArrowState& hint = m_drawing.GetOverlayDraw().m_hint;
    if (m_cycle % 20 <= 9) {
        const tidemark::Sprite32* pHintMarker = MinimapSpriteAt(markers, MINIMAP_MARKER_HINT);
        if (hint.m_type == HintArrowState::NPC && hint.m_npcIndex >= 0 && hint.m_npcIndex <= MINIMAP_HINT_NPC_LAST) {
            if (const NPC* pNpc = m_entities.GetNpc(uint32_t(hint.m_npcIndex))) {
                DrawMinimapEdgeArrow(x, y, offsetX(*pNpc), offsetZ(*pNpc), pHintMarker, mask);
            }
        } else if (hint.m_type == HintArrowState::TILE) {
            DrawMinimapEdgeArrow(x, y, MinimapClamp((int64_t(hint.m_tileX) - GetMapBaseX()) * scale - px + 2),
                                 MinimapClamp((int64_t(hint.m_tileZ) - GetMapBaseZ()) * scale - pz + 2), pHintMarker,
                                 mask);
        } else if (hint.m_type == HintArrowState::PLAYER && hint.m_playerIndex >= 0 &&
                   hint.m_playerIndex <= MINIMAP_HINT_PLAYER_LAST) {
            if (const Player* pPlayer = m_entities.GetPlayer(uint32_t(hint.m_playerIndex))) {
                DrawMinimapEdgeArrow(x, y, offsetX(*pPlayer), offsetZ(*pPlayer), pHintMarker, mask);
            }
        }
    }

    const int32_t flagX = m_entities.GetMapFlagX();
    if (flagX != 0) {
        DrawMinimapSprite(x, y, centreX(flagX), centreZ(m_entities.GetMapFlagZ()),
                          MinimapSpriteAt(markers, MINIMAP_MARKER_FLAG), mask);
    }
    if (!pLocal->m_hidden) {
        surface.FillRect(x + mask.m_width / 2 - 1, y + mask.m_height / 2 - 1, 3, 3, MINIMAP_SELF_MARK);
    }
    finish();
}

int32_t Client::GetMinimapPlayerDot(Player& player)
{
    // The marks are kept in the player: a name is looked up once.
    if (player.m_friendStatus == Player::MARK_UNKNOWN) {
        const tidemark::PlayerName name(player.m_displayName, m_chat.GetNameMode());
        const tidemark::FriendEntry* pFriend =
            player.m_hasName ? m_chat.GetSocialLists().GetFriendList().FindFriend(name) : nullptr;
        player.m_friendStatus = pFriend != nullptr && pFriend->m_world >= 1 ? Player::MARK_YES : Player::MARK_NO;
    }
    if (player.m_friendStatus == Player::MARK_YES) {
        return MINIMAP_DOT_FRIEND;
    }
    const vmk::shared_ptr<Player>& pLocal = GetLocalPlayer();
    if (pLocal != nullptr && pLocal->m_team != 0 && pLocal->m_team == player.m_team) {
        return MINIMAP_DOT_TEAM;
    }
    if (player.m_friendsChatStatus == Player::MARK_UNKNOWN) {
        const FriendsChat* pChannel = m_chat.GetFriendsChat();
        const bool member = player.m_hasName && pChannel != nullptr &&
                            pChannel->Contains(tidemark::PlayerName(player.m_displayName, m_chat.GetNameMode()));
        player.m_friendsChatStatus = member ? Player::MARK_YES : Player::MARK_NO;
    }
    if (player.m_friendsChatStatus == Player::MARK_YES) {
        return MINIMAP_DOT_FRIENDS_CHAT;
    }
    if (player.IsClanChannelMember(*m_services.m_pEntities)) {
        return MINIMAP_DOT_CLAN;
    }
    return MINIMAP_DOT_PLAYER;
}

void Client::DrawMinimapSprite(int32_t x, int32_t y, int32_t dx, int32_t dy, const tidemark::Sprite32* pSprite,
                               const tidemark::GraphicMask& mask)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    const int64_t distance = SquaredDistance(dx, dy);
    if (pSurface == nullptr || pSprite == nullptr || distance > MINIMAP_MARKER_REACH) {
        return;
    }
    const MinimapTurn turned = TurnByYaw(m_camera.GetDrawnYaw(), dx, dy);
    const int32_t left = turned.m_x + mask.m_width / 2 - pSprite->GetFullWidth() / 2;
    const int32_t top = mask.m_height / 2 - turned.m_y - pSprite->GetFullHeight() / 2;
    if (distance < MINIMAP_UNMASKED_BELOW) {
        pSurface->DrawSprite(*pSprite, x + left, y + top);
    } else {
        pSurface->DrawSpriteMasked(*pSprite, x, y, -left, -top, mask.m_width, mask.m_height, mask.m_rowStarts,
                                   mask.m_rowWidths);
    }
}

void Client::DrawMinimapEdgeArrow(int32_t x, int32_t y, int32_t dx, int32_t dy, const tidemark::Sprite32* pSprite,
                                  const tidemark::GraphicMask& mask)
{
    const int64_t distance = SquaredDistance(dx, dy);
    if (distance < MINIMAP_ARROW_FROM || distance > MINIMAP_ARROW_TO) {
        DrawMinimapSprite(x, y, dx, dy, pSprite, mask);
        return;
    }
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    const tidemark::Sprite32* pArrow = MinimapSpriteAt(GetDefaultsSprite(MINIMAP_EDGE_ARROW_ITEM), 0);
    if (pSurface == nullptr || pArrow == nullptr) {
        return;
    }
    const MinimapTurn turned = TurnByYaw(m_camera.GetDrawnYaw(), dx, dy);
    const double angle = std::atan2(double(turned.m_x), double(turned.m_y));
    const int32_t radius = mask.m_width / 2 - 25;
    pSurface->DrawSpriteRotatedRect(*pArrow, x + mask.m_width / 2 + int32_t(std::sin(angle) * radius) - 10,
                                    y + mask.m_height / 2 - int32_t(std::cos(angle) * radius) - 20, 20, 20, 15, 15,
                                    angle, 256);
}

void Client::DrawMinimapHighlight(int32_t x, int32_t y, int32_t dx, int32_t dy,
                                  const tidemark::HighlightRecord& highlight, const tidemark::GraphicMask& mask)
{
    const int32_t scale = std::max(1, m_minimap.GetScale());
    if (scale != m_minimap.GetHighlightScale() ||
        m_minimap.GetHighlightSprites().size() >= MINIMAP_HIGHLIGHT_CACHE_LIMIT) {
        // Squares of another scale are of no more use; a script cycling
        // colours must not grow the cache for ever.
        m_minimap.GetHighlightSprites().clear();
        m_minimap.SetHighlightScale(scale);
    }
    const bool fill = IsHighlightFilled(highlight);
    const bool outline = IsHighlightOutlined(highlight);
    const uint32_t opacity = (highlight.m_flags & tidemark::HighlightRecord::FLAG_TILE_FILL) != 0
                                 ? uint32_t(highlight.m_fillAlpha)
                                 : 0u;
    const uint64_t key = uint64_t(highlight.m_colour) | uint64_t(opacity) << 16 | uint64_t(fill ? 1 : 0) << 24 |
                         uint64_t(outline ? 1 : 0) << 25;
    auto found = m_minimap.GetHighlightSprites().find(key);
    if (found == m_minimap.GetHighlightSprites().end()) {
        found = m_minimap.GetHighlightSprites().emplace(key, MakeMinimapHighlightSprite(scale, highlight)).first;
    }
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr || found->second == nullptr || SquaredDistance(dx, dy) > MINIMAP_MARKER_REACH) {
        return;
    }
    const MinimapTurn turned = TurnByYaw(m_camera.GetDrawnYaw(), dx, dy);
    // The square turns with the image: the surface's angle runs the same
    // way as the image's, a yaw step being 32 of its 65536ths.
    const int32_t angle = ((m_camera.GetDrawnYaw() & tidemark::Trig::MASK) * 32) & 0xffff;
    pSurface->DrawSpriteRotatedScaled(*found->second, 0, found->second->GetHeight(),
                                      (mask.m_width / 2 + x + turned.m_x) * 16,
                                      (mask.m_height / 2 + y - turned.m_y) * 16, angle, 4096);
}

vmk::shared_ptr<tidemark::Sprite32> Client::MakeMinimapHighlightSprite(int32_t scale,
                                                                       const tidemark::HighlightRecord& highlight)
{
    const int32_t n = std::clamp(scale, 1, MINIMAP_MAX_SCALE * 4);
    auto pSprite = vmk::make_shared<tidemark::Sprite32>(n, n);
    uint32_t* pPixels = pSprite->GetPixels();
    const uint32_t rgb = ColourUtils::HSLToRGB(highlight.m_colour) & 0xffffff;
    const bool fillEnabled = (highlight.m_flags & tidemark::HighlightRecord::FLAG_TILE_FILL) != 0;
    const uint32_t f = fillEnabled ? highlight.m_fillAlpha : 0u;
    const uint32_t e = IsHighlightOutlined(highlight) ? 255u : f;
    const uint32_t edge = n < 5 ? (f + e) / 2 : e;
    const uint32_t interior = n < 5 ? (f + e) / 2 : f;
    const bool fillInterior = IsHighlightFilled(highlight) && n >= 3;
    for (int32_t row = 0; row < n; ++row) {
        for (int32_t column = 0; column < n; ++column) {
            const bool onEdge = row == 0 || row == n - 1 || column == 0 || column == n - 1;
            if (onEdge) {
                pPixels[row * n + column] = edge << 24 | rgb;
            } else if (fillInterior) {
                pPixels[row * n + column] = interior << 24 | rgb;
            }
        }
    }
    return pSprite;
}

void Client::DrawCompass(const IfType& component, int32_t x, int32_t y)
{
    tidemark::Pix2D* pSurface = GetInterfaceSurface();
    if (pSurface == nullptr) {
        return;
    }
    const vmk::shared_ptr<tidemark::GraphicMask> pMask = IfType::GetGraphicMask(component, false, nullptr);
    if (pMask == nullptr) {
        return;
    }
    const tidemark::GraphicMask& mask = *pMask;
    if (m_minimap.GetState() > 2) {
        pSurface->FillRowSpans(x, y, MINIMAP_BLACKOUT, mask.m_rowStarts, mask.m_rowWidths);
        return;
    }
    const tidemark::Sprite32* pCompass = MinimapSpriteAt(GetDefaultsSprite(MINIMAP_COMPASS_ITEM), 0);
    if (pCompass == nullptr) {
        return;
    }
    pSurface->DrawSpriteRotatedMasked(*pCompass, x, y, mask.m_width, mask.m_height, 25, 25,
                                      m_camera.GetDrawnYaw() & tidemark::Trig::MASK, 256, mask.m_rowStarts,
                                      mask.m_rowWidths);
}

} // namespace zun
