#include "projects/etclient/Client.h"

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/sv2lib/constants/BuildEnvironment.h"
#include "projects/etclient/session/UidFile.h"

#include "libs/clientapp/ClientApp.h"
#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/dash3d/locentity/LocEntity.h"
#include "libs/tidemark/quorl3/client/input/KeyboardInputAdapter.h"
#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/SoftwareSceneDrawer.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/audio/ClientAudio.h"
#include "projects/etclient/buildarea/WorldScene.h"
#include "projects/etclient/vars/ClientInvCache.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/session/LoginBlock.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "projects/etclient/worldmap/ClientWorldMap.h"
#include "projects/etclient/interfaces/ClientInterfaces.h"
#include "projects/etclient/drawing/ClientFonts.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "projects/etclient/clan/ClanRecordService.h"
#include "projects/etclient/debug/DebugConsoleService.h"
#include "projects/etclient/options/DeviceOptionsService.h"
#include "projects/etclient/options/GameOptionsService.h"
#include "projects/etclient/state/ClientVarValues.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/buildarea/ClientMapBuildHost.h"
#include "projects/etclient/highlighting/ClientHighlightHost.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ScriptedEntityService.h"
#include "projects/etclient/script/ScriptedSceneService.h"

#include <chrono>
#include <thread>

namespace zun {

Client* Client::m_pMyThis = nullptr;

namespace {

int64_t MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Client::ClockFunction g_clock = &MonotonicMs;

// Half away from zero, saturating at the int range.
int32_t RoundCanvasPixels(double value)
{
    const double rounded = value < 0.0 ? value - 0.5 : value + 0.5;
    if (!(rounded > -2147483648.0)) {
        return INT32_MIN;
    }
    return rounded >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(rounded);
}

} // namespace

Client::Client(ClientApp* pApplication, ClientServices services)
    : m_pApplication(pApplication), m_services(std::move(services))
{
    // The idle timer runs from the client's start: a clock reading of 0
    // would make a session entered without input idle at once, and the
    // idle logout then turns a lost connection into a logout.
    m_input.SetLastInputTimeMs(NowMs());
    if (m_services.m_pAudio == nullptr) {
        // Plays through the application's render core (the published one);
        // without one, music runs unheard.
        m_services.m_pAudio = vmk::make_unique<ClientAudio>(tidemark::ETRenderCore::GetInstance());
    }
    if (m_services.m_pInterfaces == nullptr) {
        m_services.m_pInterfaces = vmk::make_unique<ClientInterfaces>(*this);
    }
    m_pScripts = vmk::make_unique<ClientScripts>(*this);
    SetClientScripts(&m_pScripts->GetCache());
    // The entity and scene triggers run on the script machine.
    if (m_services.m_pEntities == nullptr) {
        m_services.m_pEntities = vmk::make_unique<ScriptedEntityService>(m_pScripts->GetRunner(), *this);
    }
    // The World reads the map build's corner heights (4 x 105 x 105).
    m_pWorld = vmk::make_unique<tidemark::World>(LEVEL_COUNT, BUILD_AREA_SIZE, BUILD_AREA_SIZE,
                                                 tidemark::World::MIN_DRAW_DISTANCE,
                                                 tidemark::GetSceneScratch().m_tileHeights.data(), nullptr);
    m_pMapBuildHost = vmk::make_unique<ClientMapBuildHost>(*this);
    m_pHighlightHost = vmk::make_unique<ClientHighlightHost>(*this);
    m_pHighlights = vmk::make_unique<HighlightManager>(*m_pHighlightHost);
    if (m_services.m_pScene == nullptr) {
        auto pScene = vmk::make_unique<WorldScene>(*m_pWorld, m_pScripts->GetRunner());
        pScene->SetLocChangeTargets(m_pMapBuildHost.get(), &m_minimap.GetIcons());
        // A location the server animates plays its sequence from the start.
        pScene->SetLocEntityFactory([](int32_t locId, int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                       int32_t z, int32_t seqId) -> vmk::shared_ptr<tidemark::ModelSource> {
            return tidemark::LocEntity::Create(locId, shape, rotation, level, x, z, seqId, false);
        });
        m_services.m_pScene = std::move(pScene);
    }
    if (m_services.m_pTitleScreen == nullptr) {
        m_services.m_pTitleScreen = vmk::make_unique<TitleScreen>();
    }
    if (m_services.m_pFonts == nullptr) {
        m_services.m_pFonts = vmk::make_unique<ClientFonts>();
    }
    if (m_services.m_pConsole == nullptr) {
        m_services.m_pConsole = vmk::make_unique<DebugConsoleService>(*this);
    }
    if (m_services.m_pDeviceOptions == nullptr) {
        m_services.m_pDeviceOptions = vmk::make_unique<DeviceOptionsService>(*this);
    }
    if (m_services.m_pGameOptions == nullptr) {
        // The mobile client's haptics are there to be switched on.
        m_services.m_pGameOptions = vmk::make_unique<GameOptionsService>(m_config.IsMobileMode());
    }
    m_services.FillNull();
    m_config.SetLanguage(Language::ENGLISH);
    m_config.SetModeGame(ModeGame::TIDEMARK);
    m_session.SetLoginManager(vmk::make_unique<tidemark::AccountLogin>());
    m_pMachineInfo = vmk::make_unique<tidemark::MachineInfo>();
    m_drawing.SetEntityOverlays(vmk::make_unique<EntityOverlays>());
    m_pPlayerPositions = vmk::make_unique<ReceivePlayerPositions>();
    m_services.m_pEntities->SetClanChannels(m_clans.GetChannels());
    m_services.m_pEntities->SetCollisionMaps(m_buildArea.GetCollisionMaps());
    ZUN_ASSERT_MSG(m_pMyThis == nullptr, "m_pMyThis == nullptr");
    m_pMyThis = this;
    // Animated locations run on the client's ticks.
    tidemark::LocEntity::SetTickSource(&m_tickCount);
    // Entity tints run on the client's cycles.
    ClientEntity::SetCycleSource(&m_cycle);
}

vmk::unique_ptr<GameClientInterface> Client::Create(ClientApp& application)
{
    auto pClient = vmk::make_unique<Client>(&application);
    pClient->SetLogicLoop(&LogicThreadLoop::Get());
    return pClient;
}

Client::~Client()
{
    // The highlights save while the account's folder is still known.
    m_pHighlights = nullptr;
    tidemark::LocEntity::SetTickSource(nullptr);
    ClientEntity::SetCycleSource(nullptr);
    // Shutdown normally ran; what it left (a client never started) goes in
    // the order the threads need: the provider reads from the loader.
    ReleaseLoadedContent();
    m_pResourceProvider = nullptr;
    if (m_pArchiveLoader != nullptr) {
        m_pArchiveLoader->Stop();
        m_pArchiveLoader = nullptr;
    }
    m_session.SetConnection(nullptr);
    m_pPointer = nullptr;
    m_pKeyboard = nullptr;
    if (m_pMyThis == this) {
        m_pMyThis = nullptr;
    }
}

void Client::SetClock(ClockFunction clock)
{
    g_clock = clock != nullptr ? clock : ClockFunction(&MonotonicMs);
}

int64_t Client::NowMs()
{
    return g_clock();
}

void Client::MakeCurrent()
{
    m_pMyThis = this;
    m_config.SetLowMemory(false);
}

void Client::Init(InputBase& input)
{
    SetLegacyFolders(PRODUCT_TAG, tidemark::BuildEnvironment::GetName(m_config.GetContentMode()), 0);
    // This thread (the logic thread) owns the sound library's players and
    // its music manager.
    tidemark::sound::g_idMainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_services.m_pConsole->LoadHistory(m_dataFolder, COMMAND_HISTORY_FILE);
    // New option stores and preferences replace those the launch
    // parameters made.
    m_services.m_pDeviceOptions->Recreate();
    m_services.m_pPreferences->Recreate();

    m_state = CLIENT_STATE_CONFIG;

    m_pKeyboard = vmk::make_unique<tidemark::KeyboardInputAdapter>(input);
    m_pPointer = vmk::make_unique<tidemark::PointerInputAdapter>(input, *m_pKeyboard);
    m_pKeyboard->SetListener(&m_inputListener);
    m_pPointer->SetListener(&m_inputListener);
    m_touchInput.OnClientInit();
    // The console sees every event before the game does.
    m_inputListener.SetHandler(m_services.m_pConsole->GetInputHandler(), 0);

    const int32_t gameAreaWidth = m_services.m_pDeviceOptions->GetValue("WindowWidth", DEFAULT_WINDOW_WIDTH);
    const int32_t gameAreaHeight = m_services.m_pDeviceOptions->GetValue("WindowHeight", DEFAULT_WINDOW_HEIGHT);
    SetDesignSize(gameAreaWidth, gameAreaHeight);
    SetMinimumCanvasSize(MIN_CANVAS_WIDTH, MIN_CANVAS_HEIGHT);
    m_sWidMin = MIN_CANVAS_WIDTH;
    m_sHeiMin = MIN_CANVAS_HEIGHT;

    if (m_pToolkit == nullptr) {
        m_pToolkit = vmk::make_unique<tidemark::KVRPixToolkit>(GameClientInterface::m_canvasWidth,
                                                               GameClientInterface::m_canvasHeight,
                                                               MIN_CANVAS_WIDTH, MIN_CANVAS_HEIGHT);
    }
    SetCanvasTargets(m_pApplication, m_pToolkit.get());
    OnCanvasResize();

    // This thread's checks (the outgoing message pools) start here.
    tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    m_services.m_pDeviceOptions->HookClient(*this);
    m_services.m_pGameOptions->Recreate();
    m_services.m_pGameOptions->HookClient(*this);
}

void Client::SetLegacyFolders(std::string_view productTag, std::string_view contentModeName, int32_t index)
{
    FilePath uidPath;
    if (m_dataFolder.empty()) {
        tidemark::PlatformServices& services = *tidemark::GetPlatformServices();
        SystemPaths::Init();
        m_dataFolder = SystemPaths::GetUserFolder().Join(productTag);
        m_cacheFolder = services.GetCacheFolderPath(productTag, contentModeName, index);
        uidPath = services.GetUidFilePath(index);
    } else {
        // A data folder given beforehand (tests) holds the cache folder and
        // the uid file.
        m_cacheFolder = m_dataFolder;
        uidPath = m_dataFolder.Join("random.dat");
    }
    // Opened without emptying it: the identity block of earlier runs stays.
    tidemark::OpenUidFile(uidPath);
}

void Client::SetWindowSavedPosition(const vmk::vector<uint8_t>& block)
{
    m_services.m_pDeviceOptions->OfferBlock("WindowSavedPosition", block);
}

ClientScriptCache& Client::GetClientScripts() const
{
    ZUN_ASSERT_MSG(m_pClientScripts != nullptr, "m_pClientScripts != nullptr");
    return *m_pClientScripts;
}

void Client::SetMinimenuFontTable(vmk::shared_ptr<MinimenuFontTable> pTable)
{
    m_pMinimenuFontTable = std::move(pTable);
}

void Client::OnCanvasResize()
{
    tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance();
    if (!m_drawing.IsCanvasResizable() && pCore != nullptr) {
        // A fixed canvas is the minimum canvas in the view's pixels; the
        // view's content scale (pixels per point) is the inverse of the
        // start-up scale the render core publishes.
        const float startScale = pCore->GetPublishedScale();
        const double contentScale = startScale > 0.0f ? 1.0 / static_cast<double>(startScale) : 1.0;
        pCore->RequestCanvasSize(RoundCanvasPixels(m_sWidMin * contentScale),
                                 RoundCanvasPixels(m_sHeiMin * contentScale));
    }
    GameShell::OnCanvasResize();
    GameClientInterface::m_canvasWidth = GameShell::GetCanvasWidth();
    GameClientInterface::m_canvasHeight = GameShell::GetCanvasHeight();
}

void Client::Quit()
{
    // Whatever the time since the last save.
    if (GetClientVars() != nullptr && GetClientVars()->IsDirty()) {
        GetClientVars()->Save();
    }
    if (GetServerConnection() != nullptr) {
        GetServerConnection()->Disconnect();
    }
    m_services.m_pAudio->StopPlayers();
    if (m_pArchiveLoader != nullptr) {
        m_pArchiveLoader->Stop();
    }
    UnloadTitleAssets();
    m_showLoadingOverlay.store(false, std::memory_order_release);
}

void Client::UnloadTitleAssets()
{
    TitleScreenService& title = *m_services.m_pTitleScreen;
    if (!title.AreAssetsLoaded()) {
        return;
    }
    const bool reloadPending = title.IsReloadPending();
    title.ReleaseAssets();
    if (!reloadPending) {
        m_services.m_pAudio->FadeOut(2);
    }
}

void Client::OnDrawDistanceChanged(int32_t tiles)
{
    if (m_pWorld != nullptr) {
        tidemark::World::SetDrawDistance(tiles);
    }
}

void Client::OnWindowTopmostChanged()
{
    if (tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance()) {
        pCore->RequestTopmost(static_cast<uint8_t>(m_services.m_pDeviceOptions->GetValue("WindowTopmost", 0)));
    }
}

void Client::BindSoftwareRasteriser()
{
    if (m_pToolkit == nullptr) {
        return;
    }
    const tidemark::Pix2D& surface = m_pToolkit->GetPix2D();
    if (m_pSoftwareSceneDrawer != nullptr) {
        m_pSoftwareRasteriser->SetTarget(surface.GetSharedPixels(), surface.GetWidth(), surface.GetHeight());
        return;
    }
    m_pSoftwareSceneDrawer = nullptr;
    m_pSoftwareRasteriser = vmk::make_unique<tidemark::SoftwareRasteriser3D>();
    m_pSoftwareRasteriser->SetTarget(surface.GetSharedPixels(), surface.GetWidth(), surface.GetHeight());
    m_pSoftwareSceneDrawer = vmk::make_unique<tidemark::SoftwareSceneDrawer>(*m_pSoftwareRasteriser);
}

void Client::SetSharedRecords(const vmk::shared_ptr<ClanSettings>& pSettings)
{
    for (int32_t slot = 0; slot < CLAN_SLOT_COUNT; ++slot) {
        m_clans.GetSettings()[size_t(slot)] = pSettings;
    }
}

void Client::SetSharedRecords2(const vmk::shared_ptr<ClanChannel>& pChannel)
{
    for (int32_t slot = 0; slot < CLAN_SLOT_COUNT; ++slot) {
        m_clans.GetChannels()[size_t(slot)] = pChannel;
    }
}

void Client::SetStockMarketList(vmk::unique_ptr<StockMarketOfferList> pList)
{
    m_pStockMarketList = std::move(pList);
}

void Client::Shutdown()
{
    m_session.SetConnection(nullptr);
    // The session's records, then the parts of the client, each before
    // what it uses.
    m_variables.SetClientVars(nullptr);
    SetFriendsChat(nullptr);
    SetSharedRecords(nullptr);
    SetSharedRecords2(nullptr);
    SetStockMarketList(nullptr);
    m_huffman = game::Huffman();
    m_session.SetLoginState(nullptr);
    SetMinimenuFontTable(nullptr);
    m_services.m_pFonts = nullptr;
    m_services.m_pTitleScreen = nullptr;
    m_pSoftwareSceneDrawer = nullptr;
    m_pSoftwareRasteriser = nullptr;
    // The account login's credential is wiped with it; a shut-down client
    // keeps an empty one without a wrapper.
    m_session.SetLoginManager(vmk::make_unique<tidemark::AccountLogin>());
    m_services.m_pAudio = nullptr;
    m_services.m_pPreferences = nullptr;
    m_services.m_pConsole = nullptr;
    m_chat.RebuildSocialLists();
    m_entities.ReleasePlayers();
    m_services.m_pScene = nullptr;
    m_services.m_pDeviceOptions = nullptr;
    m_services.m_pGameOptions = nullptr;
    m_services.m_pInterfaces = nullptr;
    m_services.m_pWorldMap = nullptr;
    // The region's map files, fetched by the map build, are the archives'
    // buffers too.
    m_buildArea.GetRegionSquares().clear();
    // What was loaded reads from the archives, the archives and the
    // provider from the loader: they go first.
    ReleaseLoadedContent();
    m_services.m_pRecordTypes = nullptr;
    m_pResourceProvider = nullptr;
    if (m_pArchiveLoader != nullptr) {
        m_pArchiveLoader->Stop();
        m_pArchiveLoader = nullptr;
    }
    m_pToolkit = nullptr;
    SetCanvasTargets(nullptr, nullptr);
    m_pPointer = nullptr;
    m_pKeyboard = nullptr;
    m_services.m_pStages = nullptr;
    // A shut-down client still answers every call with the null services.
    m_services.FillNull();
    if (m_pMyThis == this) {
        m_pMyThis = nullptr;
    }
}

void Client::StampInputTime()
{
    m_input.SetLastInputTimeMs(NowMs());
}

int32_t Client::GetIdleTimeRemaining() const
{
    if (m_input.GetLastInputTimeMs() < 0) {
        return IDLE_TIMEOUT_MS;
    }
    const int64_t remaining = m_input.GetLastInputTimeMs() + IDLE_TIMEOUT_MS - NowMs();
    if (remaining <= 0) {
        return 0;
    }
    return remaining > IDLE_TIMEOUT_MS ? IDLE_TIMEOUT_MS : static_cast<int32_t>(remaining);
}

ClientServices ClientServices::MakeNull()
{
    ClientServices services;
    services.FillNull();
    return services;
}

void ClientServices::FillNull()
{
    if (m_pTitleScreen == nullptr) {
        m_pTitleScreen = vmk::make_unique<TitleScreenService>();
    }
    if (m_pAudio == nullptr) {
        m_pAudio = vmk::make_unique<AudioService>();
    }
    if (m_pConsole == nullptr) {
        m_pConsole = vmk::make_unique<ConsoleService>();
    }
    if (m_pDeviceOptions == nullptr) {
        m_pDeviceOptions = vmk::make_unique<OptionStoreService>();
    }
    if (m_pGameOptions == nullptr) {
        m_pGameOptions = vmk::make_unique<OptionStoreService>();
    }
    if (m_pPreferences == nullptr) {
        m_pPreferences = vmk::make_unique<PreferencesFileService>();
    }
    if (m_pFonts == nullptr) {
        m_pFonts = vmk::make_unique<FontService>();
    }
    if (m_pInterfaces == nullptr) {
        m_pInterfaces = vmk::make_unique<InterfaceService>();
    }
    if (m_pWorldMap == nullptr) {
        m_pWorldMap = vmk::make_unique<ClientWorldMap>();
    }
    if (m_pEntities == nullptr) {
        m_pEntities = vmk::make_unique<EntityService>();
    }
    if (m_pRecordTypes == nullptr) {
        m_pRecordTypes = vmk::make_unique<RecordTypesService>();
    }
    if (m_pInventoryCache == nullptr) {
        m_pInventoryCache = vmk::make_unique<ClientInvCache>();
    }
    if (m_pVariables == nullptr) {
        m_pVariables = vmk::make_unique<VariableService>();
    }
    if (m_pStages == nullptr) {
        m_pStages = vmk::make_unique<ClientStages>();
    }
    if (m_pSession == nullptr) {
        m_pSession = vmk::make_unique<SessionService>();
    }
    if (m_pScene == nullptr) {
        m_pScene = vmk::make_unique<SceneService>();
    }
    if (m_pClans == nullptr) {
        m_pClans = vmk::make_unique<ClanRecordService>();
    }
    if (m_pGameTick == nullptr) {
        m_pGameTick = vmk::make_unique<GameTickService>();
    }
}

void ClientStages::UpdateLoading(Client& client)
{
    client.UpdateLoading();
}

void ClientStages::BuildMap(Client& client)
{
    client.BuildMap();
}

void ClientStages::UpdateLogin(Client& client)
{
    client.UpdateLogin();
}

void Client::ReloadHighlights()
{
    m_pHighlights->LoadAll();
}

} // namespace zun
