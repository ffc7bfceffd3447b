#include "projects/etclient/drawing/ClientFonts.h"

#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/minimenu/Minimenu.h"

#include <iterator>

namespace zun {

namespace {
constexpr int32_t FONT_SPRITE_ARCHIVE = 8;
constexpr int32_t FONT_METRICS_ARCHIVE_ID = 13;
constexpr int32_t MINIMENU_FONT = 2;
// The graphics defaults' sprite item of the click cross.
constexpr int32_t CLICK_CROSS_SPRITES = 7;
} // namespace

void ClientFonts::CreateFontTable(Client& client)
{
    tidemark::Xr4* pSprites = client.GetArchive(FONT_SPRITE_ARCHIVE);
    tidemark::Xr4* pMetrics = client.GetArchive(FONT_METRICS_ARCHIVE_ID);
    if (pSprites != nullptr && pMetrics != nullptr) {
        m_pCache = vmk::make_unique<FontCache>(*pSprites, *pMetrics);
    }
}

int32_t ClientFonts::LoadFonts(Client& client, const vmk::vector<int32_t>& ids)
{
    if (m_pCache == nullptr) {
        CreateFontTable(client);
        if (m_pCache == nullptr) {
            return 0;
        }
    }
    const vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> fonts = m_pCache->LoadFonts(ids);
    for (const auto& [id, pFont] : fonts) {
        if (id >= 0 && id < static_cast<int32_t>(ClientDrawing::FONT_COUNT)) {
            client.GetDrawing().SetFont(id, pFont);
        }
    }
    return static_cast<int32_t>(fonts.size());
}

vmk::shared_ptr<tidemark::PixFont> ClientFonts::GetFont(int32_t id) const
{
    return m_pCache != nullptr ? m_pCache->Find(id) : vmk::shared_ptr<tidemark::PixFont>();
}

void ClientFonts::CreateMinimenu(Client& client)
{
    m_pClient = &client;
    client.CreateMinimenu(GetFont(MINIMENU_FONT), client.GetDefaultsSprite(CLICK_CROSS_SPRITES));
}

void ClientFonts::SetPlayerOption(int32_t slot, std::string_view text, int32_t priority)
{
    if (m_pClient != nullptr && m_pClient->GetMinimenu() != nullptr) {
        m_pClient->GetMinimenu()->SetPlayerOption(slot, text, priority);
    }
}

} // namespace zun
