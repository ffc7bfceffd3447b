#include "projects/etclient/script/ClientScriptWorld.h"

#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/script/WorldOpRanges.h"

#include <algorithm>

namespace zun {

void ClientScriptWorld::SetHighlightChannelStyle(int32_t category, int32_t channel, uint16_t colour,
                                                 uint16_t outline, uint8_t opacity, uint16_t flags)
{
    m_client.GetHighlightManager().SetChannel(category, channel, colour, outline, opacity, flags);
}

ClientScriptWorld::ChannelStyle ClientScriptWorld::GetChannelStyle(int32_t category, int32_t channel) const
{
    if (uint32_t(category) >= uint32_t(HIGHLIGHT_CATEGORIES) || uint32_t(channel) >= uint32_t(HIGHLIGHT_CHANNELS)) {
        return {};
    }
    const HighlightChannel& settings = m_client.GetHighlightManager().GetChannel(HighlightCategory(category), channel);
    return ChannelStyle{settings.m_colour, settings.m_outlineWidth, settings.m_fillOpacity, settings.m_flags};
}

// The range has already turned template coordinates into their source
// tiles, so the manager gets them as they are. Location and object keys
// carry the id in the low half and the packed coordinate in the high one.
void ClientScriptWorld::AddHighlight(const HighlightKey& key, int32_t channel)
{
    HighlightManager& manager = m_client.GetHighlightManager();
    const uint32_t low = uint32_t(key.m_key);
    const uint32_t high = uint32_t(key.m_key >> 32);
    switch (key.m_category) {
    case 0: manager.AddNpc(low, high, channel); break;
    case 1: manager.AddNpcType(int32_t(low), channel, false); break;
    case 2: manager.AddLoc(int32_t(low), game::Coord::FromPacked(int32_t(high)), channel, false, false); break;
    case 3: manager.AddLocType(int32_t(low), channel, false); break;
    case 4: manager.AddObj(int32_t(low), game::Coord::FromPacked(int32_t(high)), channel, false, false); break;
    case 5: manager.AddObjType(int32_t(low), channel, false); break;
    case 6: manager.AddPlayer(key.m_name, channel, false); break;
    case 7: manager.AddTile(game::Coord::FromPacked(int32_t(low)), channel, false, false); break;
    default: break;
    }
}

void ClientScriptWorld::RemoveHighlight(const HighlightKey& key, int32_t channel)
{
    HighlightManager& manager = m_client.GetHighlightManager();
    const uint32_t low = uint32_t(key.m_key);
    const uint32_t high = uint32_t(key.m_key >> 32);
    switch (key.m_category) {
    case 0: manager.RemoveNpc(low, high, channel); break;
    case 1: manager.RemoveNpcType(int32_t(low), channel); break;
    case 2: manager.RemoveLoc(int32_t(low), game::Coord::FromPacked(int32_t(high)), channel, false); break;
    case 3: manager.RemoveLocType(int32_t(low), channel); break;
    case 4: manager.RemoveObj(int32_t(low), game::Coord::FromPacked(int32_t(high)), channel, false); break;
    case 5: manager.RemoveObjType(int32_t(low), channel); break;
    case 6: manager.RemovePlayer(key.m_name, channel); break;
    case 7: manager.RemoveTile(game::Coord::FromPacked(int32_t(low)), channel, false); break;
    default: break;
    }
}

bool ClientScriptWorld::HasHighlight(const HighlightKey& key, int32_t channel) const
{
    const HighlightManager& manager = m_client.GetHighlightManager();
    const uint32_t low = uint32_t(key.m_key);
    const uint32_t high = uint32_t(key.m_key >> 32);
    switch (key.m_category) {
    case 0: return manager.HasNpc(low, high, channel);
    case 1: return manager.HasNpcType(int32_t(low), channel);
    case 2: return manager.HasLoc(int32_t(low), int32_t(high), channel, false);
    case 3: return manager.HasLocType(int32_t(low), channel);
    case 4: return manager.HasObj(int32_t(low), int32_t(high), channel, false);
    case 5: return manager.HasObjType(int32_t(low), channel);
    case 6: return manager.HasPlayer(key.m_name, channel);
    case 7: return manager.HasTile(int32_t(low), channel, false);
    default: return false;
    }
}

uint32_t ClientScriptWorld::GetHighlightMask(const HighlightKey& key) const
{
    uint32_t mask = 0;
    for (int32_t channel = 0; channel < HIGHLIGHT_CHANNELS; ++channel) {
        if (HasHighlight(key, channel)) {
            mask |= uint32_t(1) << channel;
        }
    }
    return mask;
}

void ClientScriptWorld::ClearHighlightChannel(int32_t category, int32_t channel)
{
    m_client.GetHighlightManager().ClearChannel(category, channel);
}

int32_t ClientScriptWorld::GetMinimenuEntryCount() const
{
    const Minimenu* pMenu = m_client.GetMinimenu();
    return pMenu != nullptr ? pMenu->GetEntryCount() : 0;
}

bool ClientScriptWorld::GetMinimenuEntry(int32_t index, MinimenuEntryView& entry) const
{
    const Minimenu* pMenu = m_client.GetMinimenu();
    if (pMenu == nullptr || index < 0 || index >= pMenu->GetEntryCount()) {
        return false;
    }
    const MinimenuEntry& source = pMenu->GetEntry(index);
    entry.m_optionText = source.option;
    entry.m_targetText = source.target;
    entry.m_targetKind = source.subjectKind;
    entry.m_typecode = uint64_t(source.subjectTypecode);
    entry.m_objectCount = source.subjectCount;
    entry.m_pComponent = source.subjectKind == MinimenuSubject::KIND_COMPONENT ? source.GetComponent() : nullptr;
    return true;
}

int32_t ClientScriptWorld::GetActiveEntryIndex() const
{
    const Minimenu* pMenu = m_client.GetMinimenu();
    return pMenu != nullptr ? pMenu->GetActiveEntryIndex() : -1;
}

bool ClientScriptWorld::IsMinimenuOpen() const
{
    const Minimenu* pMenu = m_client.GetMinimenu();
    return pMenu != nullptr && pMenu->IsOpen();
}

bool ClientScriptWorld::SetMinimenuOption(int32_t kind, int32_t key, vmk::string text, int32_t value)
{
    Minimenu* pMenu = m_client.GetMinimenu();
    const Minimenu::ExtraOptions* pOptions = pMenu != nullptr ? pMenu->GetExtraOptions(kind) : nullptr;
    if (pOptions == nullptr) {
        return false;
    }
    // A full list is refused here, so the range's warning is the only one.
    if (pOptions->find(key) == pOptions->end() && int32_t(pOptions->size()) >= Minimenu::MAX_EXTRA_OPTIONS) {
        return false;
    }
    pMenu->SetExtraOption(kind, key, text, value);
    return true;
}

void ClientScriptWorld::RemoveMinimenuOption(int32_t kind, int32_t key)
{
    if (Minimenu* pMenu = m_client.GetMinimenu()) {
        pMenu->RemoveExtraOption(kind, key);
    }
}

void ClientScriptWorld::GetPointerTile(int32_t& x, int32_t& z) const
{
    const tidemark::SoftwareSceneDrawer* pDrawer = m_client.GetSoftwareSceneDrawer();
    x = pDrawer != nullptr ? pDrawer->GetHoverX() : -1;
    z = pDrawer != nullptr ? pDrawer->GetHoverZ() : -1;
}

int32_t ClientScriptWorld::GetMinimapScale() const
{
    return m_client.GetMinimapScale();
}

void ClientScriptWorld::SetMinimapScale(int32_t scale)
{
    m_client.SetMinimapScale(scale);
}

} // namespace zun
