#pragma once
// The title screen: the title picture with its login box, the modes that
// lead the player from the welcome screen to a running login, the footer,
// the title assets and the login replies' messages.
//
// Its state is one set of process-wide fields (the title screen exists once
// per process), touched on the logic thread only. The typed texts, the
// message lines and the login box's anchors are the client's login globals
// (ClientGlobals.h) under the title screen's names: the input listener types
// into the same texts.
//
// The keyboard is the main thread's: the title screen reaches it only
// through posted tasks, and never hands it the password (the password field
// starts empty and nothing of it is ever posted).

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/TitleScreenService.h"
#include "projects/etclient/titlescreen/TitleScreenMode.h"
#include "projects/etclient/titlescreen/WorldEntry.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace tidemark {
class IndexedSprite;
class PixFont;
class Sprite32;
class Xr4;
} // namespace tidemark

class WorldListFetch;
class TitleFlames;
class AccountRecovery;

class TitleScreen final : public TitleScreenService {
public:
    TitleScreen() = default;
    // The client that owned the screen is gone: its pictures go with it (the
    // typed state stays, as the process's).
    ~TitleScreen() override;
    TitleScreen(const TitleScreen&) = delete;
    TitleScreen& operator=(const TitleScreen&) = delete;

    // ---- The client's seam ----
    void Update(Client& client, tidemark::Pix2D& surface) override;
    void Draw(Client& client, tidemark::Pix2D& surface) override;
    bool AreAssetsLoaded() const override { return m_assetsLoaded; }
    void ReleaseAssets() override;
    static void ReleaseTitleAssets();
    int32_t CountReadyAssets(Client& client) override;
    // The loading stage's and the returns' load: credentials cleared, the
    // start mode.
    void LoadAssets(Client& client) override;
    void SetPage(int32_t page) override;
    void SetWorldSwitchFlags() override;
    void SetLoginMessages(std::string_view first, std::string_view second, std::string_view third) override;
    void ShowLoginReply(Client& client, int32_t code) override;
    void ResetLoginScreen(bool clearCredentials) override;
    void SetSubState(int32_t subState) override;
    bool UpdateWorldList(Client& client) override;
    void SelectStartWorld(Client& client, int32_t defaultWorldId, int32_t lastWorldId) override;
    void OnWorldApplied(Client& client, int32_t flags, bool flagsChanged) override;
    // The scripts' walk and sort of the list, over the statics below.
    bool FirstWorld(WorldView& world) override;
    bool NextWorld(WorldView& world) override;
    bool GetWorldAt(int32_t index, WorldView& world) override;
    bool FindWorld(int32_t id, WorldView& world) override;
    void SortWorldListBy(int32_t key1, bool descending1, int32_t key2, bool descending2) override;

    // ---- Flames in interfaces ----
    // The content type of an interface component that shows the title
    // flames.
    static constexpr int32_t FLAMES_CONTENT_TYPE = 1402;
    // Such a component: the flames advance by the client cycles since their
    // last draw and draw at x (nothing before the title's assets made
    // them).
    static void DrawComponentFlames(int32_t cycle, int32_t x, tidemark::Pix2D& surface);

    // ---- Music controls ----
    // A footer tap on the mute button or the volume slider (title
    // coordinates); true when it hit the mute button.
    static bool HandleVolumeTap(Client& client, int32_t x, int32_t y);

    // ---- Date of birth ----
    // The entered date as days since 1 January 1970, or one of these.
    static constexpr int64_t DATE_EMPTY = INT64_MIN;
    static constexpr int64_t DATE_INVALID = INT64_MIN + 1;
    static int64_t ParseDateOfBirth();
    // What the login block carries: days since 27 February 2002, or
    // UNDER_THIRTEEN for a birth after today's date 13 years ago.
    static constexpr int32_t UNDER_THIRTEEN = 8388607;
    static int32_t DayNumberOfBirth(int64_t birthDay, int32_t todayYear, int32_t todayMonth, int32_t todayDay);
    // Checks the digits and stores the day for the next login; false (with
    // the login box's message) when they are not a date.
    static bool SubmitDateOfBirth(Client& client);
    static bool SubmitDateOfBirthOn(Client& client, int32_t todayYear, int32_t todayMonth, int32_t todayDay);

    // ---- World list ----
    // One step of the list's download (the client's UpdateWorldList): true
    // on the call that installed a new, sorted list.
    static bool FetchWorldList(Client& client);
    // Replaces the list with these entries, sorted by the current order.
    static void InstallWorldList(vmk::vector<vmk::unique_ptr<WorldEntry>> entries);
    // The world-select order: four column keys (0 world, 1 players, 2
    // position in the reply, 3 members) with a direction each (1 ascending,
    // 0 descending). Sorts entries lo..hi.
    static constexpr int32_t WORLD_SORT_KEYS = 4;
    static void SortWorldList(int32_t lo, int32_t hi, const int32_t (&keys)[WORLD_SORT_KEYS],
                              const int32_t (&directions)[WORLD_SORT_KEYS]);
    // The scripts' sort: by key1 and, among equals, by key2 (-1: none).
    static void SortWorlds(int32_t key1, bool descending1, int32_t key2, bool descending2);
    static void SortWorldRange(int32_t lo, int32_t hi, int32_t key1, bool descending1, int32_t key2,
                               bool descending2);
    static int32_t CompareWorlds(const WorldEntry& a, const WorldEntry& b, int32_t key, bool reverse);
    static const WorldEntry* FirstWorld();
    static const WorldEntry* NextWorld();
    static int32_t GetWorldCount() { return m_worldCount; }
    static const WorldEntry* GetWorld(int32_t index);
    // Loads the logo of a world's flags (game-mode logos by bits 29, 30).
    static void SetLogo(Client& client, int32_t flags);

    // ---- World select ----
    struct WorldGrid {
        int32_t m_columns = 0;
        int32_t m_rows = 0;
        int32_t m_hGap = 0;
        int32_t m_vGap = 0;
        int32_t m_left = 0;
        int32_t m_right = 0;
        int32_t m_top = 0;
        int32_t m_maxScroll = 0;
    };
    static constexpr int32_t WORLD_CELL_WIDTH = 88;
    static constexpr int32_t WORLD_CELL_HEIGHT = 19;
    static constexpr int32_t WORLD_HEADER_HEIGHT = 23;
    static constexpr int32_t WORLD_FULL_PLAYERS = 1981;
    // The grid for `count` worlds (0: no columns, no rows, no scrolling).
    static WorldGrid FitWorldGrid(int32_t count);
    // Opens the screen (scroll and grid reset).
    static void OpenWorldSelect();
    static void UpdateWorldSelect(Client& client);
    // Loads the world select's sprites that are missing (first draw).
    static void LoadWorldSelectSprites(Client& client);
    static int32_t GetWorldAtPointer(int32_t px, int32_t py);
    // The world-select cell background of an entry (two per world type).
    static int32_t WorldBackgroundIndex(const WorldEntry& entry);

    // ---- Assets ----
    // Loads the title's pictures (once; again after a release or a
    // background run) and puts the screen into a known state. A mode other
    // than WELCOME is set instead of the reset; AUTHENTICATOR also opens the
    // PIN keyboard, loaded or not. True when the assets were (re)loaded.
    static bool LoadTitleAssets(Client& client, bool clearCredentials, TitleScreenMode mode);
    static constexpr int32_t ASSET_COUNT = TITLE_ASSET_COUNT;
    // How many of the counted title files are ready; asks for the others.
    static int32_t TitleAssetsReadyCount(tidemark::Xr4& data, tidemark::Xr4& sprites);
    // The group and file exist by name and the file is ready.
    static bool IsArchiveFileReady(tidemark::Xr4& archive, std::string_view groupName, std::string_view fileName);
    // Largest encoded title picture taken: a larger file is refused before
    // decoding.
    static constexpr size_t MAX_TITLE_PNG_BYTES = 8u << 20;

    // ---- Drawing ----
    static constexpr int32_t TITLE_WIDTH = 765;
    // The title area's x: centred on the canvas, never left of the safe
    // area (`safeLeft` in canvas pixels).
    static int32_t ComputeOriginX(int32_t canvasWidth, int32_t safeLeft);
    // What a frame depends on beside the title's own fields.
    struct FrameContext {
        int32_t m_clientState = 10;
        int32_t m_tick = 0;
        int64_t m_nowMs = 0;
        int32_t m_canvasWidth = 765;
        int32_t m_canvasHeight = 503;
        int32_t m_safeLeft = 0;
        int32_t m_safeHeight = 503;
        int32_t m_loadingPercent = 0;
        int32_t m_worldId = 1;
        bool m_english = true;
        bool m_rememberUserName = false;
        bool m_hideUserName = false;
        bool m_muted = false;
        int32_t m_titleVolume = 100;
        bool m_dateEntry = false;
        float m_uiScale = 1.0f;
        int32_t m_defaultWorldId = -1;
        const tidemark::PixFont* m_pTitleFont = nullptr;
        const tidemark::PixFont* m_pSmallFont = nullptr;
    };
    static FrameContext MakeFrameContext(Client& client);
    // One frame; a login under way in CREDENTIAL_LOGIN is started by the
    // caller (Draw) afterwards.
    static void DrawFrame(const FrameContext& frame, tidemark::Pix2D& surface);
    // The world select's whole frame; records the hovered world.
    static void DrawWorldSelect(const FrameContext& frame, tidemark::Pix2D& surface);

    // ---- Messages and resets ----
    static void SetMessages(std::string_view first, std::string_view second, std::string_view third);
    static void ResetScreen(bool clearCredentials);
    static void ShowReply(Client& client, int32_t code);

    // ---- Text entry ----
    static bool IsValidTextChar(int32_t code);
    static vmk::string MaskText(std::string_view text);
    static vmk::string GetUsernameDisplayText();
    static void ShowLoginBox(Client& client, bool clearPassword);
    static void LoadCachedUsername(Client& client);
    static void SetWaitingMessage(std::string_view text, int64_t nowMs);
    // Opens the keyboard for the login box's field (0 username, 1
    // password).
    static void StartKeyboard(int32_t field);
    static void FocusField(int32_t field);
    // Keyboard types of the text-entry kinds (kind 0: the username's; the
    // password's is PASSWORD_INPUT_TYPE).
    static int32_t InputTypeOfKind(int32_t kind);
    static constexpr int32_t PASSWORD_INPUT_TYPE = 2;
    // Wipes the typed password wherever the title keeps it.
    static void WipePassword();

    // The keyboard requests: the start of text input of a type, or the text
    // of the field. Tests replace the poster; by default they go to the
    // application's main thread.
    using KeyboardPoster = void (*)(bool start, int32_t inputType, std::string_view text);
    static void SetKeyboardPoster(KeyboardPoster poster);

    // ---- Routes and login start ----
    static bool ShowWorldWarning(Client& client, PendingAction action);
    static void RunPendingAction(Client& client);
    static void StartTokenLogin(Client& client, uint8_t value, bool authenticatorFlag);
    static void StartCredentialLogin(Client& client, bool flag);
    static void StartGameCenterSignIn(Client& client);
    static void StartGoogleSignIn(Client& client);
    static void StartWebSignIn(Client& client);
    // Provider STEAM, STEAM_CONNECT, the token cleared and the wrapper's
    // Steam start with the account choice.
    static void StartSteamSignIn(Client& client, int32_t accountChoice);
    // A provider's token arrived: login method 7 with the wrapper's token.
    static void StartProviderTokenLogin(Client& client, LoginProvider provider);
    // The waits of the provider routes and the Steam screens (one tick).
    static void UpdateGameCenterWait(Client& client);
    static void UpdateGoogleWait(Client& client);
    static void UpdateWebLoginWait(Client& client);
    static void UpdateSteamConnect(Client& client);
    static void UpdateSteamWindowWait(Client& client);
    static void UpdateSteamWelcome(Client& client);
    static void UpdateSteamLinkWarning(Client& client);
    // Background mode on WELCOME: starts the last provider's route again.
    static void ResumeProviderRoute(Client& client);
    // A world switch's login needs the password again: the title with the
    // login box.
    static void AskPasswordAgain(Client& client);
    // The music volume from MuteTitleScreen and TitleVolume.
    static void ApplyTitleVolume(Client& client);
    static constexpr int32_t TITLE_VOLUME_DEFAULT = 100;
    // The client back in the title state, this screen's mode and lines
    // kept.
    static void ReturnToTitle(Client& client);
    // The web sign-in gives up after this long without an answer.
    static constexpr int64_t WEB_LOGIN_TIMEOUT_MS = 300001;
    // Whether the application has its window (the Steam overlay may take
    // it); tests replace it.
    using WindowCheck = bool (*)();
    static void SetWindowCheck(WindowCheck check);
    static void OpenAccountCreation(Client& client);

    // ---- Forgotten password ----
    // The recovery screen, its prompt and the keyboard for its field.
    static void ShowForgottenPassword();
    // Sends the typed name to the web service's recovery (a job on the
    // thread pool); an empty name shows the prompt again.
    static void SubmitForgottenPassword(Client& client);
    // The screen's tick: the running request's answer, then the input.
    static void UpdateForgottenPassword(Client& client);
    static bool IsRecoveryRunning();
    // Takes the running request's answer when it has come.
    static void PollRecovery();
    static void AbandonRecovery();
    // The web service's base address for the recovery (empty: the
    // client's "services" address); tests point it at this machine.
    static void SetRecoveryServiceUrl(std::string_view url);
    // 10 when a signed-in account has a remembered name, else 0.
    static int32_t RestoreRememberedName(Client& client);
    static int32_t AuthenticatorTypeByHash(Client& client);
    // The shared start: client state 20 (50 from 45).
    static void BeginLogin(Client& client);

    // ---- Update ----
    static void UpdateTitle(Client& client);
    // Takes the listener's record into m_input.
    static void LatchInput(Client& client);
    // Tells the input listener which field typing goes to (the mode, the
    // focused field, the date digit); takes back the digit it moved.
    static void PublishLoginBox();

    // ---- The state ----
    static TitleScreenMode m_mode;
    static bool m_backgroundMode;
    static TitleInput m_input;
    static inline vmk::string* const m_messages[3] = {&g_loginMessageLine1, &g_loginMessageLine2,
                                                      &g_loginMessageLine3};
    static inline vmk::string& m_username = g_loginUsername;
    static inline vmk::string& m_password = g_loginPassword;
    static inline vmk::string& m_pinText = g_loginPin;
    static int32_t m_pinValue;
    static bool m_trustDevice;
    static int32_t m_focusField;
    static inline vmk::string& m_worldWarningTitle = g_worldWarningTitle;
    static inline int32_t& m_boxY = g_titleBoxTop;
    static inline float& m_boxYExact = g_titleBoxTopFloat;
    static int32_t m_boxTargetY;
    static int32_t m_originX;
    static inline int32_t& m_boxX = g_titleBoxLeft;
    static int32_t m_centreX;
    static LoginProvider m_loginProvider;
    static PendingAction m_pendingAction;
    static bool m_worldWarningAccepted;
    static bool m_worldSelectOpen;
    // The world switch was tapped: the list's download is polled until it
    // arrives, then the world select opens.
    static bool m_worldListWanted;
    static bool m_defaultWorldHover;
    static bool m_defaultWorldChecked;
    static bool m_rememberHover;
    static bool m_hideHover;
    static bool m_cantLoginLinkShown;
    static int32_t m_cantLoginTarget;
    static int32_t m_disabledReason;
    static inline vmk::string (&m_dobDigits)[8] = g_dateOfBirthDigits;
    static int32_t m_dobCursor;
    static bool m_dobEntered;
    static int64_t m_webLoginStart;
    static int64_t m_appliedPauseStart;
    static int32_t m_steamAccountChoice;
    static vmk::string m_rememberedName;
    static bool m_usernameFromCache;
    static bool m_touchLayout;
    static int64_t m_revealStart;
    static int64_t m_revealEnd;

    // Laid out by the drawing.
    static ScreenRect m_termsLinkRect;
    static ScreenRect m_privacyLinkRect;
    static ScreenRect m_licenceLinkRect;
    static ScreenRect m_cantLoginLinkRect;
    static ScreenRect m_stillTroubleLinkRect;
    static ScreenRect m_choiceRects[2];
    static int32_t m_boxWidth;
    static int32_t m_boxHeight;

    // The assets.
    static bool m_assetsLoaded;
    static vmk::shared_ptr<tidemark::Sprite32> m_titleImage;
    static vmk::shared_ptr<tidemark::Sprite32> m_titleImageMirror;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_logo;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_titleBox;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_titleButton;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_titleButtonLarge;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_playNowText;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_titleButtonWide;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_worldButton;
    static vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_loginIcons;
    static vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_titleMute;
    static vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_volumeSlider;
    static vmk::vector<ScreenRect> m_volumeSliderRects;
    // ",0" (clear), ",4" (hovered), ",2" (ticked), ",6" (ticked, hovered).
    static vmk::shared_ptr<tidemark::IndexedSprite> m_radioButtons[4];

    // The flames at the title's sides; made by every full asset load, kept
    // when the assets go.
    static vmk::unique_ptr<TitleFlames> m_pFlames;

    // The world list and its order.
    static vmk::vector<vmk::unique_ptr<WorldEntry>> m_worldList;
    static int32_t m_worldCount;
    static int32_t m_worldSortKeys[WORLD_SORT_KEYS];
    static int32_t m_worldSortDirections[WORLD_SORT_KEYS];
    static int32_t m_worldIterPos;
    static vmk::unique_ptr<WorldListFetch> m_pWorldListFetch;
    // The forgotten-password request.
    static vmk::unique_ptr<AccountRecovery> m_pRecovery;
    // The world select's grid, laid out by the last draw.
    static WorldGrid m_worldGrid;
    static int32_t m_worldGridScroll;
    static bool m_worldGridValid;
    static int32_t m_hoveredWorld;
    static int32_t m_worldSelectCanvasHeight;
    static int32_t m_worldSelectCanvasWidth;
    static vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> m_worldBacks;
    static vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_worldFlags;
    static vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_worldArrows;
    static vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> m_worldStars;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_leftArrow;
    static vmk::shared_ptr<tidemark::IndexedSprite> m_rightArrow;

    // Back to the start-up values (tests; the process's first state).
    static void ResetState();
};

} // namespace zun
