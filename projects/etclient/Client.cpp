#include "projects/etclient/Client.h"

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "projects/etclient/UidFile.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/framework/clientapp/ClientApp.h"
#include "libs/framework/clientapp/LogicThreadLoop.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/client/input/KeyboardInputAdapter.h"
#include "libs/tidemark/quorl3/client/input/PointerInputAdapter.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "libs/vmk/Assert.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "projects/etclient/AccountLogin.h"
#include "projects/etclient/ClientAudio.h"
#include "projects/etclient/ClientInvCache.h"
#include "projects/etclient/LoginBlock.h"
#include "projects/etclient/Player.h"
#include "projects/etclient/ReceivePlayerPositions.h"
#include "projects/etclient/ClientVarTypeList.h"
#include "projects/etclient/ServerConnection.h"
#include "projects/etclient/TidemarkXr4ResourceProvider.h"
#include "projects/etclient/state/ClientVarValues.h"
#include "projects/etclient/state/EntityOverlays.h"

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

// The game-area size when the device options have none.
constexpr int32_t DEFAULT_WINDOW_WIDTH = 800;
constexpr int32_t DEFAULT_WINDOW_HEIGHT = 600;

} // namespace

Client::Client(ClientApp* pApplication, ClientServices services)
    : m_pApplication(pApplication), m_services(std::move(services))
{
    if (m_services.m_pAudio == nullptr) {
        // Plays through the application's render core (the published one);
        // without one, music runs unheard.
        m_services.m_pAudio = vmk::make_unique<ClientAudio>(tidemark::ETRenderCore::GetInstance());
    }
    m_services.FillNull();
    m_pLanguage = Language::ENGLISH;
    m_pModeGame = ModeGame::TIDEMARK;
    m_pLoginManager = vmk::make_unique<tidemark::AccountLogin>();
    m_pMachineInfo = vmk::make_unique<tidemark::MachineInfo>();
    m_pEntityOverlays = vmk::make_unique<EntityOverlays>();
    m_pPlayerPositions = vmk::make_unique<ReceivePlayerPositions>();
    ZUN_ASSERT_MSG(m_pMyThis == nullptr, "m_pMyThis == nullptr");
    m_pMyThis = this;
}

vmk::unique_ptr<GameClientInterface> Client::Create(ClientApp& application)
{
    auto pClient = vmk::make_unique<Client>(&application);
    pClient->SetLogicLoop(&LogicThreadLoop::Get());
    return pClient;
}

Client::~Client()
{
    // Shutdown normally ran; what it left (a client never started) goes in
    // the order the threads need: the provider reads from the loader.
    ReleaseLoadedContent();
    m_pResourceProvider = nullptr;
    if (m_pArchiveLoader != nullptr) {
        m_pArchiveLoader->Stop();
        m_pArchiveLoader = nullptr;
    }
    m_pServerConnection = nullptr;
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
    m_lowMemory = false;
}

void Client::Init(InputBase& input)
{
    FilePath uidPath;
    if (m_dataFolder.empty()) {
        SystemPaths::Init();
        m_dataFolder = SystemPaths::GetUserFolder().Join(PRODUCT_TAG);
        uidPath = tidemark::GetPlatformServices()->GetUidFilePath(0);
    } else {
        // A data folder given beforehand (tests) keeps the uid file in it.
        uidPath = m_dataFolder.Join("random.dat");
    }
    // This thread (the logic thread) owns the sound library's players and
    // its music manager.
    tidemark::sound::g_idMainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_services.m_pConsole->LoadHistory(m_dataFolder, COMMAND_HISTORY_FILE);
    // Opened without emptying it: the identity block of earlier runs stays.
    tidemark::OpenUidFile(uidPath);

    m_state = CLIENT_STATE_CONFIG;

    m_pKeyboard = vmk::make_unique<tidemark::KeyboardInputAdapter>(input);
    m_pPointer = vmk::make_unique<tidemark::PointerInputAdapter>(input, *m_pKeyboard);
    m_pKeyboard->SetListener(&m_inputListener);
    m_pPointer->SetListener(&m_inputListener);
    m_touchInput.OnClientInit();

    const int32_t gameAreaWidth = m_services.m_pDeviceOptions->GetValue("WindowWidth", DEFAULT_WINDOW_WIDTH);
    const int32_t gameAreaHeight = m_services.m_pDeviceOptions->GetValue("WindowHeight", DEFAULT_WINDOW_HEIGHT);
    SetDesignSize(gameAreaWidth, gameAreaHeight);
    SetMinimumCanvasSize(MIN_CANVAS_WIDTH, MIN_CANVAS_HEIGHT);
    m_minCanvasWidth = MIN_CANVAS_WIDTH;
    m_minCanvasHeight = MIN_CANVAS_HEIGHT;

    if (m_pToolkit == nullptr) {
        m_pToolkit = vmk::make_unique<tidemark::KVRPixToolkit>(GameClientInterface::m_canvasWidth,
                                                               GameClientInterface::m_canvasHeight,
                                                               MIN_CANVAS_WIDTH, MIN_CANVAS_HEIGHT);
    }
    SetCanvasTargets(m_pApplication, m_pToolkit.get());
    OnCanvasResize();
}

void Client::OnCanvasResize()
{
    GameShell::OnCanvasResize();
    GameClientInterface::m_canvasWidth = GameShell::GetCanvasWidth();
    GameClientInterface::m_canvasHeight = GameShell::GetCanvasHeight();
}

void Client::Quit()
{
    // Whatever the time since the last save.
    if (m_pClientVars != nullptr && m_pClientVars->IsDirty()) {
        m_pClientVars->Save();
    }
    if (m_pServerConnection != nullptr) {
        m_pServerConnection->Disconnect();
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

void Client::Shutdown()
{
    m_pServerConnection = nullptr;
    m_services.m_pTitleScreen = nullptr;
    m_services.m_pAudio = nullptr;
    m_services.m_pPreferences = nullptr;
    m_services.m_pConsole = nullptr;
    m_services.m_pDeviceOptions = nullptr;
    m_services.m_pGameOptions = nullptr;
    m_services.m_pFonts = nullptr;
    m_services.m_pInterfaces = nullptr;
    m_services.m_pWorldMap = nullptr;
    if (m_services.m_pRecordTypes != nullptr) {
        m_services.m_pRecordTypes->DropProviders(*this);
    }
    m_services.m_pRecordTypes = nullptr;
    // What was loaded reads from the archives, the archives and the
    // provider from the loader: they go first.
    ReleaseLoadedContent();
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
    m_lastInputTimeMs = NowMs();
}

int32_t Client::GetIdleTimeRemaining() const
{
    if (m_lastInputTimeMs < 0) {
        return IDLE_TIMEOUT_MS;
    }
    const int64_t remaining = m_lastInputTimeMs + IDLE_TIMEOUT_MS - NowMs();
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
        m_pWorldMap = vmk::make_unique<WorldMapService>();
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
        m_pClans = vmk::make_unique<ClanService>();
    }
}

void ClientStages::UpdateLoading(Client& client)
{
    client.UpdateLoading();
}

void ClientStages::UpdateLogin(Client& client)
{
    client.UpdateLogin();
}

} // namespace zun
