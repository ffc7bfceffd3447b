// The title screen's pictures: how many are ready, loading them with the
// screen's entry state, and releasing them.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/titlescreen/TitleFlames.h"
#include "projects/etclient/titlescreen/WorldListFetch.h"

#include <algorithm>
#include <span>

namespace zun {

vmk::unique_ptr<TitleFlames> TitleScreen::m_pFlames;

namespace {

constinit WarningChannel g_titleAssetWarnings{"title assets"};

constexpr int32_t TITLE_DATA_ARCHIVE = 10;
constexpr int32_t TITLE_SPRITE_ARCHIVE = 8;
constexpr std::string_view TITLE_PICTURE = "titlewide.png";

struct NamedFile {
    std::string_view m_group;
    std::string_view m_file;
};

// The sprite files counted as the title's (the picture is the 16th).
constexpr NamedFile COUNTED_SPRITES[] = {
    {"logo_etsv", ""},
    {"logo_etsv_mode1", ""},
    {"logo_etsv_mode2", ""},
    {"titlebox", ""},
    {"titlebutton", ""},
    {"titlebutton_large", ""},
    {"play_now_text", ""},
    {"titlebutton_wide42", "1"},
    {"runes", ""},
    {"title_mute", ""},
    {"options_radio_buttons", "0"},
    {"options_radio_buttons", "2"},
    {"options_radio_buttons", "4"},
    {"options_radio_buttons", "6"},
    {"login_icons", ""},
};
static_assert(std::size(COUNTED_SPRITES) + 1 == TitleScreen::ASSET_COUNT);

// Asked for with the others, not counted.
constexpr NamedFile EXTRA_SPRITES[] = {
    {"volume_options_bobble_slider", ""}, {"sl_back", ""},  {"sl_flags", ""},
    {"sl_arrows", ""},                    {"sl_stars", ""}, {"sl_button", ""},
};

vmk::shared_ptr<tidemark::IndexedSprite> LoadSprite(tidemark::Xr4* pSprites, std::string_view group,
                                                    std::string_view file)
{
    vmk::shared_ptr<tidemark::IndexedSprite> pSprite;
    if (pSprites != nullptr) {
        pSprite = tidemark::IndexedSprite::LoadByName(*pSprites, file, group);
    }
    if (pSprite == nullptr) {
        g_titleAssetWarnings.Warn("The title sprite \"%.*s%s%.*s\" is missing; it is left out.",
                                  static_cast<int>(group.size()), group.data(), file.empty() ? "" : ",",
                                  static_cast<int>(file.size()), file.data());
    }
    return pSprite;
}

vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> LoadSpriteSet(tidemark::Xr4* pSprites, std::string_view group)
{
    vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> set;
    if (pSprites != nullptr) {
        set = tidemark::IndexedSprite::LoadAllByName(*pSprites, "", group);
    }
    if (set.empty()) {
        g_titleAssetWarnings.Warn("The title sprite set \"%.*s\" is missing or empty; it is left out.",
                                  static_cast<int>(group.size()), group.data());
    }
    return set;
}

// The picture, or nothing (with one warning) when it is missing, too large
// or not a PNG.
vmk::shared_ptr<tidemark::Sprite32> LoadTitlePicture(tidemark::Xr4* pData)
{
    if (pData == nullptr) {
        g_titleAssetWarnings.Warn("No data archive: the title picture is left out.");
        return {};
    }
    const int32_t group = pData->GetGroupId(TITLE_PICTURE);
    const int32_t file = group >= 0 ? pData->GetFileId(group, "") : -1;
    vmk::shared_ptr<CheckedPacket> pBytes;
    if (file < 0 || pData->GetFile(pBytes, group, file) != DataStatus::READY || pBytes == nullptr) {
        g_titleAssetWarnings.Warn("The title picture is missing; it is left out.");
        return {};
    }
    if (pBytes->GetSize() > TitleScreen::MAX_TITLE_PNG_BYTES) {
        g_titleAssetWarnings.Warn("The title picture (%llu bytes) is larger than %zu bytes; it is left out.",
                                  static_cast<unsigned long long>(pBytes->GetSize()),
                                  TitleScreen::MAX_TITLE_PNG_BYTES);
        return {};
    }
    vmk::shared_ptr<tidemark::Sprite32> pPicture =
        tidemark::DecodePngToPixMap(std::span<const uint8_t>(pBytes->GetData(), static_cast<size_t>(pBytes->GetSize())));
    if (pPicture == nullptr || pPicture->GetPixels() == nullptr) {
        g_titleAssetWarnings.Warn("The title picture does not decode; it is left out.");
        return {};
    }
    return pPicture;
}

// The same picture mirrored left to right, its offset mirrored in its full
// frame.
vmk::shared_ptr<tidemark::Sprite32> MirrorOf(const tidemark::Sprite32& picture)
{
    vmk::shared_ptr<tidemark::Sprite32> pMirror = picture.Copy();
    pMirror->FlipHorizontal();
    return pMirror;
}

} // namespace

bool TitleScreen::IsArchiveFileReady(tidemark::Xr4& archive, std::string_view groupName, std::string_view fileName)
{
    const int32_t group = archive.GetGroupId(groupName);
    if (group < 0) {
        return false;
    }
    const int32_t file = archive.GetFileId(group, fileName);
    if (file < 0) {
        return false;
    }
    vmk::shared_ptr<CheckedPacket> pBytes;
    return archive.GetFile(pBytes, group, file) == DataStatus::READY;
}

int32_t TitleScreen::TitleAssetsReadyCount(tidemark::Xr4& data, tidemark::Xr4& sprites)
{
    int32_t ready = IsArchiveFileReady(data, TITLE_PICTURE, "") ? 1 : 0;
    for (const NamedFile& named : COUNTED_SPRITES) {
        if (IsArchiveFileReady(sprites, named.m_group, named.m_file)) {
            ++ready;
        }
    }
    for (const NamedFile& named : EXTRA_SPRITES) {
        IsArchiveFileReady(sprites, named.m_group, named.m_file);
    }
    return ready;
}

int32_t TitleScreen::CountReadyAssets(Client& client)
{
    tidemark::Xr4* pData = client.GetArchive(TITLE_DATA_ARCHIVE);
    tidemark::Xr4* pSprites = client.GetArchive(TITLE_SPRITE_ARCHIVE);
    if (pData == nullptr || pSprites == nullptr) {
        return 0;
    }
    return TitleAssetsReadyCount(*pData, *pSprites);
}

void TitleScreen::LoadAssets(Client& client)
{
    LoadTitleAssets(client, true, TitleScreenMode::WELCOME);
}

bool TitleScreen::LoadTitleAssets(Client& client, bool clearCredentials, TitleScreenMode mode)
{
    if (mode == TitleScreenMode::AUTHENTICATOR) {
        m_mode = TitleScreenMode::AUTHENTICATOR;
        StartKeyboard(-1);
    }
    if (m_assetsLoaded && !m_backgroundMode) {
        return false;
    }
    m_backgroundMode = false;
    client.GetTouchInput().ClearPending();
    client.GetTouchInput().ClearPressRecord();
    client.GetInputListener().SetHandler(&g_clientInputListener, 1);
    if (mode != TitleScreenMode::WELCOME) {
        m_mode = mode;
    } else {
        m_mode = static_cast<TitleScreenMode>(RestoreRememberedName(client));
        SetMessages("", "", "");
        vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
        ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
        tidemark::CloseKeyboardInput(*pServices);
    }
    if (tidemark::KVRPixToolkit* pToolkit = client.GetToolkit()) {
        pToolkit->SetUIScale(m_touchLayout ? 4.0f : 1.0f);
    }

    tidemark::Xr4* pData = client.GetArchive(TITLE_DATA_ARCHIVE);
    tidemark::Xr4* pSprites = client.GetArchive(TITLE_SPRITE_ARCHIVE);
    m_titleImage = LoadTitlePicture(pData);
    m_titleImageMirror = m_titleImage != nullptr ? MirrorOf(*m_titleImage) : nullptr;
    SetLogo(client, client.GetConfig().GetWorldFlags());
    m_titleBox = LoadSprite(pSprites, "titlebox", "");
    m_titleButton = LoadSprite(pSprites, "titlebutton", "");
    m_titleButtonLarge = LoadSprite(pSprites, "titlebutton_large", "");
    m_playNowText = LoadSprite(pSprites, "play_now_text", "");
    m_titleButtonWide = LoadSprite(pSprites, "titlebutton_wide42", "1");
    m_loginIcons = LoadSpriteSet(pSprites, "login_icons");
    m_titleMute = LoadSpriteSet(pSprites, "title_mute");
    m_radioButtons[0] = LoadSprite(pSprites, "options_radio_buttons", "0");
    m_radioButtons[1] = LoadSprite(pSprites, "options_radio_buttons", "4");
    m_radioButtons[2] = LoadSprite(pSprites, "options_radio_buttons", "2");
    m_radioButtons[3] = LoadSprite(pSprites, "options_radio_buttons", "6");
    m_volumeSlider = LoadSpriteSet(pSprites, "volume_options_bobble_slider");
    m_worldButton = LoadSprite(pSprites, "sl_button", "");
    m_pFlames = vmk::make_unique<TitleFlames>();
    m_pFlames->SetRunes(LoadSpriteSet(pSprites, "runes"));
    m_pFlames->Init();
    m_boxWidth = m_radioButtons[0] != nullptr ? m_radioButtons[0]->GetWidth() : 0;
    m_boxHeight = m_radioButtons[0] != nullptr ? m_radioButtons[0]->GetHeight() : 0;
    m_defaultWorldChecked =
        client.GetServices().m_pDeviceOptions->GetValue("DefaultWorldId", -1) == client.GetConfig().GetWorldId();

    if (clearCredentials) {
        m_username.clear();
        WipePassword();
        for (vmk::string& digit : m_dobDigits) {
            digit.clear();
        }
        m_dobCursor = 0;
    }
    m_pinValue = 0;
    m_pinText.clear();
    m_trustDevice = true;
    m_worldSelectOpen = false;
    m_pendingAction = PendingAction::NONE;
    m_boxY = TITLE_BOX_TOP;
    m_boxYExact = static_cast<float>(TITLE_BOX_TOP);
    m_boxTargetY = TITLE_BOX_TOP;
    m_assetsLoaded = true;
    int32_t safeX = 0;
    int32_t safeY = 0;
    int32_t safeWidth = 0;
    int32_t safeHeight = 0;
    client.GetSafeRect(safeX, safeY, safeWidth, safeHeight);
    const tidemark::KVRPixToolkit* pToolkit = client.GetToolkit();
    const float scale = pToolkit != nullptr && pToolkit->GetCanvasScale() > 0.0f ? pToolkit->GetCanvasScale() : 1.0f;
    m_originX = ComputeOriginX(client.GetCanvasWidth(), static_cast<int32_t>(static_cast<float>(safeX) / scale));
    m_boxX = m_originX + TITLE_BOX_LEFT_OFFSET;
    m_centreX = m_originX + 382;
    return true;
}

void TitleScreen::ReleaseAssets()
{
    ReleaseTitleAssets();
}

void TitleScreen::ReleaseTitleAssets()
{
    if (m_pFlames != nullptr) {
        m_pFlames->Rest();
    }
    m_titleImage = nullptr;
    m_titleImageMirror = nullptr;
    m_logo = nullptr;
    m_titleBox = nullptr;
    m_titleButton = nullptr;
    m_titleButtonLarge = nullptr;
    m_playNowText = nullptr;
    m_titleButtonWide = nullptr;
    m_worldButton = nullptr;
    m_loginIcons.clear();
    m_titleMute.clear();
    m_volumeSlider.clear();
    m_volumeSliderRects.clear();
    // The scroll arrows stay.
    m_worldBacks.clear();
    m_worldFlags.clear();
    m_worldArrows.clear();
    m_worldStars.clear();
    for (vmk::shared_ptr<tidemark::IndexedSprite>& pRadio : m_radioButtons) {
        pRadio = nullptr;
    }
    m_assetsLoaded = false;
    m_backgroundMode = false;
    m_worldWarningAccepted = false;
}

int32_t TitleScreen::ComputeOriginX(int32_t canvasWidth, int32_t safeLeft)
{
    const int32_t centred = (canvasWidth - TITLE_WIDTH) / 2;
    return centred > safeLeft ? centred : safeLeft;
}

void TitleScreen::ResetState()
{
    m_mode = TitleScreenMode::WELCOME;
    m_backgroundMode = false;
    m_input = TitleInput{};
    m_username.clear();
    WipePassword();
    m_pinText.clear();
    m_pinValue = 0;
    m_trustDevice = true;
    m_focusField = 0;
    SetMessages("", "", "");
    m_worldWarningTitle.clear();
    m_boxY = TITLE_BOX_TOP;
    m_boxYExact = static_cast<float>(TITLE_BOX_TOP);
    m_boxTargetY = 0;
    m_originX = 0;
    m_boxX = TITLE_BOX_LEFT_OFFSET;
    m_centreX = 382;
    m_loginProvider = LoginProvider::NONE;
    m_pendingAction = PendingAction::NONE;
    m_worldWarningAccepted = false;
    m_worldSelectOpen = false;
    m_defaultWorldHover = false;
    m_defaultWorldChecked = false;
    m_rememberHover = false;
    m_hideHover = false;
    m_cantLoginLinkShown = false;
    m_cantLoginTarget = 1;
    m_disabledReason = 0;
    for (vmk::string& digit : m_dobDigits) {
        digit.clear();
    }
    m_dobCursor = 0;
    m_dobEntered = false;
    m_webLoginStart = 0;
    m_appliedPauseStart = -1;
    m_steamAccountChoice = 1;
    m_rememberedName.clear();
    m_usernameFromCache = false;
    m_revealStart = -1;
    m_revealEnd = -1;
    m_termsLinkRect = {};
    m_privacyLinkRect = {};
    m_licenceLinkRect = {};
    m_cantLoginLinkRect = {};
    m_stillTroubleLinkRect = {};
    m_choiceRects[0] = {};
    m_choiceRects[1] = {};
    ReleaseTitleAssets();
    m_leftArrow = nullptr;
    m_rightArrow = nullptr;
    m_pWorldListFetch = nullptr;
    AbandonRecovery();
    m_worldListWanted = false;
    m_worldList.clear();
    m_worldCount = 0;
    const int32_t keys[WORLD_SORT_KEYS] = {0, 1, 2, 3};
    std::copy(std::begin(keys), std::end(keys), m_worldSortKeys);
    std::fill(std::begin(m_worldSortDirections), std::end(m_worldSortDirections), 1);
    m_worldIterPos = 0;
    m_worldGrid = {};
    m_worldGridScroll = 0;
    m_worldGridValid = false;
    m_hoveredWorld = -1;
}

TitleScreen::~TitleScreen()
{
    // A download still running is cancelled and left to the pool.
    m_pWorldListFetch = nullptr;
    AbandonRecovery();
    ReleaseTitleAssets();
}

} // namespace zun
