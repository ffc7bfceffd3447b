// Client states 2 and 5: the loading stage. Each call does the work of the
// current loading step and moves to the next one when that is complete; a
// step whose archives are not ready only updates the progress text and is
// tried again on the next tick. The stage publishes its text and percentage
// (g_loadingText, g_loadingPercent) for the loading bar and the title screen.
//
// What the stage loads for subsystems outside the client core (fonts and
// minimenu, title screen, audio, interfaces, world map, chat codec, record
// types) it hands over through the client's services.
//
// Everything it reads is content from outside: a graphics-defaults file
// that is cut short keeps what was read, and a chat-text table that cannot
// be read leaves the codec as it was; neither stops the client.

#include "libs/constants/ModeGame.h"
#include "libs/math/Random.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/IDKType.h"
#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientStringType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/state/ClientVarValues.h"

#include <cstdio>

namespace zun {

namespace {

// Loading steps, in the order they run.
enum LoadingStep : int32_t {
    STEP_ENGINE = 0,
    STEP_VISIBILITY = 20,
    STEP_OPEN_ARCHIVES = 30,
    STEP_INDEXES = 40,
    STEP_SOUND = 45,
    STEP_FONTS = 50,
    STEP_TITLE_SCREEN = 60,
    STEP_CONFIG = 70,
    STEP_SPRITES = 80,
    STEP_TEXTURES = 90,
    STEP_TEXTURE_SET = 100,
    STEP_WORDPACK = 120,
    STEP_INTERFACES = 130,
    STEP_WORLD_MAP = 140,
    STEP_WORLD_LIST = 150,
    STEP_DONE = 160,
};

// The archives step 30 opens, in order, with their flags: drop a packed
// group once unpacked, drop a file's bytes once read.
struct ArchiveOpen {
    int32_t m_id;
    bool m_discardPacked;
    bool m_discardUnpacked;
};
constexpr ArchiveOpen ARCHIVES[] = {
    {0, false, true},  {1, false, true},  {2, true, false},  {3, false, true},  {4, false, true},
    {5, true, true},   {6, true, true},   {7, false, true},  {8, false, true},  {9, false, true},
    {10, false, true}, {11, false, true}, {12, false, true}, {13, true, false}, {14, false, true},
    {15, false, true}, {17, true, true},  {18, false, true}, {19, false, true}, {20, false, true},
};

constexpr int32_t FRAMES_ARCHIVE = 0;
constexpr int32_t BASES_ARCHIVE = 1;
constexpr int32_t CONFIG_ARCHIVE = 2;
constexpr int32_t INTERFACE_ARCHIVE = 3;
constexpr int32_t MODEL_ARCHIVE = 7;
constexpr int32_t SPRITE_ARCHIVE = 8;
constexpr int32_t TEXTURE_ARCHIVE = 9;
constexpr int32_t DATA_ARCHIVE = 10;
constexpr int32_t SCRIPT_ARCHIVE = 12;
constexpr int32_t FONT_METRICS_ARCHIVE = 13;
constexpr int32_t DEFAULTS_ARCHIVE = 17;
constexpr int32_t WORLD_MAP_ARCHIVE = 19;

constexpr int32_t FONT_COUNT = 6;
constexpr int32_t TEXTURES_KEPT_EXPANDED = 20;
constexpr int32_t TEXTURE_SIZE = 128;
constexpr int32_t LOW_MEMORY_TEXTURE_SIZE = 64;
// The "Brightness" device option when the store has none (exponent 0.9).
constexpr int32_t DEFAULT_BRIGHTNESS_OPTION = 20;
// Mobile mode counts the option this much higher.
constexpr int32_t MOBILE_BRIGHTNESS_RAISE = 10;

// The "TitleVolume" device option (0 to 100) when the store has none.
constexpr int32_t DEFAULT_TITLE_VOLUME = 100;

constexpr char HUFFMAN_GROUP[] = "huffman";
constexpr char WORLD_MAP_GROUP[] = "details";

// Graphics-defaults sprite items with a role of their own. The third is
// the map-scene set (the minimap's and the world map's small pictures),
// shifted in colour at random once loaded.
constexpr int32_t ITEM_DRAWING_CONVERTED = 1;
constexpr int32_t ITEM_MAP_SCENES = 2;
constexpr int32_t ITEM_FONT_ICONS = 10;

bool IsSingleSpriteItem(int32_t index)
{
    return index == ITEM_DRAWING_CONVERTED;
}

// The top 15 bits of the next value of the process-wide generator.
int32_t NextRandom15()
{
    Random::Next();
    return static_cast<int32_t>(Random::GetState() >> 15);
}

} // namespace

void Client::SetLoadingStep(std::string_view text, int32_t percent)
{
    g_loadingText = text;
    g_loadingPercent = percent;
}

void Client::SetLoadingProgressStep(std::string_view entry, int32_t value, int32_t percent)
{
    char number[16];
    snprintf(number, sizeof(number), "%d", static_cast<int>(value));
    g_loadingText = entry;
    g_loadingText += number;
    g_loadingText += "%";
    g_loadingPercent = percent;
}

tidemark::Xr4* Client::GetArchive(int32_t archiveId) const
{
    if (archiveId < 0 || archiveId >= ARCHIVE_SLOT_COUNT) {
        return nullptr;
    }
    return m_pArchives[archiveId].get();
}

vmk::shared_ptr<tidemark::Xr4> Client::ShareArchive(int32_t archiveId) const
{
    if (archiveId < 0 || archiveId >= ARCHIVE_SLOT_COUNT) {
        return nullptr;
    }
    return m_pArchives[archiveId];
}

const Client::SpriteItem& Client::GetDefaultsSprite(int32_t index) const
{
    ZUN_ASSERT(index >= 0 && index < GRAPHICS_DEFAULTS_SPRITE_COUNT);
    return m_defaultsSprites[index];
}

void Client::SetDefaultsSprite(int32_t index, SpriteItem item)
{
    if (index >= 0 && index < GRAPHICS_DEFAULTS_SPRITE_COUNT) {
        m_defaultsSprites[index] = std::move(item);
    }
}

void Client::ReleaseLoadedContent()
{
    if (m_services.m_pRecordTypes != nullptr) {
        m_services.m_pRecordTypes->DropProviders(*this);
    }
    m_pVarTypeLists = nullptr;
    m_pTextureSet = nullptr;
    for (SpriteItem& item : m_defaultsSprites) {
        item.clear();
    }
    if (m_pScripts != nullptr) {
        m_pScripts->SetArchive(nullptr);
    }
    for (vmk::shared_ptr<tidemark::Xr4>& pArchive : m_pArchives) {
        pArchive = nullptr;
    }
}

void Client::UpdateLoading()
{
    switch (m_loading.GetStep()) {
    case STEP_ENGINE:
        // The scene and the minimap arrive with the map build; the tables
        // the drawing and the models' shared lighting need are made here.
        SetLoadingStep(tidemark::LoadingStartingGameEngine, 5);
        tidemark::Trig::InitTables();
        tidemark::ModelUnlit::ResetMergeStamps();
        m_drawing.GetSkyboxFade().SetToolkit(m_pToolkit.get());
        m_drawing.GetFogFade().SetToolkit(m_pToolkit.get());
        // The sky box is on from here: the world view fades it to the
        // colour of the tile under the local player, and the title states
        // keep it clear.
        m_drawing.GetSkyboxFade().SetEnabled(true);
        m_loading.SetStep(STEP_VISIBILITY);
        break;
    case STEP_VISIBILITY:
        SetLoadingStep(tidemark::LoadingPreparedVisibilityMap, 10);
        m_loading.SetStep(STEP_OPEN_ARCHIVES);
        break;
    case STEP_OPEN_ARCHIVES:
        if (!OpenArchives()) {
            tidemark::ConfigDocumentLogWarning("The content archives could not be opened; the client stops here.");
            m_state = CLIENT_STATE_ERROR;
            return;
        }
        SetLoadingStep(tidemark::LoadingConnectingToUpdateServer, 20);
        m_loading.SetStep(STEP_INDEXES);
        break;
    case STEP_INDEXES: {
        const int32_t sum = SumIndexPercents();
        if (sum >= 100) {
            LoadGraphicsDefaults();
            SetLoadingStep(tidemark::LoadingLoadedUpdateList, 30);
            m_loading.SetStep(STEP_SOUND);
        } else if (sum > 0) {
            SetLoadingProgressStep(tidemark::LoadingCheckingForUpdates, sum, 30);
        }
        break;
    }
    case STEP_SOUND:
        m_services.m_pAudio->SetUp(*this);
        SetLoadingStep(tidemark::LoadingPreparedSoundEngine, 35);
        m_loading.SetStep(STEP_FONTS);
        m_services.m_pFonts->CreateFontTable(*this);
        break;
    case STEP_FONTS: {
        const int32_t loaded = m_services.m_pFonts->LoadFonts(*this, g_minimenuFontIds);
        if (loaded < FONT_COUNT) {
            SetLoadingProgressStep(tidemark::LoadingFonts, loaded * 100 / FONT_COUNT, 40);
        } else {
            SetLoadingStep(tidemark::LoadingLoadedFonts, 40);
            m_loading.SetStep(STEP_TITLE_SCREEN);
        }
        break;
    }
    case STEP_TITLE_SCREEN: {
        TitleScreenService& title = *m_services.m_pTitleScreen;
        const int32_t ready = title.CountReadyAssets(*this);
        if (ready < TitleScreenService::TITLE_ASSET_COUNT) {
            SetLoadingProgressStep(tidemark::LoadingTitleScreen, ready * 100 / TitleScreenService::TITLE_ASSET_COUNT,
                                   50);
            break;
        }
        SetLoadingStep(tidemark::LoadingLoadedTitleScreen, 50);
        if (m_state != CLIENT_STATE_TITLE_LOADING) {
            LoadTitleAssets();
            EnterTitleState(CLIENT_STATE_TITLE_LOADING);
        }
        m_loading.SetStep(STEP_CONFIG);
        break;
    }
    case STEP_CONFIG: {
        tidemark::Xr4& config = *m_pArchives[CONFIG_ARCHIVE];
        if (config.RequestAllGroups() != DataStatus::READY) {
            SetLoadingProgressStep(tidemark::LoadingConfig, config.GetArchivePercent(), 60);
            break;
        }
        LoadConfigTypes();
        SetLoadingStep(tidemark::LoadingLoadedConfig, 60);
        m_loading.SetStep(STEP_SPRITES);
        break;
    }
    case STEP_SPRITES:
        if (LoadDefaultsSprites()) {
            SetLoadingStep(tidemark::LoadingLoadedSprites, 70);
            m_loading.SetStep(STEP_TEXTURES);
        }
        break;
    case STEP_TEXTURES: {
        tidemark::Xr4& textures = *m_pArchives[TEXTURE_ARCHIVE];
        if (textures.RequestAllGroups() != DataStatus::READY) {
            SetLoadingProgressStep(tidemark::LoadingTextures, 0, 90);
            break;
        }
        // The same exponent as the option's listener gives, so the picture
        // does not change when the player sets the value it already has.
        const double brightness = GetBrightnessExponent();
        m_pTextureSet = vmk::make_unique<tidemark::TextureSet>(
            textures, *m_pArchives[SPRITE_ARCHIVE], TEXTURES_KEPT_EXPANDED,
            m_config.IsLowMemory() ? LOW_MEMORY_TEXTURE_SIZE : TEXTURE_SIZE, brightness);
        tidemark::ColourPalette::SetBrightness(brightness);
        m_loading.SetStep(STEP_TEXTURE_SET);
        break;
    }
    case STEP_TEXTURE_SET: {
        const int32_t progress = m_pTextureSet->GetLoadingProgress();
        if (progress <= 99) {
            SetLoadingProgressStep(tidemark::LoadingTextures, progress, 90);
        } else {
            SetLoadingStep(tidemark::LoadingLoadedTextures, 90);
            m_loading.SetStep(STEP_WORDPACK);
        }
        break;
    }
    case STEP_WORDPACK: {
        tidemark::Xr4& data = *m_pArchives[DATA_ARCHIVE];
        const int32_t group = data.GetGroupId(HUFFMAN_GROUP);
        vmk::shared_ptr<CheckedPacket> pTable;
        const DataStatus* pStatus = group >= 0 ? data.GetFile(pTable, group, 0) : DataStatus::NOTLOADED;
        if (pStatus == DataStatus::NOTLOADED) {
            SetLoadingProgressStep(tidemark::LoadingWordpack, 0, 94);
            break;
        }
        if (pStatus == DataStatus::READY && pTable != nullptr) {
            m_huffman = game::Huffman(*pTable);
        } else {
            tidemark::ConfigDocumentLogWarning("The chat-text table cannot be read; chat text stays undecoded.");
        }
        SetLoadingStep(tidemark::LoadingLoadedWordpack, 94);
        m_loading.SetStep(STEP_INTERFACES);
        break;
    }
    case STEP_INTERFACES: {
        tidemark::Xr4& interfaces = *m_pArchives[INTERFACE_ARCHIVE];
        tidemark::Xr4& scripts = *m_pArchives[SCRIPT_ARCHIVE];
        tidemark::Xr4& metrics = *m_pArchives[FONT_METRICS_ARCHIVE];
        if (interfaces.RequestAllGroups() != DataStatus::READY) {
            SetLoadingProgressStep(tidemark::LoadingInterfaces, interfaces.GetArchivePercent() * 4 / 5, 96);
        } else if (scripts.RequestAllGroups() != DataStatus::READY) {
            SetLoadingProgressStep(tidemark::LoadingInterfaces, 80 + scripts.GetArchivePercent() / 6, 96);
        } else if (metrics.RequestAllGroups() != DataStatus::READY) {
            SetLoadingProgressStep(tidemark::LoadingInterfaces, 96 + metrics.GetArchivePercent() / 50, 96);
        } else {
            SetLoadingStep(tidemark::LoadingLoadedInterfaces, 98);
            m_loading.SetStep(STEP_WORLD_MAP);
        }
        break;
    }
    case STEP_WORLD_MAP: {
        g_loadingPercent = 100;
        tidemark::Xr4& worldMap = *m_pArchives[WORLD_MAP_ARCHIVE];
        const int32_t group = worldMap.GetGroupId(WORLD_MAP_GROUP);
        if (group >= 0 && worldMap.RequestGroup(group) == DataStatus::READY) {
            if (!m_services.m_pWorldMap->Exists()) {
                m_services.m_pWorldMap->Create(*this);
            }
            SetLoadingStep(tidemark::LoadingLoadedWorldMap, 100);
            m_loading.SetStep(STEP_WORLD_LIST);
        } else {
            SetLoadingProgressStep(tidemark::LoadingWorldMap, group >= 0 ? worldMap.GetGroupPercent(group) / 10 : 0,
                                   100);
        }
        break;
    }
    case STEP_WORLD_LIST: {
        OptionStoreService& options = *m_services.m_pDeviceOptions;
        const int32_t lastWorldId = options.GetValue("LastWorldId", 0);
        if (m_config.GetEnvironment() == ENVIRONMENT_LIVE && lastWorldId != 0) {
            TitleScreenService& title = *m_services.m_pTitleScreen;
            if (!title.UpdateWorldList(*this)) {
                break;
            }
            title.SelectStartWorld(*this, options.GetValue("DefaultWorldId", 0), lastWorldId);
        }
        m_loading.SetStep(STEP_DONE);
        [[fallthrough]];
    }
    case STEP_DONE:
        if (m_state == CLIENT_STATE_TITLE) {
            break;
        }
        if (!m_services.m_pTitleScreen->AreAssetsLoaded()) {
            LoadTitleAssets();
        }
        // Entering the title rebuilds the console's commands (Tick).
        EnterTitleState(CLIENT_STATE_TITLE);
        break;
    default:
        break;
    }
}

void Client::LoadTitleAssets()
{
    m_services.m_pTitleScreen->LoadAssets(*this);
    OptionStoreService& options = *m_services.m_pDeviceOptions;
    const int32_t volume =
        options.GetValue("MuteTitleScreen", 0) != 0 ? 0 : options.GetValue("TitleVolume", DEFAULT_TITLE_VOLUME);
    m_services.m_pAudio->PlayTitleSong(*this, volume);
}

void Client::UpdateTitleMusicVolume()
{
    if (!m_services.m_pTitleScreen->AreAssetsLoaded()) {
        return;
    }
    OptionStoreService& options = *m_services.m_pDeviceOptions;
    const int32_t volume =
        options.GetValue("MuteTitleScreen", 0) != 0 ? 0 : options.GetValue("TitleVolume", DEFAULT_TITLE_VOLUME);
    m_services.m_pAudio->SetMusicVolume(volume);
}

double Client::GetBrightnessExponent() const
{
    int32_t option = m_services.m_pDeviceOptions->GetValue("Brightness", DEFAULT_BRIGHTNESS_OPTION);
    if (m_config.IsMobileMode()) {
        // A phone's screen shows the same picture a step brighter.
        option += MOBILE_BRIGHTNESS_RAISE;
    }
    return 0.5 + (100 - option) * 0.005;
}

void Client::OnBrightnessChanged()
{
    const double brightness = GetBrightnessExponent();
    if (m_pToolkit != nullptr) {
        m_pToolkit->SetBrightness(brightness);
    }
    tidemark::ColourPalette::SetBrightness(brightness);
    if (m_pTextureSet != nullptr) {
        m_pTextureSet->SetBrightness(brightness);
    }
    tidemark::ObjType::ClearPictureCache();
}

void Client::EnterTitleState(int32_t state)
{
    if (m_state == CLIENT_STATE_LOADING) {
        m_showLoadingOverlay.store(false, std::memory_order_release);
    }
    m_state = state;
}

bool Client::OpenArchives()
{
    ZUN_ASSERT_MSG(m_pArchiveLoader != nullptr, "m_data != nullptr");
    bool opened = true;
    for (const ArchiveOpen& open : ARCHIVES) {
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pSlot =
            m_pArchiveLoader->OpenArchive(open.m_id, open.m_discardPacked, open.m_discardUnpacked, true, &error);
        if (pSlot == nullptr || *pSlot == nullptr) {
            // The cache could not hold the archive's index file (disk).
            tidemark::ConfigDocumentLogWarning("Content archive %d could not be opened (error %d).",
                                               static_cast<int>(open.m_id), static_cast<int>(error));
            opened = false;
            continue;
        }
        m_pArchives[open.m_id] = *pSlot;
        if (open.m_id == SCRIPT_ARCHIVE) {
            m_pScripts->SetArchive(m_pArchives[SCRIPT_ARCHIVE].get());
        }
    }
    return opened;
}

int32_t Client::SumIndexPercents()
{
    const auto percent = [this](int32_t id) { return m_pArchives[id]->GetIndexPercent(); };
    int32_t sum = percent(0) / 25 + percent(1) / 25 + percent(2) / 50 + percent(3) / 50 + percent(4) * 6 / 100 +
                  percent(5) / 25 + percent(6) / 50 + percent(7) * 56 / 100;
    for (int32_t id = 8; id <= 15; ++id) {
        sum += percent(id) / 50;
    }
    sum += percent(19) / 100 + percent(18) / 100 + percent(20) / 100;
    tidemark::Xr4& defaults = *m_pArchives[DEFAULTS_ARCHIVE];
    if (defaults.HasIndex() && defaults.RequestAllGroups() == DataStatus::READY) {
        sum += 1;
    }
    return sum;
}

void Client::LoadGraphicsDefaults()
{
    vmk::shared_ptr<CheckedPacket> pFile;
    tidemark::Xr4& archive = *m_pArchives[DEFAULTS_ARCHIVE];
    if (archive.GetFileById(pFile, GraphicsDefaultsFileId) != DataStatus::READY || pFile == nullptr) {
        tidemark::ConfigDocumentLogWarning("The graphics defaults are missing; the built-in ones are used.");
        return;
    }
    if (!DecodeGraphicsDefaults(*pFile, m_graphicsDefaults)) {
        tidemark::ConfigDocumentLogWarning("The graphics defaults are cut short.");
    }
}

bool Client::DecodeGraphicsDefaults(CheckedPacket& packet, GraphicsDefaults& defaults)
{
    // Values are kept as they are read: a file cut short keeps what came
    // before the cut.
    while (true) {
        const uint8_t code = packet.GetUInt8();
        if (packet.HasFailed()) {
            return false;
        }
        if (code == 0) {
            return true;
        }
        if (code == 1) {
            const int32_t value = packet.GetUInt24();
            if (packet.HasFailed()) {
                return false;
            }
            defaults.m_value = value;
        } else if (code == 2) {
            for (int32_t& id : defaults.m_spriteIds) {
                const int32_t value = packet.GetBigSmart();
                if (packet.HasFailed()) {
                    return false;
                }
                id = value;
            }
        } else {
            tidemark::ConfigDocumentLogWarning("Unknown graphics defaults code: %i", static_cast<int>(code));
        }
    }
}

void RecordTypesService::SetProviders(Client& client)
{
    // Step 70 runs once the configuration archive is complete, so the index
    // the player variables count from is in.
    const vmk::shared_ptr<tidemark::Xr4> pConfig = client.ShareArchive(CONFIG_ARCHIVE);
    if (pConfig == nullptr) {
        return;
    }
    tidemark::FloorOverlayType::LoadAll(pConfig);
    tidemark::FloorUnderlayType::LoadAll(pConfig);
    tidemark::ParamSetType::SetProvider(pConfig);
    tidemark::SeqType::SetProvider(pConfig, client.ShareArchive(FRAMES_ARCHIVE), client.ShareArchive(BASES_ARCHIVE));
    // Object pictures draw their counts in "p11_full".
    tidemark::ObjType::SetProvider(pConfig, client.ShareArchive(MODEL_ARCHIVE), client.GetConfig().IsMembers(),
                                   client.GetDrawing().GetFont(0));
    tidemark::VarBitType::SetProvider(pConfig);
    tidemark::VarPlayerType::SetProvider(pConfig);
    tidemark::InvType::SetProvider(pConfig);
    tidemark::EnumType::SetProvider(pConfig);
    tidemark::VarClientType::SetProvider(pConfig);
    tidemark::VarClientStringType::SetProvider(pConfig);
    tidemark::ParamType::SetProvider(pConfig);
    // The marks over entities draw with sprites and fonts of their own.
    const vmk::shared_ptr<tidemark::Xr4> pSprites = client.ShareArchive(SPRITE_ARCHIVE);
    tidemark::HeadbarType::SetProvider(pConfig, pSprites);
    tidemark::HitmarkType::SetProvider(pConfig, pSprites, client.ShareArchive(FONT_METRICS_ARCHIVE));
    tidemark::SetVarpValues(&client.GetVarpValues());
    const vmk::shared_ptr<tidemark::Xr4> pModels = client.ShareArchive(MODEL_ARCHIVE);
    tidemark::LocType::SetProvider(pConfig, pModels, client.IsLowMemory());
    tidemark::NpcType::SetProvider(pConfig, pModels);
    tidemark::IDKType::SetProvider(pConfig, pModels);
    tidemark::EffectAnimType::SetProvider(pConfig, pModels);
    m_providersSet = true;
}

void RecordTypesService::DropProviders(Client& client)
{
    (void)client;
    if (!m_providersSet) {
        return;
    }
    tidemark::FloorOverlayType::DropProvider();
    tidemark::FloorUnderlayType::DropProvider();
    tidemark::MapElementType::DropProviders();
    tidemark::ParamSetType::SetProvider(nullptr);
    tidemark::SeqType::SetProvider(nullptr, nullptr, nullptr);
    tidemark::ObjType::SetProvider(nullptr, nullptr, false, nullptr);
    tidemark::VarBitType::SetProvider(nullptr);
    tidemark::VarPlayerType::SetProvider(nullptr);
    tidemark::InvType::SetProvider(nullptr);
    tidemark::EnumType::SetProvider(nullptr);
    tidemark::VarClientType::SetProvider(nullptr);
    tidemark::VarClientStringType::SetProvider(nullptr);
    tidemark::ParamType::SetProvider(nullptr);
    tidemark::HeadbarType::SetProvider(nullptr, nullptr);
    tidemark::HitmarkType::SetProvider(nullptr, nullptr, nullptr);
    tidemark::SetVarpValues(nullptr);
    tidemark::LocType::SetProvider(nullptr, nullptr, false);
    tidemark::NpcType::SetProvider(nullptr, nullptr);
    tidemark::IDKType::SetProvider(nullptr, nullptr);
    tidemark::EffectAnimType::SetProvider(nullptr, nullptr);
    m_providersSet = false;
}

void RecordTypesService::SetVarTypeUsers(Client& client)
{
    const vmk::shared_ptr<tidemark::Xr4> pConfig = client.ShareArchive(CONFIG_ARCHIVE);
    if (pConfig == nullptr) {
        return;
    }
    tidemark::MapElementType::LoadAll(pConfig, client.ShareArchive(SPRITE_ARCHIVE));
}

void Client::LoadConfigTypes()
{
    m_services.m_pRecordTypes->SetProviders(*this);
    m_services.m_pInterfaces->SetArchives(*this);
    if (m_pVarTypeLists == nullptr) {
        m_pVarTypeLists = vmk::make_unique<ClientVarTypeLists>();
    }
    BuildClientVarTypeLists(*m_pVarTypeLists, m_config.GetModeGame(), m_config.GetLanguage(), m_pResourceProvider.get(),
                            m_pArchives[CONFIG_ARCHIVE].get());
    if (const tidemark::Xr4* pConfig = m_pArchives[CONFIG_ARCHIVE].get()) {
        // The new store reads the file: the old one goes first.
        m_variables.SetClientVars(nullptr);
        const ModeGame* pModeGame = m_config.GetModeGame();
        m_variables.SetClientVars(
            vmk::make_unique<ClientVarValues>(ClientVarValues::Layout::FromConfig(*pConfig), m_dataFolder,
                                              pModeGame != nullptr ? pModeGame->key : ModeGame::TIDEMARK->key));
    }
    m_services.m_pRecordTypes->SetVarTypeUsers(*this);
}

bool Client::LoadDefaultsSprites()
{
    tidemark::Xr4& sprites = *m_pArchives[SPRITE_ARCHIVE];
    int32_t loaded = 0;
    for (int32_t index = 0; index < GRAPHICS_DEFAULTS_SPRITE_COUNT; ++index) {
        SpriteItem& item = m_defaultsSprites[index];
        const int32_t id = m_graphicsDefaults.m_spriteIds[index];
        if (item.empty() && id >= 0) {
            if (IsSingleSpriteItem(index)) {
                vmk::shared_ptr<tidemark::Sprite32> pSprite = tidemark::Sprite32::Load(sprites, id, 0);
                if (pSprite != nullptr) {
                    item.push_back(std::move(pSprite));
                }
            } else {
                item = tidemark::Sprite32::LoadSet(sprites, id, 0);
            }
        }
        // An id the defaults do not give has nothing to wait for.
        if (!item.empty() || id < 0) {
            ++loaded;
        }
    }
    if (loaded < GRAPHICS_DEFAULTS_SPRITE_COUNT) {
        // Twelve, as the text has always shown: it never reads 100 before
        // the step ends.
        SetLoadingProgressStep(tidemark::LoadingSprites, loaded * 100 / 12, 70);
        return false;
    }
    tidemark::PixFont::SetIconSprites(m_defaultsSprites[ITEM_FONT_ICONS]);
    // Sprites load already expanded for drawing: the second item needs no
    // conversion here.
    const int32_t t1 = NextRandom15();
    const int32_t t2 = NextRandom15();
    const int32_t t3 = NextRandom15();
    const int32_t t4 = NextRandom15();
    const int32_t k = ((t4 * 41) >> 15) - 30;
    for (const vmk::shared_ptr<tidemark::Sprite32>& pSprite : m_defaultsSprites[ITEM_MAP_SCENES]) {
        pSprite->ColourShift(k + ((t1 * 21) >> 15), k + ((t2 * 21) >> 15), k + ((t3 * 21) >> 15));
    }
    m_minimap.SetMapSceneSprites(m_defaultsSprites[ITEM_MAP_SCENES]);
    m_services.m_pFonts->CreateMinimenu(*this);
    return true;
}

} // namespace zun
