#pragma once
// The client's seams to the subsystems that are not built yet, one member
// each, with a do-nothing implementation that reports ready. Each seam's
// interface sits with the area of the client that calls it (see
// docs/architecture.md, "The client's areas"); this gathers them. The client
// holds one `ClientServices` and calls only these operations; each later
// subsystem replaces its null member with the real object (or a test with a
// recording one) before the logic thread starts.

#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/ClientStages.h"
#include "projects/etclient/ConsoleService.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/PreferencesFileService.h"
#include "projects/etclient/TitleScreenService.h"
#include "projects/etclient/audio/AudioService.h"
#include "projects/etclient/buildarea/SceneService.h"
#include "projects/etclient/chat/ClanService.h"
#include "projects/etclient/drawing/FontService.h"
#include "projects/etclient/drawing/MinimenuFontTable.h"
#include "projects/etclient/entities/EntityService.h"
#include "projects/etclient/interfaces/InterfaceService.h"
#include "projects/etclient/session/GameTickService.h"
#include "projects/etclient/session/SessionService.h"
#include "projects/etclient/startup/RecordTypesService.h"
#include "projects/etclient/startup/WorldMapService.h"
#include "projects/etclient/vars/InventoryCacheService.h"
#include "projects/etclient/vars/VariableService.h"

namespace zun {

struct ClientServices {
    vmk::unique_ptr<TitleScreenService> m_pTitleScreen;
    vmk::unique_ptr<AudioService> m_pAudio;
    vmk::unique_ptr<ConsoleService> m_pConsole;
    vmk::unique_ptr<OptionStoreService> m_pDeviceOptions;
    vmk::unique_ptr<OptionStoreService> m_pGameOptions;
    vmk::unique_ptr<PreferencesFileService> m_pPreferences;
    vmk::unique_ptr<FontService> m_pFonts;
    vmk::unique_ptr<InterfaceService> m_pInterfaces;
    vmk::unique_ptr<WorldMapService> m_pWorldMap;
    vmk::unique_ptr<RecordTypesService> m_pRecordTypes;
    vmk::unique_ptr<ClientStages> m_pStages;
    vmk::unique_ptr<SessionService> m_pSession;
    vmk::unique_ptr<InventoryCacheService> m_pInventoryCache;
    vmk::unique_ptr<VariableService> m_pVariables;
    vmk::unique_ptr<SceneService> m_pScene;
    vmk::unique_ptr<EntityService> m_pEntities;
    vmk::unique_ptr<ClanService> m_pClans;
    vmk::unique_ptr<GameTickService> m_pGameTick;

    // Every member set to its null implementation.
    static ClientServices MakeNull();
    // Fills every member that is still null with its null implementation.
    void FillNull();
};

} // namespace zun
