#pragma once
// The game client: one object that holds the game's state and logic, from
// the configuration fetched at start-up to the archives, the interfaces and
// the connection to the game server. It is a member of the client
// application object: constructed, handed its launch parameters, shut down
// and destroyed on the main thread. Between Init and Quit it belongs to the
// "Logic thread", which ticks it every 20 ms and has it draw once per pass.
//
// The tick runs the bookkeeping (timers, archive loader, music fade, input
// outside the game, option stores, preferences file) and then one step of
// the client state machine (the CLIENT_STATE_* values). The subsystems that
// are not part of the client core reach it through `ClientServices`, whose
// members default to do-nothing implementations.
//
// One client per process: `m_pMyThis` points to it from construction until
// Shutdown.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/game/kestrel5/compression/huffman/Huffman.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/hal/file/FilePath.h"
#include "libs/tidemark/quorl3/client/input/InputListener.h"
#include "libs/tidemark/quorl3/javapal/GameShell.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/chat/ClientChat.h"
#include "projects/etclient/chat/ClientChatHost.h"
#include "projects/etclient/interfaces/ClientInterfaceHost.h"
#include "projects/etclient/interfaces/InterfaceUpdateTicks.h"
#include "projects/etclient/interfaces/ComponentInputState.h"
#include "projects/etclient/entities/PlayerAppearance.h"
#include "projects/etclient/ClientServices.h"
#include "projects/etclient/ClientSwitches.h"
#include "projects/etclient/input/ClientTouchInputHost.h"
#include "projects/etclient/input/TouchInteraction.h"
#include "projects/etclient/minimenu/ClientMinimenuHost.h"
#include "projects/etclient/minimenu/MinimenuActionState.h"
#include "projects/etclient/drawing/ClientDrawing.h"
#include "projects/etclient/startup/ClientConfiguration.h"
#include "projects/etclient/startup/ClientLoadingState.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/buildarea/ClientBuildArea.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/buildarea/LocSoundEmitter.h"
#include "projects/etclient/camera/ClientCamera.h"
#include "projects/etclient/buildarea/ClientMinimap.h"
#include "projects/etclient/buildarea/MinimapIcons.h"
#include "projects/etclient/input/ClientInputState.h"
#include "projects/etclient/session/LoginLimits.h"
#include "projects/etclient/entities/ClientEntities.h"
#include "projects/etclient/entities/ClientEntitiesHost.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/session/ClientSession.h"
#include "projects/etclient/session/ServerMessage.h"
#include "projects/etclient/drawing/EntityOverlayState.h"
#include "projects/etclient/audio/AmbientSounds.h"
#include "projects/etclient/audio/ClientSound.h"
#include "projects/etclient/clan/ClientClans.h"
#include "projects/etclient/debug/ClientDebugFlags.h"
#include "projects/etclient/stockmarket/ClientStockMarket.h"
#include "projects/etclient/session/StockMarketOffer.h"
#include "projects/etclient/state/ChatHistory.h"
#include "projects/etclient/state/ConnectionTimingReport.h"
#include "projects/etclient/state/LocChangeList.h"
#include "projects/etclient/state/UserIdLinkExpander.h"
#include "projects/etclient/vars/ClientVariables.h"
#include "projects/etclient/vars/ClientVariablesHost.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <string_view>

namespace zun {

namespace game {
struct Coord;
}

class ClientApp;
class ClientScriptCache;
class ClientScripts;
class SystemServices;
class ClientEntity;
class ClientVarValues;
class ClientBuildHost;
class CollisionMap;
class EntityOverlays;
class Language;
class Player;
class HighlightHost;
class HighlightManager;
class Projectile;
class ReceivePlayerPositions;
class SecureRandom;
class SpotAnimEntity;
class ModeGame;
class TidemarkXr4ResourceProvider;
class LogicThreadLoop;
struct ClientVarTypeLists;
class Minimenu;

namespace tidemark {
class KVRPixToolkit;
class LocType;
class SeqType;
class World;
class NameList;
class NpcType;
class PixFont;
class KeyboardInputAdapter;
class PointerInputAdapter;
class ServerConnection;
class Pix2D;
class Rasteriser3D;
class ModelDrawer;
class MousePick;
class SoftwareRasteriser3D;
class SoftwareSceneDrawer;
class Sprite32;
class TextureSet;
class WorldMapManager;
class Xr4;
class Xr4RemoteLoader;
class AccountLogin;
class LoginState;
struct MachineInfo;
struct GraphicMask;
struct HighlightRecord;
} // namespace tidemark

struct WorldEntry;

class Client : public tidemark::GameShell, public GameClientInterface {
public:
    // Client states.
    static constexpr int32_t CLIENT_STATE_CONFIG = 0;
    static constexpr int32_t CLIENT_STATE_LOADING = 2;
    static constexpr int32_t CLIENT_STATE_TITLE_LOADING = 5;
    static constexpr int32_t CLIENT_STATE_TITLE = 10;
    static constexpr int32_t CLIENT_STATE_TITLE_2 = 11;
    static constexpr int32_t CLIENT_STATE_LOGIN = 20;
    static constexpr int32_t CLIENT_STATE_MAP_BUILD = 25;
    static constexpr int32_t CLIENT_STATE_GAME = 30;
    static constexpr int32_t CLIENT_STATE_RECONNECT = 40;
    static constexpr int32_t CLIENT_STATE_WORLD_HOP_WAIT = 45;
    static constexpr int32_t CLIENT_STATE_WORLD_HOP = 50;
    static constexpr int32_t CLIENT_STATE_ERROR = 1000;

    // `ModeWhere` ids.
    static constexpr int32_t ENVIRONMENT_LIVE = ClientConfiguration::ENVIRONMENT_LIVE;
    static constexpr int32_t ENVIRONMENT_LOCAL = ClientConfiguration::ENVIRONMENT_LOCAL;

    // Fetch stages of the configuration document.
    static constexpr int32_t FETCH_NOT_STARTED = 0;
    static constexpr int32_t FETCH_FIRST = 1;
    static constexpr int32_t FETCH_FALLBACK = 2;

    static constexpr int32_t CONFIG_HTTPS_PORT_OFFSET = 50000;
    static constexpr int32_t CONFIG_HTTP_PORT_OFFSET = 7000;
    static constexpr int32_t CONTENT_PORT_OFFSET_1 = 40000;
    static constexpr int32_t CONTENT_PORT_OFFSET_2 = 50000;
    static constexpr int32_t LIVE_CONTENT_PORT_1 = 43594;
    static constexpr int32_t LIVE_CONTENT_PORT_2 = 443;

    static constexpr int32_t MIN_CANVAS_WIDTH = 765;
    // What the device options answer before the store has the option.
    static constexpr int32_t DEFAULT_UI_QUALITY = 2;
    static constexpr int32_t DEFAULT_WINDOW_MODE = 2;
    static constexpr int32_t DEFAULT_WINDOW_WIDTH = 800;
    static constexpr int32_t DEFAULT_WINDOW_HEIGHT = 600;
    static constexpr int32_t TERMS_NOT_ACCEPTED = -1;
    static constexpr int32_t MIN_CANVAS_HEIGHT = 503;
    // The idle time a script sees before any input.
    static constexpr int32_t IDLE_TIMEOUT_MS = 300000;
    // Loading progress shown while the configuration is fetched.
    static constexpr float CONFIG_LOADING_PERCENT = 10.0f;

    static constexpr std::string_view PRODUCT_TAG = "eldertide";
    static constexpr std::string_view COMMAND_HISTORY_FILE = "commandhistory.txt";
    // The game's web service; the built-in configuration address and the
    // world list live there.
    static constexpr std::string_view WEB_DOMAIN = "eldertide.example";
    static constexpr std::string_view BUILTIN_CONFIG_URL = "https://www.eldertide.example/jav_config.ws?m=0";

    // A timed callable: true keeps it for another interval.
    using TimerFunction = std::function<bool()>;
    // Monotonic milliseconds; injectable for tests.
    using ClockFunction = int64_t (*)();

    // `pApplication` may be null (tests); `services` members left null get
    // their do-nothing implementations.
    explicit Client(ClientApp* pApplication, ClientServices services = {});
    ~Client() override;

    // The client application's factory: a client with the null services,
    // pacing the application's logic loop.
    static vmk::unique_ptr<GameClientInterface> Create(ClientApp& application);

    // The one client of the process, or null.
    static Client* m_pMyThis;

    // Lifecycle (GameClientInterface).
    bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) override;
    // The window description the launch parameters give the application:
    // its window size, the game area ("--frame" or 765 x 503) and the
    // saved window position.
    static constexpr uint32_t WINDOW_DESC_WIDTH = 1089;
    static constexpr uint32_t WINDOW_DESC_HEIGHT = 671;
    void HandOverWindowDesc();
    // The developer console's build information ("<br>" between lines).
    vmk::string GetBuildInfoText() const;
    void Init(InputBase& input) override;
    void Tick() override;
    bool Draw(bool redraw, float fraction) override;
    void OnCanvasResize() override;
    void Quit() override;
    void Shutdown() override;
    void ResetInput() override {}

    // Registers this object as the global client and clears the low-memory
    // flag.
    void MakeCurrent();

    // Timers: `function` is first called on the first tick at least
    // `intervalMs` after now, and again every interval while it returns
    // true. The id replaces the entry of that id; 0 takes the next id.
    // Returns the id.
    uint64_t AddTimer(int64_t intervalMs, TimerFunction function, uint64_t id = 0);
    // The fixed timer ids: a second start replaces the running timer. The
    // counter that supplies new ids skips them.
    static constexpr uint64_t TIMER_ID_PERFORMANCE_CAPTURE = 6;
    static constexpr uint64_t TIMER_ID_ACCOUNT_LINK = 0xDACA8C1D23751579ull;
    bool RemoveTimer(uint64_t id);
    size_t GetTimerCount() const { return m_timers.size(); }
    void RunTimers();

    void StampInputTime();
    int32_t GetIdleTimeRemaining() const;

    // The configuration document (client state 0).
    void UpdateConfig();
    void ReadConfigParams();
    // Applies the configuration; false when the archive loader could not
    // start (the client is then in the error state).
    bool ApplyConfig();
    bool StartArchiveLoader();
    vmk::string BuildWebUrl(std::string_view subdomain, bool secure) const;
    // Hands the "UIQuality" device option to the drawing toolkit; also the
    // option's change handler.
    void ApplyUIQuality();
    // The DrawDistance option's listener: the scene draws that many tiles
    // (the World clamps it to its range).
    void OnDrawDistanceChanged(int32_t tiles);
    // The Brightness option's listener: the drawing toolkit, the palette
    // and the textures take the exponent 0.5 + 0.005 x (100 - b), with b
    // the option raised by 10 in mobile mode; the item pictures drawn under
    // the old palette are dropped.
    void OnBrightnessChanged();
    // That exponent for the option's current value.
    double GetBrightnessExponent() const;
    // The MidiVolume option's listener: the playing music follows the
    // option; at 0 the current song goes on silently (or the music stops).
    void OnMidiVolumeChanged();
    // The MuteTitleScreen option's listener: while the title screen's
    // assets are loaded, its music plays at TitleVolume, or at 0 when muted.
    void UpdateTitleMusicVolume();
    // The "TermsAndPrivacy" device option is at least the terms version of
    // the configuration.
    bool IsTermsAccepted() const;
    // Raises "TermsAndPrivacy" to the terms version; when it changed, the
    // sign-in wrapper (if any) registers analytics, attribution and
    // notifications.
    void AcceptTermsAndPrivacy();
    // The less-than of the world list's sort, on world ids: with
    // `putCurrentFirst` the current world comes before every other.
    bool CompareWorldsForSort(bool putCurrentFirst, int32_t worldIdA, int32_t worldIdB) const;
    // Binds the software 3D rasteriser to the 2D surface's current pixels,
    // making it and its scene drawer on first use (the in-game draw).
    void BindSoftwareRasteriser();
    tidemark::SoftwareRasteriser3D* GetSoftwareRasteriser() const { return m_pSoftwareRasteriser.get(); }
    tidemark::SoftwareSceneDrawer* GetSoftwareSceneDrawer() const { return m_pSoftwareSceneDrawer.get(); }
    // The change handler of the "WindowTopmost" device option: its value
    // goes to the render bridge's window requests.
    void OnWindowTopmostChanged();
    // The application's system-services object; this platform has none.
    SystemServices* GetSystemServices() const { return nullptr; }
    // The window's saved position from the application: offered to the
    // "WindowSavedPosition" device option, which saves it when it changed.
    void SetWindowSavedPosition(const vmk::vector<uint8_t>& block);
    // The compiled client scripts (the script machine's cache); set by the
    // script machine, which must exist before any caller asks.
    ClientScriptCache& GetClientScripts() const;
    void SetClientScripts(ClientScriptCache* pScripts) { m_pClientScripts = pScripts; }
    // The script machine: the cache above, the one script runner and its
    // error reports; lives as long as the client.
    ClientScripts& GetScripts() { return *m_pScripts; }
    // The switches and view values client scripts set and read.
    ClientSwitches& GetSwitches() { return m_switches; }

    // ---- What client scripts read and ask of the client (script/ClientScriptFacades.cpp) ----
    const Language* GetLanguage() const { return m_config.GetLanguage(); }
    // The world the client is connected to.
    int32_t GetCurrentWorldId() const { return m_config.GetWorldId(); }
    // The bitmap font of that id from the font service; font 1 of the
    // client's set while it is not loaded (null when that is missing too).
    vmk::shared_ptr<tidemark::PixFont> GetFontById(int32_t id) const;
    // The name without a leading chat-crown tag.
    static vmk::string StripCrownTag(std::string_view name);
    // The object search: ids whose names hold the query (ASCII case
    // ignored), noted forms left out, `listedOnly` asks for listed objects;
    // sorted by name. More than MAX_OBJECT_SEARCH_RESULTS matches give the
    // count -1 and no ids. `charge` is called once per object looked at.
    static constexpr int32_t MAX_OBJECT_SEARCH_RESULTS = 250;
    void FindObjectsByName(std::string_view query, bool listedOnly, const std::function<void()>& charge = {});
    // The search's ids, count and position are the script machine's
    // (`GetScripts()`).
    int32_t GetObjectSearchCount() const;
    // The next id of the search, or -1 at its end; and back to its start.
    int32_t NextObjectSearchResult();
    void RewindObjectSearch();
    // Client messages from scripts; each is sent only while connected.
    // Kind 12 (in a friends chat), kind 89 (a name not empty), kind 89 with
    // the single byte 0.
    void SendFriendsChatNameAction(std::string_view name);
    void JoinFriendsChat(std::string_view name);
    void LeaveFriendsChat();
    // Kinds 104 and 85: a member of the clan channel of `slot` (-1 the
    // player's own, else 0 to 2) whose rank byte is 255; kind 21 with a flag.
    void SendClanMemberMessage(int32_t slot, int32_t member);
    void SendClanChannelMemberMessage(int32_t slot, int32_t member);
    void SendClanMemberFlagMessage(int32_t slot, int32_t member, int32_t flag);
    // The clan records of a script slot (-1 the player's own, 0 to 2 the
    // others); empty for any other slot or a slot without a record.
    vmk::shared_ptr<ClanSettings> GetClanSettingsForScript(int32_t slot) const;
    vmk::shared_ptr<ClanChannel> GetClanChannelForScript(int32_t slot) const;
    // The offer list for the scripts' sorts, and the local clock minus the
    // server's, which its entries' times are taken against.
    StockMarketOfferList* GetStockMarketListForSort() { return m_pStockMarketList.get(); }
    int64_t GetServerClockOffsetMs() const { return m_session.GetServerClockOffsetMs(); }
    // Chat filters 0 to 2 (public, private, trade).
    int32_t GetChatFilter(int32_t index) const { return m_chat.GetChatFilter(index); }
    void SetChatFilter(int32_t index, int32_t value) { m_chat.SetChatFilter(index, value); }

    // The window (view) changed size: the canvas is recomputed half a second
    // later (by Draw), the root interface is laid out again at once, and
    // the canvas size becomes the "WindowWidth" and "WindowHeight" device
    // options (raised to their least values).
    void OnWindowResized(bool safeAreaChanged) override;
    // Lays the root interface out for a canvas of `width` x `height`, once
    // its group is loaded.
    void LayoutRootInterface(int32_t width, int32_t height);
    using ComponentList = vmk::vector<vmk::shared_ptr<IfType>>;
    // ---- Component layout and redraw (interfaces/ClientComponentLayout.cpp) ----
    // The hook lists these run: resize, refresh (kind 23), sub-interface
    // change (kind 24) and region rebuilt (kind 26), named by their ops.
    static constexpr int32_t HOOK_OP_RESIZE = 1427;
    static constexpr int32_t HOOK_OP_REFRESH = 1423;
    static constexpr int32_t HOOK_OP_SUB_INTERFACE_CHANGE = 1424;
    static constexpr int32_t HOOK_OP_REGION_REBUILT = 1432;
    static constexpr int32_t TREE_HOOK_REFRESH = 23;
    static constexpr int32_t TREE_HOOK_SUB_INTERFACE_CHANGE = 24;
    static constexpr int32_t TREE_HOOK_REGION_REBUILT = 26;
    static constexpr int32_t TREE_HOOK_BUDGET = 500000;
    // Marks the component's screen area for redraw when it was drawn in the
    // last interface draw.
    void InvalidateComponent(const IfType& component);
    // The server's event mask of the component, else its default one.
    int32_t GetComponentEvents(const IfType& component) const;
    // Size from the size modes; queues the resize hook (when `fireHook`)
    // on a change of size or when forced.
    void ResolveComponentSize(const vmk::shared_ptr<IfType>& pComponent, int32_t parentWidth, int32_t parentHeight,
                              bool fireHook, bool force);
    void ResolveComponentPosition(IfType& component, int32_t parentWidth, int32_t parentHeight);
    // Size and position of one component against its parent (the canvas,
    // its overlay slot or its parent layer).
    void LayoutComponent(IfType& component);
    // The components of `list` under `parentId`, and their subtrees.
    void LayoutComponentList(const ComponentList& list, int32_t parentId, int32_t parentWidth, int32_t parentHeight,
                             bool fireHooks, bool force);
    // A layer's children in `list`, its dynamic children and its mounted
    // interface, against its content size.
    void LayoutComponentChildren(const ComponentList& list, IfType& layer, bool fireHooks);
    // The children of the component with this combined id, in its group.
    void LayoutComponentChildrenOf(int32_t componentId);
    // An interface's top level against a parent of `width` x `height`.
    void LayoutInterfaceList(int32_t interfaceId, int32_t width, int32_t height);
    void SetComponentScroll(IfType& component, int32_t x, int32_t y);
    // Runs one tree-hook kind (23, 24, 26) over `list` and what it holds.
    void RunComponentTreeHooks(const ComponentList& list, int32_t kind);
    // The same over an interface's tree, when it loads.
    void RunInterfaceTreeHooks(int32_t interfaceId, int32_t kind);
    void ResetInterfaceAnimations(int32_t interfaceId);
    // Advances model animations and legacy rotations by the ticks since
    // the last interface draw.
    void AnimateInterfaceModels(const ComponentList& list, int32_t parentId);
    // The layer that bounds a drag of the component (the component itself
    // when none).
    vmk::shared_ptr<IfType> GetDragParent(const vmk::shared_ptr<IfType>& pComponent);
    // The component that shows the world view (content 1337), last laid
    // out; empty once it is gone.
    vmk::shared_ptr<IfType> GetWorldViewComponent() const { return m_worldViewComponent.lock(); }
    int32_t GetTicksSinceInterfaceDraw() const;
    // ---- Component operations (interfaces/ClientComponentOps.cpp) ----
    // Option `option` of the component: its option hook runs at once with
    // the option and its text, then options 1 to 10 allowed by the event
    // mask go to the server (while connected).
    void DoComponentOp(int32_t option, const vmk::shared_ptr<IfType>& pComponent, std::string_view text);
    // The target verb as stored, or empty when the component takes no
    // targets or the verb is blank.
    vmk::string GetTargetVerb(const IfType& component) const;
    // The component its combined id (or overlay slot) names now.
    vmk::shared_ptr<IfType> ResolveComponent(const IfType& component);
    // Registers a world click at a canvas position (the world view's
    // origin subtracted).
    void RequestWorldClick(int32_t x, int32_t y);
    // A loc of `typecode` stands on the tile of the current level.
    bool IsLocAt(int32_t x, int32_t z, int32_t typecode);
    // The player-marking mask shows the player's name.
    bool IsPlayerNameShown(Player& player);
    // ---- Interface input (interfaces/ClientComponentInput.cpp) ----
    static constexpr int32_t HOOK_QUEUE_BUDGET = 500000;
    static constexpr int32_t CONTENT_WORLD_MAP = 1400;
    static constexpr int32_t CRM_VIEW_MESSAGE = 106;
    static constexpr int32_t ITEM_DRAG_MESSAGE = 68;
    static constexpr int32_t FOCUS_POSITION_MESSAGE = 6;
    ComponentInputState& GetComponentInput() { return m_componentInput; }
    // One list of the open tree: pointer, key and change events become
    // queued hook requests; children and mounted interfaces follow.
    void UpdateComponentInput(const ComponentList& list, int32_t parentId, int32_t clipLeft, int32_t clipTop,
                              int32_t clipRight, int32_t clipBottom, int32_t offsetX, int32_t offsetY);
    // The walk over the root interface against the canvas.
    void ProcessInterfaceInput(int32_t interfaceId, int32_t width, int32_t height);
    void UpdateLegacyScrollbar(IfType& component, int32_t barX, int32_t top, int32_t height, int32_t scrollHeight,
                               int32_t px, int32_t py);
    void BeginComponentDrag(const vmk::shared_ptr<IfType>& pComponent, int32_t grabX, int32_t grabY);
    // Mode bit 0 clear: drops every queued pointer request; set: only
    // the scroll-hook ones.
    void PurgeQueuedComponentHooks(int32_t mode);
    // Runs the timer-hook, release-hook and hook queues, in that order.
    void RunComponentHookQueues();
    // The in-game tick's interface steps before and after the walk, the
    // item drag and drop, and the hover redraws.
    void UpdateInterfaceInput();
    void UpdateDragAndDrop();
    void UpdateHoverRedraws();
    // ---- Interface drawing (ClientInterfaceDraw.cpp) ----
    // The parent layer of the second pass, which draws only the dragged
    // component.
    static constexpr int32_t DRAG_LAYER = int32_t(0xABCDABCDu);
    // Levels of components below one another; deeper ones are not drawn.
    static constexpr int32_t MAX_INTERFACE_DEPTH = 64;
    // Content types that hand a component's rectangle to another drawer or
    // preset it.
    static constexpr int32_t CONTENT_GENDER_MALE = 324;
    static constexpr int32_t CONTENT_GENDER_FEMALE = 325;
    static constexpr int32_t CONTENT_DESIGN_MODEL = 327;
    static constexpr int32_t CONTENT_PLAYER_MODEL = 328;
    static constexpr int32_t CONTENT_DEBUG_OVERLAY = 1336;
    static constexpr int32_t CONTENT_WORLD_VIEW = 1337;
    static constexpr int32_t CONTENT_MINIMAP = 1338;
    static constexpr int32_t CONTENT_COMPASS = 1339;
    // The scroll bar's colours.
    static constexpr uint32_t SCROLLBAR_TRACK = 0x23201B;
    static constexpr uint32_t SCROLLBAR_THUMB = 0x4D4233;
    static constexpr uint32_t SCROLLBAR_DARK = 0x332D25;
    static constexpr uint32_t SCROLLBAR_LIGHT = 0x766654;
    // Draws an interface group's components inside the clip at the offsets,
    // then the dragged component above them; while the group is not loaded,
    // asks for a redraw of screen rectangle `rectIndex` (-1: all).
    void DrawInterfaceGroup(int32_t group, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                            int32_t y, int32_t rectIndex);
    // A group's component list: the tree below parent layer -1 and then,
    // for the outermost tree, the dragged component.
    void DrawComponentTree(const ComponentList& list, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t x, int32_t y, int32_t rectIndex);
    void DrawTopLevelInterface(int32_t interfaceId, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                               int32_t clipBottom, int32_t offsetX, int32_t offsetY, int32_t rectIndex);
    // One level of a component tree: the components of `list` whose parent
    // layer is `parentLayer` (-1 the group's top level, DRAG_LAYER the
    // dragged one), clipped, at the offsets; `rectIndex` -1 registers a
    // screen rectangle per component.
    void DrawInterface(const ComponentList& list, int32_t parentLayer, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, int32_t xOffset, int32_t yOffset, int32_t rectIndex);
    // The root interface over the whole surface (the in-game frame).
    void DrawRootInterface(tidemark::Pix2D& surface);
    bool IsComponentHidden(const IfType& component) const;
    void ApplyComponentPreset(IfType& component);
    // An older-format component's conditions all hold (false without any).
    bool ComponentConditionsMet(const IfType& component);
    // The value of an older-format component's value script `index`; -2
    // when it has no such script (interfaces/ClientValueScripts.cpp).
    int32_t RunComponentValueScript(const IfType& component, int32_t index);
    vmk::string InterpolateComponentText(const IfType& component, std::string_view text);
    vmk::shared_ptr<tidemark::Sprite32> GetItemSprite(int32_t objectId, int32_t count, int32_t outline,
                                                      int32_t shadowColour, int32_t flags);
    void DrawScrollbar(int32_t x, int32_t y, int32_t scrollY, int32_t height, int32_t scrollHeight);
    void DrawThickLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width);
    // ---- The world view (ClientWorldView.cpp) ----
    // The scene inside the world-view component (screen pixels).
    void DrawWorldView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rectIndex);
    // Fits the 3D viewport into (x, y, width, height) with the field of
    // view; with `drawBars` fills the bars left beside or above it and
    // builds the visibility maps for a new size.
    void SetViewportShape(int32_t x, int32_t y, int32_t width, int32_t height, bool drawBars);
    void BuildVisibilityMaps(int32_t width, int32_t height);
    // Whether a world tile lies where the chat history is cleared at logout.
    static bool IsChatClearingTile(int32_t worldX, int32_t worldZ);
    // A centred entity claims its tile for this draw: false (with the
    // owner's code) when one placed earlier took it.
    bool ClaimSharedTile(int32_t fineX, int32_t fineZ, int32_t owner, int32_t& sharedCode);
    // The frame's players and NPCs placed in the World, in the order that
    // decides who keeps a shared tile centre.
    void AddEntitiesToScene();
    // The NPCs of the list whose type's draw-first flag equals `drawFirst`.
    void AddNpcsToScene(bool drawFirst);
    // One player: `crowd` allows the reduced detail of standing players in
    // a crowd.
    void AddPlayerToScene(const vmk::shared_ptr<Player>& pPlayer, bool crowd);
    // Roof removal: the highest level to draw, looking from the camera
    // towards the focus (the orbit camera) or from the camera alone (a
    // camera the server placed).
    int32_t GetTopLevelFromFocus();
    int32_t GetTopLevelFromCamera();
    // The sky colour and the fog of the tile (level * 10816 + x * 104 + z)
    // under the local player, faded at `nowNs`.
    void UpdateSkyboxColour(int32_t tileIndex, uint64_t nowNs);
    void UpdateFog(int32_t tileIndex, uint64_t nowNs);
    // The draw distance option (clamped to its range); when the option
    // takes it, its listener applies it to the scene.
    void SetDrawDistance(int32_t tiles);
    // The pick list for this draw: the pointer within the viewport, picking
    // off outside it; the open minimenu keeps the list it was made from.
    void PreparePicking(tidemark::MousePick& pick);
    struct DrawnCamera {
        int32_t m_x = 0;
        int32_t m_y = 0;
        int32_t m_z = 0;
        int32_t m_pitch = 0;
        int32_t m_yaw = 0;
    };
    // Adds the enabled shake channels to the drawn camera and returns the
    // camera as it was, for RestoreCamera after the draw.
    DrawnCamera ApplyCameraShake();
    void RestoreCamera(const DrawnCamera& camera);
    WorldViewState& GetWorldView() { return m_drawing.GetWorldView(); }
    // The statistics lines of a debug-overlay component, right-aligned at
    // its right edge (DisplayFps on).
    void DrawDebugOverlay(int32_t x, int32_t y, int32_t width, int32_t height);
    // A printf-style line ending at x, in font 3, yellow.
    void DrawDebugText(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    static constexpr uint32_t DEBUG_TEXT_COLOUR = 0xFFFF00;
    // The surface the interface draws into: the state's, else the toolkit's.
    tidemark::Pix2D* GetInterfaceSurface();
    InterfaceDrawState& GetInterfaceDraw() { return m_drawing.GetInterfaceDraw(); }
    // The character design's appearance.
    PlayerAppearance& GetDesignAppearance() { return m_designAppearance; }
    // Client message 76 with the design appearance; false when not
    // connected.
    static constexpr int32_t CLIENT_MESSAGE_APPEARANCE_DESIGN = 76;
    bool SendAppearanceDesign();
    static constexpr int64_t CANVAS_UPDATE_DELAY_MS = 500;

    // Hands the legacy client library its folders: the user folder, the
    // cache folder under the product tag, and the identity file kept open
    // for the run (opened without emptying it).
    void SetLegacyFolders(std::string_view productTag, std::string_view contentModeName, int32_t index);
    const FilePath& GetCacheFolder() const { return m_cacheFolder; }
    // The font table the font service made over the sprite and
    // font-metrics archives; replaces and drops the previous one.
    void SetMinimenuFontTable(vmk::shared_ptr<MinimenuFontTable> pTable);
    MinimenuFontTable* GetMinimenuFontTable() const { return m_pMinimenuFontTable.get(); }
    // The minimenu, made by the loading stage with the menu font and the
    // click-cross sprites; null before.
    void CreateMinimenu(vmk::shared_ptr<tidemark::PixFont> pFont,
                        vmk::vector<vmk::shared_ptr<tidemark::Sprite32>> crossSprites);
    Minimenu* GetMinimenu() const { return m_pMinimenu.get(); }
    ClientMinimenuHost& GetMinimenuHost() { return m_minimenuHost; }
    // The action executor of the minimenu's entries: the entry's client
    // message, its triggers and local effects, then the common ending.
    void DoMinimenuAction(int32_t param0, int32_t param1, int32_t action, int32_t identifier,
                          const MinimenuTargetPart& target, const vmk::shared_ptr<tidemark::IfType>& pComponent);
    // The location of the typecode becomes the scripts' active location and
    // its type's trigger 78 runs; a typecode without a type runs nothing.
    void RunLocOpTrigger(int32_t locId, int64_t typecode);
    // The ground object the target part names (id and key on the
    // typecode's tile) becomes the active object and its trigger 79 runs.
    void RunObjOpTrigger(const MinimenuTargetPart& target);
    // Client message 41: examine an object.
    void SendExamineObj(int32_t objId);
    // A button's content type on the client side; whether the button's own
    // message is still to be sent.
    bool RunButtonContentType(int32_t contentType);
    // The close button: message 25, every closable sub-interface closed and
    // the pending continue released.
    void CloseInterfaces();
    MinimenuActionState& GetMinimenuActionState() { return m_minimenuActions; }
    // Redraw requested (InvalidateScreenRect) or drawn this frame
    // (MarkScreenRectDrawn) for every registered screen rectangle that
    // overlaps the area (canvas units, strict overlap).
    void InvalidateScreenRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void MarkScreenRectDrawn(int32_t x, int32_t y, int32_t width, int32_t height);
    // Client message 39: the continue button `combinedId` (sub id `subId`).
    void SendContinue(int32_t combinedId, int32_t subId);
    // The in-game cycle's minimenu step: the queued action runs, the closed
    // menu starts its list afresh ("Cancel"; the entry builders add to it)
    // and the touch state turns into the menu's actions.
    void UpdateMinimenu();
    // Executes and frees the action Minimenu::QueueAction left.
    void RunQueuedMinimenuAction();
    // A login clears the minimenu, leaves target mode, sets both attack
    // modes to 3 and empties the player options; a reconnect clears it.
    void ResetMinimenu(bool login);
    // The open minimenu and the click feedback, over the frame's surface.
    void DrawMinimenu(tidemark::Pix2D& canvas);

    // The drawing state between frames: the fades, the canvas, the frame's
    // timing and screen rectangles, the interface draw's and the world
    // view's state (drawing/ClientDrawing.h).
    ClientDrawing& GetDrawing() { return m_drawing; }
    const ClientDrawing& GetDrawing() const { return m_drawing; }
    // The loading state: the loading step, the map build's progress and the
    // content-server pause (startup/ClientLoadingState.h).
    ClientLoadingState& GetLoading() { return m_loading; }
    const ClientLoadingState& GetLoading() const { return m_loading; }
    // The configuration values: what the launch parameters and the
    // configuration document set (startup/ClientConfiguration.h).
    ClientConfiguration& GetConfig() { return m_config; }
    const ClientConfiguration& GetConfig() const { return m_config; }
    // "%s://%s:%i/jav_config.ws"; empty when the port is out of range.
    static vmk::string BuildConfigUrl(std::string_view scheme, std::string_view host, int64_t port);
    // Whether an address may be fetched for the configuration: https always,
    // http only to a loopback host or outside the live environment.
    static bool IsConfigUrlAllowed(std::string_view url, bool live);

    // Releases the title-screen assets once; the music fades out unless a
    // reload of them is pending.
    void UnloadTitleAssets();
    // Loads the title-screen assets and starts the title song, at the
    // title volume (0 when the title screen is muted).
    void LoadTitleAssets();

    bool IsLowMemory() const { return m_config.IsLowMemory(); }
    // The map build's low-detail flag: the low-memory launch parameter.
    bool IsLowDetail() const { return m_config.IsLowMemory(); }
    // The map build: its view of the client, the ambient sounds of the
    // placed locs, and the locs whose models were not ready when a build
    // checked them (the loading display reads the count).
    ClientBuildHost& GetMapBuildHost() { return *m_pMapBuildHost; }
    // The highlights scripts put on things of the scene (one per client).
    HighlightManager& GetHighlightManager() { return *m_pHighlights; }
    const HighlightManager& GetHighlightManager() const { return *m_pHighlights; }
    // Reads the account's highlight files again, adding to what is held
    // (the console's "reloadhighlights").
    void ReloadHighlights();
    void AddLocSoundEmitter(int32_t level, int32_t x, int32_t z, const tidemark::LocType& type, int32_t rotation);
    const vmk::vector<LocSoundEmitter>& GetLocSoundEmitters() const { return m_ambientSounds.GetEmitters(); }
    // Every ambient sound stops and its emitter goes.
    void ClearLocSoundEmitters();
    // The frame's ambient sounds at the local player's position, with the
    // cycles since the previous in-game draw.
    void UpdateAmbientSounds();
    int32_t GetAmbientVolume() const;
    // The rendered effect (22050 Hz) of a group of the sound-effect archive;
    // null while it is not here or when it renders nothing.
    vmk::shared_ptr<tidemark::sound::SoundSample> RenderSoundEffect(int32_t id);
    void CountMissingModel() { ++m_missingModelCount; }
    int32_t GetMissingModelCount() const { return m_missingModelCount; }
    void ResetMissingModelCount() { m_missingModelCount = 0; }
    // The player variables' current values, all 0 at start; the server's
    // variable messages write them, the record types read them.
    tidemark::VarpValueArray& GetVarpValues() { return m_variables.GetVarpValues(); }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetTickCount() const { return m_tickCount; }
    int32_t GetFetchStage() const { return m_fetchStage; }
    ClientServices& GetServices() { return m_services; }
    // The client's one scene, reset at logout.
    tidemark::World& GetWorld() { return *m_pWorld; }
    // The application, or null (tests): its main thread runs the keyboard.
    ClientApp* GetApplication() const { return m_pApplication; }
    tidemark::Xr4RemoteLoader* GetArchiveLoader() const { return m_pArchiveLoader.get(); }
    TidemarkXr4ResourceProvider* GetResourceProvider() const { return m_pResourceProvider.get(); }
    tidemark::KVRPixToolkit* GetToolkit() const { return m_pToolkit.get(); }
    tidemark::InputListener& GetInputListener() { return m_inputListener; }
    tidemark::ServerConnection* GetServerConnection() const { return m_session.GetConnection(); }
    // The chat-text codec the loading stage built from the "huffman" table;
    // without symbols until then (it compresses and decompresses nothing).
    const game::Huffman& GetHuffman() const { return m_huffman; }
    // The per-product data folder; Init fills it from the system's user
    // folder unless it was set before.
    const FilePath& GetDataFolder() const { return m_dataFolder; }
    void SetDataFolder(const FilePath& folder) { m_dataFolder = folder; }
    // The logic loop whose pace the loading steps reset (null: none).
    void SetLogicLoop(LogicThreadLoop* pLoop) { m_pLogicLoop = pLoop; }
    static void SetClock(ClockFunction clock);
    static int64_t NowMs();

    // The input state (input/ClientInputState.h): the tick's wheel delta
    // and the last input time, the hovered tile, the item press and menu
    // inventory, the kind-4 click flag and the input messages.
    ClientInputState& GetInput() { return m_input; }
    const ClientInputState& GetInput() const { return m_input; }

    // The root (top-level) interface the server opened, -1 none; the
    // interface mounts hold it.
    int32_t GetRootInterface() const { return m_interfaceMounts.m_topLevelInterface; }

    // The loading stage (states 2 and 5): opens the content archives and
    // loads what the title screen and the game need; ClientLoading.cpp.
    static constexpr int32_t ARCHIVE_SLOT_COUNT = 21; // ids 0 to 20; 16 is not used
    static constexpr int32_t GRAPHICS_DEFAULTS_SPRITE_COUNT = 11;
    // The graphics-defaults record (file 3 of archive 17).
    struct GraphicsDefaults {
        int32_t m_value = 0;
        int32_t m_spriteIds[GRAPHICS_DEFAULTS_SPRITE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    };
    using SpriteItem = vmk::vector<vmk::shared_ptr<tidemark::Sprite32>>;
    void UpdateLoading();
    void LoadGraphicsDefaults();
    // Reads a graphics-defaults file into `defaults`, keeping what came
    // before a cut; false when the file ends before its final code 0.
    static bool DecodeGraphicsDefaults(CheckedPacket& packet, GraphicsDefaults& defaults);
    // The archive opened in step 30, or null.
    tidemark::Xr4* GetArchive(int32_t archiveId) const;
    // The same archive shared, for what keeps it (the record types).
    vmk::shared_ptr<tidemark::Xr4> ShareArchive(int32_t archiveId) const;
    const GraphicsDefaults& GetGraphicsDefaults() const { return m_graphicsDefaults; }
    // ---- World map (worldmap/ClientWorldMapSteps.cpp) ----
    // The manager once the loading stage made it, else null.
    tidemark::WorldMapManager* GetWorldMapManager() const;
    // The tick's step: the map follows the local player and its area loads.
    void UpdateWorldMap();
    // Content types 1400 (the map) and 1401 (its overview) of a component.
    void DrawWorldMapComponent(int32_t contentType, int32_t x, int32_t y, int32_t width, int32_t height,
                               tidemark::Pix2D& pix);
    // The map component's pointer input for this frame: hover hooks,
    // dragging, taps and, on a press, its minimenu entries.
    void UpdateWorldMapInput(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                             int32_t pointerY, bool inside, bool pressing, bool held);
    // Minimenu actions 1008-1012: the element's option hook.
    void DoWorldMapElementOption(int32_t action, int32_t identifier, int32_t first, int32_t second);
    // A graphics-defaults sprite item (0 to 10): one sprite or a sprite array.
    const SpriteItem& GetDefaultsSprite(int32_t index) const;
    // Puts a sprite item in place of what the loading stage would load
    // (tools and tests that run without it).
    void SetDefaultsSprite(int32_t index, SpriteItem item);
    tidemark::TextureSet* GetTextureSet() const { return m_pTextureSet.get(); }
    const ClientVarTypeLists* GetVarTypeLists() const { return m_pVarTypeLists.get(); }
    // ---- Player variables, inventories, stats and server variables: the
    // variables area (vars/ClientVariables.h) holds them; these forward. ----
    static constexpr int32_t STAT_COUNT = ClientVariables::STAT_COUNT;
    static constexpr int32_t EXPERIENCE_LEVELS = ClientVariables::EXPERIENCE_LEVELS;
    static constexpr int32_t UPPER_INVENTORY_COMPONENT = ClientVariables::UPPER_INVENTORY_COMPONENT;
    static constexpr int32_t UPPER_INVENTORY_OFFSET = ClientVariables::UPPER_INVENTORY_OFFSET;
    static constexpr int32_t INVENTORY_ID_MASK = ClientVariables::INVENTORY_ID_MASK;
    using ChangeRing = ClientVariables::ChangeRing;
    using VarValueTable = ClientVariables::VarValueTable;
    static const std::array<int32_t, EXPERIENCE_LEVELS>& GetExperienceTable()
    {
        return ClientVariables::GetExperienceTable();
    }
    static int32_t GetLevelForExperience(int32_t experience)
    {
        return ClientVariables::GetLevelForExperience(experience);
    }
    ClientVariables& GetVariables() { return m_variables; }
    const ClientVariables& GetVariables() const { return m_variables; }
    const char* HandleResetVarps() { return m_variables.HandleResetVarps(); }
    const char* HandleVarpLarge(tidemark::CheckedPacket& p) { return m_variables.HandleVarpLarge(p); }
    const char* HandleVarpSmall(tidemark::CheckedPacket& p) { return m_variables.HandleVarpSmall(p); }
    const char* HandleSyncVarps() { return m_variables.HandleSyncVarps(); }
    const char* HandleUpdateInvFull(tidemark::CheckedPacket& p) { return m_variables.HandleUpdateInvFull(p); }
    const char* HandleUpdateInvPartial(tidemark::CheckedPacket& p) { return m_variables.HandleUpdateInvPartial(p); }
    const char* HandleDeleteInv(tidemark::CheckedPacket& p) { return m_variables.HandleDeleteInv(p); }
    const char* HandleUpdateStat(tidemark::CheckedPacket& p) { return m_variables.HandleUpdateStat(p); }
    const char* HandleUpdateMiscShort(tidemark::CheckedPacket& p) { return m_variables.HandleUpdateMiscShort(p); }
    const char* HandleUpdateMiscByte(tidemark::CheckedPacket& p) { return m_variables.HandleUpdateMiscByte(p); }
    const char* HandleClearVarValues() { return m_variables.HandleClearVarValues(); }
    const char* HandleInitVarValues() { return m_variables.HandleInitVarValues(); }
    const char* HandleSetVarValue(tidemark::CheckedPacket& p) { return m_variables.HandleSetVarValue(p); }
    // Marks for redraw every component that mounts an older-format
    // interface (they show values without hooks), through the interface
    // service; the marking itself is MarkLegacySubInterfacesForRedraw.
    void InvalidateLegacySubInterfaces();
    void MarkLegacySubInterfacesForRedraw();
    // Applies a player variable's client effect (vars/ClientVarpEffects.cpp).
    void OnVarpChanged(int32_t id);
    // The client settings player variables set by their client code.
    struct VarpClientSettings {
        // 1: a tap with more than two menu entries opens the menu.
        int32_t m_tapMode = 0;
        // Non-zero: overhead chat is drawn plainly in yellow.
        int32_t m_overheadTextEffects = 0;
        int32_t m_clientCode9 = 0;
        int32_t m_followerNpcIndex = 0;
        // -1: none.
        int32_t m_priorityPlayerIndex = -1;
        // The menu's attack options (modes 0 to 4 and 0 to 3).
        int32_t m_playerAttackOption = 0;
        int32_t m_npcAttackOption = 0;
    };
    const VarpClientSettings& GetVarpSettings() const { return m_varpSettings; }

    // ---- Chat, the friend and ignore lists and the friends-chat channel:
    // the chat area (chat/ClientChat.h) holds them; these forward. ----
    ClientChat& GetChat() { return m_chat; }
    const ClientChat& GetChat() const { return m_chat; }
    const char* HandleFriendsChatChannel(tidemark::CheckedPacket& p) { return m_chat.HandleFriendsChatChannel(p); }
    const char* HandleFriendsChatMemberUpdate(tidemark::CheckedPacket& p)
    {
        return m_chat.HandleFriendsChatMemberUpdate(p);
    }
    FriendsChat* GetFriendsChat() const { return m_chat.GetFriendsChat(); }
    // Each replaces what it holds (the previous record goes when nothing
    // else holds it): the friends-chat channel; the clan settings, or the
    // clan channels, of the three clan slots (the guest slot keeps its
    // own); the stock-market list. The login and shutdown empty them.
    void SetFriendsChat(vmk::shared_ptr<FriendsChat> pChannel) { m_chat.SetFriendsChat(std::move(pChannel)); }
    void SetSharedRecords(const vmk::shared_ptr<ClanSettings>& pSettings);
    void SetSharedRecords2(const vmk::shared_ptr<ClanChannel>& pChannel);
    void SetStockMarketList(vmk::unique_ptr<StockMarketOfferList> pList);

    // The client's name-normalisation mode for names from messages: the
    // game-mode value, taken when the configuration is applied.
    int32_t GetNameMode() const { return m_chat.GetNameMode(); }
    static constexpr int32_t CHAT_TYPE_CONSOLE = ClientChat::CHAT_TYPE_CONSOLE;
    static constexpr int32_t CONSOLE_KIND_INFO = ClientChat::CONSOLE_KIND_INFO;
    void AddMessage(int32_t type, std::string_view sender, std::string_view text)
    {
        m_chat.AddMessage(type, sender, text);
    }
    // A developer console line without a local command: sent whole to the
    // game server in game, dropped elsewhere. A line of more than 254 bytes
    // in the code page is not sent (its length byte cannot hold it).
    void SendConsoleCommand(std::string_view line);
    // Queues a line in the developer console, as if typed (client scripts).
    void QueueConsoleCommand(std::string_view line);
    static constexpr int32_t CLIENT_MESSAGE_CONSOLE_COMMAND = 19;
    // ---- Developer console commands over the client's own switches
    // (debug/ClientConsoleCommands.cpp).
    // The minimenu's mouse-over text and the anti-drag switch (scripts
    // read and set the same switches).
    void ToggleMouseOverText();
    void ToggleAntiDrag();
    // The minimap image is drawn again on the next in-game tick.
    void RedrawMinimap();
    // The next in-game tick stops the program with "Hard error unhandled".
    void RaiseHardError() { m_debugFlags.SetHardErrorRaised(true); }
    bool IsHardErrorRaised() const { return m_debugFlags.IsHardErrorRaised(); }
    // A local notification through the account library, at once.
    void SendTestNotification();
    // The world map's hovered-coordinate text (privileged players): the
    // client's flag, handed to the map now and when it is made.
    void ToggleShowCoord();
    bool IsShowingCoord() const { return m_debugFlags.IsShowingCoord(); }
    // The console's requests the client keeps (debug/ClientDebugFlags.h):
    // the hard error and the coordinate text.
    ClientDebugFlags& GetDebugFlags() { return m_debugFlags; }
    const ClientDebugFlags& GetDebugFlags() const { return m_debugFlags; }
    // Both clan transmit markers take the current cycle: the components'
    // clan transmit hooks run as after a clan update.
    void StampClanTransmit();
    // Asks the account library for its shop and polls it every 50 ms; once
    // its progress reaches STORE_PROGRESS_DONE the store's keys page opens
    // and the poll ends.
    static constexpr int64_t STORE_POLL_MS = 50;
    static constexpr int32_t STORE_PROGRESS_DONE = 20;
    static constexpr int32_t STORE_REQUEST_FIRST = 0;
    static constexpr int32_t STORE_REQUEST_SECOND = 10;
    static constexpr int32_t STORE_KEYS_PAGE_NUMBER = 10;
    static constexpr const char* STORE_KEYS_PAGE = "keys";
    void OpenSteamShop();
    // The drawing switches the console flips (models, ground, click-box
    // mode), laid on a rasteriser before the client draws through it.
    void ApplyDrawSwitches(tidemark::Rasteriser3D& rasteriser) const;
    static constexpr size_t MAX_CONSOLE_COMMAND_BYTES = 254;
    ChatHistory& GetChatHistory() { return m_chat.GetChatHistory(); }
    tidemark::SocialLists& GetSocialLists() { return m_chat.GetSocialLists(); }
    void InvalidateFriendFlags() { m_chat.InvalidateFriendFlags(); }
    void InvalidateIgnoreFlags() { m_chat.InvalidateIgnoreFlags(); }
    void HandleUpdateFriendList(tidemark::CheckedPacket& p) { m_chat.HandleUpdateFriendList(p); }
    void HandleUpdateIgnoreList(tidemark::CheckedPacket& p) { m_chat.HandleUpdateIgnoreList(p); }
    void HandleSetFriendListState() { m_chat.HandleSetFriendListState(); }
    static constexpr int32_t CHAT_TYPE_PRIVATE = ClientChat::CHAT_TYPE_PRIVATE;
    static constexpr int32_t CHAT_TYPE_PRIVATE_ECHO = ClientChat::CHAT_TYPE_PRIVATE_ECHO;
    static constexpr int32_t CHAT_TYPE_PRIVATE_MODERATOR = ClientChat::CHAT_TYPE_PRIVATE_MODERATOR;
    static constexpr int32_t CHAT_TYPE_FRIENDS_CHAT = ClientChat::CHAT_TYPE_FRIENDS_CHAT;
    static constexpr int32_t CHAT_TYPE_CLAN = ClientChat::CHAT_TYPE_CLAN;
    static constexpr int32_t CHAT_TYPE_CLAN_SYSTEM = ClientChat::CHAT_TYPE_CLAN_SYSTEM;
    static constexpr int32_t CHAT_TYPE_GUEST_CLAN = ClientChat::CHAT_TYPE_GUEST_CLAN;
    static constexpr int32_t CHAT_TYPE_GUEST_CLAN_SYSTEM = ClientChat::CHAT_TYPE_GUEST_CLAN_SYSTEM;
    const char* HandlePrivateMessage(tidemark::CheckedPacket& p) { return m_chat.HandlePrivateMessage(p); }
    const char* HandleFriendsChatMessage(tidemark::CheckedPacket& p) { return m_chat.HandleFriendsChatMessage(p); }
    const char* HandleClanChannelMessage(tidemark::CheckedPacket& p) { return m_chat.HandleClanChannelMessage(p); }
    const char* HandleClanChannelSystemMessage(tidemark::CheckedPacket& p)
    {
        return m_chat.HandleClanChannelSystemMessage(p);
    }
    const char* HandlePrivateMessageEcho(tidemark::CheckedPacket& p) { return m_chat.HandlePrivateMessageEcho(p); }
    const char* HandleGameMessage(tidemark::CheckedPacket& p) { return m_chat.HandleGameMessage(p); }
    const char* HandleSetChatFilters(tidemark::CheckedPacket& p) { return m_chat.HandleSetChatFilters(p); }
    const char* HandleSetChatFilter2(tidemark::CheckedPacket& p) { return m_chat.HandleSetChatFilter2(p); }
    const char* HandleSetPlayerOption(tidemark::CheckedPacket& p) { return m_chat.HandleSetPlayerOption(p); }
    bool IsIgnoredName(std::string_view name) const { return m_chat.IsIgnoredName(name); }
    // The chat-text codec for callers that run without the loading stage
    // (tests, tools).
    void SetHuffman(game::Huffman huffman) { m_huffman = std::move(huffman); }
    using RecentMessageIds = ClientChat::RecentMessageIds;
    // Puts the chat history's text on the clipboard.
    void CopyChatHistoryToClipboard();
    // How long connections were silent and attempts took, reported to the
    // server once per accepted attempt; and the links for the signed-in
    // account (the user id of the login).
    ConnectionTimingReport& GetTimingReport() { return m_timingReport; }
    // The in-game tick's part: a pending report goes to the server while
    // connected, and is dropped otherwise.
    void SendTimingReport();
    const UserIdLinkExpander& GetUserIdLinks() const { return m_userIdLinks; }
    // The touch input controller; in game the input listener hands it the
    // events unless the game's stage has a handler of its own.
    tidemark::TouchInputController& GetTouchInput() { return m_touchInput; }
    ClientTouchInputHost& GetTouchInputHost() { return m_touchHost; }
    // ---- Touch interaction, item press, world-view and minimap input
    // (input/ClientTouchInteraction.cpp, input/ClientWorldInput.cpp) ----
    static constexpr int32_t CLIENT_MESSAGE_MINIMAP_WALK = 4;
    static constexpr int32_t CLIENT_MESSAGE_DROP = 40;
    static constexpr int32_t CLIENT_MESSAGE_WORLD_CLICK = 95;
    static constexpr int32_t HOOK_OP_DRAG = 1405;
    static constexpr int32_t HOOK_OP_DRAG_COMPLETE = 1410;
    static constexpr int32_t HOOK_OP_TARGET_ENTER = 1416;
    static constexpr int32_t HOOK_OP_TARGET_LEAVE = 1406;
    // The tick's touch step: the pressed component, then the scrolled layer.
    void UpdateTouchInteraction();
    // A pressed component: drag (hooks, drop message 40) or tap.
    void UpdateComponentDrag();
    // A touch-scrolled layer follows the finger, then flings.
    void UpdateTouchScroll();
    // Input of the overlays the world view draws over entities: the last
    // drawn first, then the rest in slot order.
    void UpdateWorldViewInput(int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom,
                              int32_t offsetX, int32_t offsetY);
    // A tap on the minimap walks there (message 4, trigger 47); the wheel
    // or a pinch over it zooms (2 to 8).
    void UpdateMinimapInput(const vmk::shared_ptr<IfType>& pMinimap, int32_t x, int32_t y, bool pointerInside);
    // The scene's walk click: message 95, the click cross, trigger 47.
    void UpdateWorldClick();
    // While the friends chat changed: its members re-sorted by name and the
    // players' membership marks forgotten (the minimap works them out again).
    void RefreshFriendsChatMarks();
    // Trigger 48 when the tile under the pointer (as the scene's last draw
    // recorded it) changed, or its render level did.
    void UpdateHoveredTile();
    // The minimenu hands over an item a finger drags; true when it became
    // the pressed item.
    bool BeginItemPress(int32_t combinedId, int32_t slot);
    void SetMenuInventorySlot(int32_t slot, const vmk::shared_ptr<IfType>& pComponent);
    bool HasPressedItem() const { return m_itemPress.m_pComponent != nullptr; }
    bool HasPressedComponent() const { return m_componentInput.m_press.m_pPressed != nullptr; }
    bool IsTapModeOne() const;
    // Runs the component's target-enter or target-leave hook at once.
    void RunTargetHook(const vmk::shared_ptr<IfType>& pComponent, bool enter);
    ComponentPressRecord& GetComponentPress() { return m_componentInput.m_press; }
    ComponentScrollRecord& GetTouchScroll() { return m_componentInput.m_scroll; }
    const ItemPressRecord& GetItemPress() const { return m_itemPress; }
    // ---- Entity overlays over the world view (drawing/ClientEntityOverlays.cpp) ----
    // Everything drawn over the scene in 2D (components attached to
    // entities, locations and piles, names, head bars, icons, hitmarks,
    // overhead texts) in the scene's draw order; the rectangle is the world
    // view's as it was drawn.
    void DrawEntityOverlays(int32_t x, int32_t y, int32_t width, int32_t height, int32_t rectIndex);
    // The same over a list of drawn typecodes (the scene's, in draw order).
    void DrawEntityOverlaysFor(const vmk::vector<uint64_t>& drawn, int32_t x, int32_t y, int32_t width,
                               int32_t height, int32_t rectIndex);
    // The flashing icon over a hinted tile.
    void DrawTileHintArrow(int32_t x, int32_t y);
    // Projects a world point into the world view; the position (relative
    // to the view's origin, canvas units) goes to the overlay state, -1, -1
    // when it cannot be seen. True when it can.
    bool ProjectToView(int32_t level, int32_t fineX, int32_t fineZ, int32_t heightOffset);
    void DrawLocOverlays(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t rectIndex);
    void DrawGroundObjOverlays(int32_t level, int32_t x, int32_t z, int32_t rectIndex);
    // The components of `slots` whose anchor mode is `mode`.
    void DrawAttachedOverlays(const vmk::vector<int32_t>& slots, OverlayAnchors& anchors, int32_t mode,
                              int32_t rectIndex);
    // Places one overlay's root by its anchor mode (any mode when `mode`
    // is -1) and draws its tree.
    void DrawOverlayComponent(int32_t slot, OverlayAnchors& anchors, int32_t mode, int32_t rectIndex);
    void DrawEntityOverheads(ClientEntity& entity, OverlayAnchors& anchors, bool isPlayer, int32_t index);
    void DrawHitmarks(ClientEntity& entity, const OverlayAnchors& anchors);
    void DrawOverheadTexts();
    // The friend mark the overhead texts' chat mode 1 asks for (worked out
    // once per player).
    bool IsOverheadFriend(Player& player);
    EntityOverlayState& GetOverlayDrawState() { return m_drawing.GetOverlayDraw(); }
    HintArrowState& GetHintArrow() { return m_drawing.GetOverlayDraw().m_hint; }

private:
    void ReleasePressedComponent();
    void RunTouchHook(const vmk::shared_ptr<IfType>& pSource, const vmk::shared_ptr<IfType>& pTarget, int32_t op,
                      int32_t mouseX, int32_t mouseY);
    bool CanSendDrop(const IfType& component) const;
    void SendDrop(const IfType& dragged, const IfType& target);
    void WalkToMinimapPoint(const IfType& minimap, int32_t dx, int32_t dy);
    void RunWalkTrigger(int32_t tileX, int32_t tileZ);
    ItemPressRecord m_itemPress;

public:
    // ---- Interfaces (ClientInterfaceMessages.cpp) ----
    // The mounted-interface state and its handlers (kinds 12, 38, 61, 64,
    // 65, 78, 88, 94); its host reaches the interface service.
    ClientInterfaceHost& GetInterfaceHost() { return m_interfaceHost; }
    InterfaceMounts& GetInterfaceMounts() { return m_interfaceMounts; }
    const InterfaceMounts& GetInterfaceMounts() const { return m_interfaceMounts; }
    // The ticks since each of five server updates
    // (interfaces/InterfaceUpdateTicks.h).
    InterfaceUpdateTicks& GetInterfaceUpdates() { return m_interfaceUpdates; }
    const InterfaceUpdateTicks& GetInterfaceUpdates() const { return m_interfaceUpdates; }

private:
    ClientInterfaceHost m_interfaceHost{*this};
    InterfaceMounts m_interfaceMounts{m_interfaceHost};
    InterfaceUpdateTicks m_interfaceUpdates;
    // The input state (input/ClientInputState.h), through GetInput.
    ClientInputState m_input;

public:
    // The component property kinds (7, 9, 22, 23, 29, 33, 44, 51, 55, 62,
    // 76, 83, 87). Each reads its whole payload first; null, or why the
    // message was dropped (a short payload, a component outside the
    // interface table or missing, no local player for kind 33).
    const char* HandleIfSetModel(tidemark::CheckedPacket& p);
    const char* HandleIfSetText(tidemark::CheckedPacket& p);
    const char* HandleIfSetColour(tidemark::CheckedPacket& p);
    const char* HandleIfSetObject(tidemark::CheckedPacket& p);
    const char* HandleIfSetNpcHead(tidemark::CheckedPacket& p);
    const char* HandleIfSetPlayerHead(tidemark::CheckedPacket& p);
    const char* HandleIfSetAngle(tidemark::CheckedPacket& p);
    const char* HandleIfSetModelRotation(tidemark::CheckedPacket& p);
    const char* HandleIfClearInv(tidemark::CheckedPacket& p);
    const char* HandleIfSetAnim(tidemark::CheckedPacket& p);
    const char* HandleIfSetHidden(tidemark::CheckedPacket& p);
    const char* HandleIfSetPosition(tidemark::CheckedPacket& p);
    const char* HandleIfSetScrollPos(tidemark::CheckedPacket& p);

    // ---- Clans (ClientClanMessages.cpp) ----
    // The three clan slots, then the guest slot, in the arrays below.
    static constexpr int32_t CLAN_SLOT_COUNT = ClientChat::CLAN_SLOT_COUNT;
    static constexpr int32_t GUEST_CLAN_SLOT = ClientChat::GUEST_CLAN_SLOT;
    // The slot a clan message's first byte selects (bit 7: the guest slot,
    // else the byte), -1 for a byte that names no slot.
    static int32_t GetClanSlot(int32_t slotByte) { return ClientChat::GetClanSlot(slotByte); }
    // Kinds 24, 89, 42, 63. Null, or why the message was dropped.
    const char* HandleClanSettingsFull(tidemark::CheckedPacket& p);
    const char* HandleClanChannelFull(tidemark::CheckedPacket& p);
    const char* HandleClanSettingsDelta(tidemark::CheckedPacket& p);
    const char* HandleClanChannelDelta(tidemark::CheckedPacket& p);

    // The clan state (clan/ClientClans.h): the slots' settings and channel
    // records, the clan and channel stamps (kinds 24, 42, 63 and 89) and the
    // flag that the players' cached clan marks are stale (kinds 24 and 63).
    static_assert(ClientClans::SLOT_COUNT == CLAN_SLOT_COUNT + 1);
    ClientClans& GetClans() { return m_clans; }
    const ClientClans& GetClans() const { return m_clans; }

    // ---- Frame drawing (ClientDraw.cpp) ----
    static constexpr int32_t MAX_SCREEN_RECTS = ClientDrawing::MAX_SCREEN_RECTS;
    static constexpr int32_t MAX_CANVAS_WIDTH = 7680;
    static constexpr int32_t MAX_CANVAS_HEIGHT = 2160;
    // The largest window side asked of the platform, in interface units.
    static constexpr int32_t MAX_WINDOW_EXTENT = 16384;
    // The smallest canvas width of the fixed (non-resizable) mode.
    static constexpr int32_t MIN_FIXED_WIDTH = 765;
    static constexpr int32_t WINDOW_MODE_RESIZABLE = 2;
    static constexpr uint32_t MESSAGE_BOX_WIDTH = 250;
    static constexpr int32_t MESSAGE_LINE_HEIGHT = 13;
    // The client message that tells the server the window mode and size.
    static constexpr int32_t CLIENT_MESSAGE_WINDOW_STATUS = 105;

    // The top-level areas the interface draw painted this frame
    // (ClientDrawing's).
    using ScreenRects = ClientDrawing::ScreenRects;

    // The canvas size from the "WindowMode", "WindowWidth" and
    // "WindowHeight" options, the view and the UI scale.
    void UpdateCanvasSize();
    // A bordered box of centred text at the safe area's corner; with
    // `presentNow` the frame is flipped at once (before a long step).
    void DrawMessageBox(std::string_view text, bool presentNow);
    void DrawInGame();
    void DrawBuildInfo();
    // The audio output players follow the application's pause flag.
    void OnAppActiveChanged(bool active) override;
    // Client message 105 (window mode, game-area size); only while connected.
    void SendWindowStatus();
    // LoadingPleaseWait and, in a phase, the map build's percent.
    vmk::string GetMapBuildText();
    const ScreenRects& GetScreenRects() const { return m_drawing.GetScreenRects(); }
    ScreenRects& GetScreenRects() { return m_drawing.GetScreenRects(); }
    bool IsCanvasResizable() const { return m_drawing.IsCanvasResizable(); }
    int64_t GetLastDrawTimeMs() const { return m_drawing.GetLastDrawTimeMs(); }
    float GetSubTickFraction() const { return m_drawing.GetSubTickFraction(); }


    // Game session. Each entry point lives in its own file: the login
    // sequence and logout (ClientLogin.cpp), the region rebuild and ground
    // objects (ClientRegion.cpp), the server message dispatch
    // (ClientServerMessages.cpp).
    // Ends the session: disconnects and returns to the title screen.
    void Logout();
    // Decodes a region rebuild (the first message of a login, kinds 68 and
    // 86) into the client's region tables and starts the map build.
    void RebuildRegion(bool instanced, CheckedPacket& payload);
    // Takes at most one server message and applies it; false when none was
    // waiting or the message ended the session.
    bool HandleServerMessage();

    // ---- Server message dispatch; session, system and trading messages
    // (ClientServerMessages.cpp, ClientSessionMessages.cpp) ----
    static constexpr int32_t MAX_SERVER_MESSAGES_PER_TICK = 100;
    static constexpr int32_t STOCK_MARKET_SLOTS = 8;
    // The title screen's page that shows the three message lines.
    static constexpr int32_t TITLE_PAGE_MESSAGE_LINES = 24;
    // A lost connection found this long after the last logic pass (the
    // application was in the background) logs out instead of reconnecting.
    static constexpr int64_t RECONNECT_WINDOW_MS = 60000;
    // Kind 97's address and kind 67's host are refused beyond these.
    static constexpr size_t MAX_WEB_ADDRESS_LENGTH = 2048;
    static constexpr size_t MAX_HOST_NAME_LENGTH = 253;

    // Applies one message taken from the connection (the switch over the
    // kinds); false when it ended the session (kinds 50, 60 and 67). The
    // message's packet is left as the handler left it.
    bool ApplyServerMessage(tidemark::ServerMessage& message);
    // The in-game tick's session work (state 30): the countdowns, a lost
    // connection, then up to MAX_SERVER_MESSAGES_PER_TICK server messages
    // and, still in the game, the location changes' step.
    void UpdateGame();
    // Logs out (a logout was requested, or the application was away too
    // long), or moves to the reconnect state 40.
    void OnConnectionLost();
    // The connection the client talks through from now on (the previous
    // one is shut down): for tests and tools that log in themselves.
    void SetServerConnection(vmk::unique_ptr<tidemark::ServerConnection> pConnection);
    // Applies a world as the current one: its host, id, flags and game
    // ports, the members setting and the remembered world. False, with
    // nothing changed, for a host that cannot be connected to or a world
    // whose game port does not exist.
    bool SetCurrentWorld(const WorldEntry& entry);
    // One step of the world list's download; true on the call that installed
    // a new list.
    bool UpdateWorldList();
    // A host name or address the login may connect to (no port, path, user
    // or control character).
    static bool IsUsableHost(std::string_view host);
    // At login completion: eight empty offers and no list.
    void ResetStockMarket();
    const StockMarketOffer& GetStockMarketOffer(int32_t slot) const { return m_stockMarketOffers[slot]; }
    const StockMarketOfferList* GetStockMarketList() const { return m_pStockMarketList.get(); }
    int64_t GetLastServerMessageTime() const { return m_session.GetLastServerMessageTime(); }
    // The session area (session/ClientSession.h): the connection, the login
    // and the account, the reconnect's and the logout's countdowns.
    ClientSession& GetSession() { return m_session; }
    const ClientSession& GetSession() const { return m_session; }
    // The stock market's change stamps and world order
    // (stockmarket/ClientStockMarket.h); the offer slots and the list above.
    ClientStockMarket& GetStockMarket() { return m_stockMarket; }
    const ClientStockMarket& GetStockMarket() const { return m_stockMarket; }
    // ---- Login sequence, logout and the local player (ClientLogin.cpp) ----
    static constexpr int32_t MAX_PLAYERS = 2048; // PLAYER_SLOT_COUNT
    static constexpr int32_t MAX_REMEMBERED_VALUES = ClientSession::MAX_REMEMBERED_VALUES;
    static constexpr int32_t UID_SIZE = ClientSession::UID_SIZE;
    static constexpr int32_t CLIENT_MESSAGE_PLATFORM_VALUES = 83;
    // One step of the login with the game server (states 20, 40 and 50).
    void UpdateLogin();
    // A login succeeded: the per-session state starts afresh.
    void CompleteLogin();
    // A reconnect succeeded: back into the running game (state 30).
    void CompleteReconnect();
    void ShowPendingTransactionsPrompt();
    // Back to the title screen (state 10), with its assets.
    void ReturnToTitle();
    // The identity block the server sent (kind 46) at `offset` of the
    // message: kept and written to the uid file. False when the message
    // does not hold 24 bytes there.
    bool StoreUid(const CheckedPacket& message, uint64_t offset) { return m_session.StoreUid(message, offset); }
    // The 24 identity bytes of the login message: the block the server gave
    // in this run, else the uid file's.
    void GetUidBlock(uint8_t (&uid)[UID_SIZE]) const { m_session.GetUidBlock(uid); }
    // A new `Player` in the table at `index` (the old one released).
    vmk::shared_ptr<Player> CreatePlayer(int32_t index) { return m_entities.CreatePlayer(index); }
    // The level the client shows (the build area's); the world takes it too
    // once it exists.
    void SetCurrentLevel(int32_t level) { m_buildArea.SetCurrentLevel(level); }
    // The local player's display name; empty without a local player.
    const vmk::string& GetLocalPlayerName() const;
    tidemark::AccountLogin& GetLoginManager() { return m_session.GetLoginManager(); }
    ReceivePlayerPositions& GetPlayerPositions() { return *m_pPlayerPositions; }
    // The value remembered for a login-name hash, or 0.
    uint32_t GetRememberedValue(int32_t hash) const { return m_session.GetRememberedValue(hash); }
    void SetRememberedValue(int32_t hash, uint32_t value) { m_session.SetRememberedValue(hash, value); }
    const uint32_t* GetPreviousSeedWords() const { return m_session.GetPreviousSeedWords(); }
    // The rights level from which an account is staff (in the live game it
    // sees hidden players).
    static constexpr int32_t STAFF_RIGHTS_LEVEL = 2;
    // ---- Region rebuild and ground objects (ClientRegion.cpp); the build
    // area (buildarea/ClientBuildArea.h) holds their tables ----
    static constexpr int32_t LEVEL_COUNT = ClientBuildArea::LEVEL_COUNT;
    static constexpr int32_t BUILD_AREA_SIZE = ClientBuildArea::BUILD_AREA_SIZE;
    static constexpr int32_t BUILD_AREA_ZONES = ClientBuildArea::BUILD_AREA_ZONES;
    static constexpr int32_t NPC_SLOT_COUNT = ClientEntities::NPC_SLOT_COUNT;
    static constexpr int32_t PLAYER_SLOT_COUNT = ClientEntities::PLAYER_SLOT_COUNT;
    // The map archive, which holds each map square's terrain, locations and
    // environment groups.
    static constexpr int32_t MAP_ARCHIVE = 5;
    static constexpr int32_t SERVER_KIND_REBUILD_REGION = 68;
    static constexpr int32_t SERVER_KIND_REBUILD_REGION_INSTANCED = 86;
    static constexpr int32_t CLIENT_MESSAGE_FOCUS_POSITION = 6;
    static constexpr int32_t CLIENT_MESSAGE_MAP_LOADED = 61;
    // A template whose source zone x is this or more is an empty zone.
    static constexpr int32_t TEMPLATE_ZONE_X_LIMIT = 800;

    using MapSquare = ClientBuildArea::MapSquare;
    using ZoneTemplate = ClientBuildArea::ZoneTemplate;

    // Moves the build area to the centre zone and switches to the map
    // build; with `skipIfUnchanged`, a centre equal to the last one does
    // nothing.
    void StartRegionRebuild(int32_t zoneX, int32_t zoneZ, bool skipIfUnchanged);
    // The build area's origin moved by (dx, dz) tiles: what is anchored to
    // its tiles (spot animations on tiles, the map flag, the minimenu's tile
    // entries, the camera and its focus) moves by (-dx, -dz).
    void RebaseTileEntries(int32_t dx, int32_t dz);
    // Rebuilds the World's ground-object stack of a build-area tile on the
    // current level and runs the stack trigger. Tiles are 0-103.
    void UpdateGroundObjStack(int32_t x, int32_t z);
    // The piles' cap, order and values (ClientBuildArea).
    static constexpr size_t GROUND_OBJ_PILE_CAP = ClientBuildArea::GROUND_OBJ_PILE_CAP;
    static int64_t GetGroundObjValue(GroundObject& object) { return ClientBuildArea::GetGroundObjValue(object); }
    static int64_t WorkOutGroundObjValue(GroundObject& object)
    {
        return ClientBuildArea::WorkOutGroundObjValue(object);
    }
    vmk::shared_ptr<GroundObject> InsertGroundObject(GroundObjList& list, vmk::shared_ptr<GroundObject> pObject)
    {
        return m_buildArea.InsertGroundObject(list, std::move(pObject));
    }
    void SetGroundObjCount(GroundObjList& list, size_t position, int32_t count)
    {
        ClientBuildArea::SetGroundObjCount(list, position, count);
    }
    static void OrderGroundObjList(GroundObjList& list) { ClientBuildArea::OrderGroundObjList(list); }
    // The source coordinate of an absolute coordinate in an instanced
    // region; any other coordinate comes back unchanged.
    game::Coord GetTemplateCoord(const game::Coord& coord) const;
    // Client message 61: the map build finished.
    void SendMapLoaded();
    // Client message 6; bit 0 of `flags` sends the build area's focus
    // position value (`GetBuildArea().GetFocusPositionValue()`).
    void SendFocusPosition(int32_t x, int32_t z, int32_t level, int32_t flags);

    // The build area (buildarea/ClientBuildArea.h): the origin, the level
    // shown, the zone base and the last rebuild's centre; the region's
    // squares and zone templates, the ground-object piles, the collision maps
    // and the pending location changes.
    ClientBuildArea& GetBuildArea() { return m_buildArea; }
    const ClientBuildArea& GetBuildArea() const { return m_buildArea; }
    // The ground-object list of a build-area tile (level 0-3, x and z 0-103);
    // outside the area an empty list (warned).
    GroundObjList& GetGroundObjList(int32_t level, int32_t x, int32_t z)
    {
        return m_buildArea.GetGroundObjList(level, x, z);
    }
    // The squares of the last rebuild, in the order they were listed.
    const vmk::vector<MapSquare>& GetRegionSquares() const { return m_buildArea.GetRegionSquares(); }
    vmk::vector<MapSquare>& GetRegionSquares() { return m_buildArea.GetRegionSquares(); }
    const ZoneTemplate& GetZoneTemplate(int32_t level, int32_t zoneX, int32_t zoneZ) const
    {
        return m_buildArea.GetZoneTemplate(level, zoneX, zoneZ);
    }
    bool IsRegionInstanced() const { return m_buildArea.IsRegionInstanced(); }
    bool IsMapBuildRegionMode() const { return m_buildArea.IsRegionInstanced(); }

    // ---- The map build (ClientMapBuild.cpp) ----
    // State 25, once per tick: waits for the squares' files and the loc
    // models, then builds the whole scene in one call and enters state 30.
    void BuildMap();
    // Client message 61, unless the connection is being dropped.
    void SendMapBuildKeepAlive();
    // The 32-bit value of client message 64, which the game server checks
    // (docs/map-build.md).
    static constexpr uint32_t MAP_BUILT_CHECK_VALUE = 0x2F6D6231;
    static constexpr int32_t CLIENT_MESSAGE_MAP_BUILT = 64;
    static constexpr int32_t CLIENT_MESSAGE_MAP_ENTERED = 92;
    // Puts an archive opened elsewhere in its slot, for callers that run
    // without the loading stage (tests, tools).
    void SetArchive(int32_t archiveId, vmk::shared_ptr<tidemark::Xr4> pArchive);

    // The absolute tile of the build area's south-west corner, and the
    // level the client shows (0-3); the build area holds them (set them
    // through `GetBuildArea()`).
    int32_t GetMapBaseX() const { return m_buildArea.GetMapBaseX(); }
    int32_t GetMapBaseZ() const { return m_buildArea.GetMapBaseZ(); }
    int32_t GetCurrentLevel() const { return m_buildArea.GetCurrentLevel(); }
    // The build-area tile of the zone the zone messages work on.
    int32_t GetZoneX() const { return m_buildArea.GetZoneX(); }
    int32_t GetZoneZ() const { return m_buildArea.GetZoneZ(); }

    // ---- NPC information and the entity tables: the entities area
    // (entities/ClientEntities.h) holds them; these forward. ----
    static constexpr int32_t SERVER_KIND_NPC_INFO_SMALL = ClientEntities::SERVER_KIND_NPC_INFO_SMALL;
    static constexpr int32_t SERVER_KIND_NPC_INFO_LARGE = ClientEntities::SERVER_KIND_NPC_INFO_LARGE;
    static constexpr int32_t SERVER_KIND_NPC_INFO_SMALL_EXT = ClientEntities::SERVER_KIND_NPC_INFO_SMALL_EXT;
    static constexpr int32_t SERVER_KIND_NPC_INFO_LARGE_EXT = ClientEntities::SERVER_KIND_NPC_INFO_LARGE_EXT;
    static constexpr int32_t NPC_UPDATE_LIST_CAPACITY = ClientEntities::NPC_UPDATE_LIST_CAPACITY;
    static constexpr int32_t NPC_REMOVAL_LIST_CAPACITY = ClientEntities::NPC_REMOVAL_LIST_CAPACITY;

    ClientEntities& GetEntities() { return m_entities; }
    const ClientEntities& GetEntities() const { return m_entities; }
    bool HandleNpcInfo(int32_t kind, tidemark::CheckedPacket& in) { return m_entities.HandleNpcInfo(kind, in); }
    bool DecodeNpcInfo(tidemark::CheckedPacket& in, bool largeView) { return m_entities.DecodeNpcInfo(in, largeView); }
    void RemoveNpc(int32_t index) { m_entities.RemoveNpc(index); }
    // The NPC in slot `index`, or null (also for an index of 32768 or more).
    NPC* GetNpc(uint32_t index) const { return m_entities.GetNpc(index); }
    vmk::shared_ptr<NPC> GetNpcRef(int32_t index) const { return m_entities.GetNpcRef(index); }
    int32_t GetNpcCount() const { return m_entities.GetNpcCount(); }
    int32_t GetNpcIndexAt(int32_t position) const { return m_entities.GetNpcIndexAt(position); }
    bool IsNpcInfoExtended() const { return m_entities.IsNpcInfoExtended(); }
    void RemovePlayer(int32_t index) { m_entities.RemovePlayer(index); }
    int32_t GetPriorityPlayerIndex() const { return m_entities.GetPriorityPlayerIndex(); }
    // The local player (null before the first player information) and its
    // index from the login.
    const vmk::shared_ptr<Player>& GetLocalPlayer() const { return m_entities.GetLocalPlayer(); }
    int32_t GetLocalPlayerIndex() const { return m_entities.GetLocalPlayerIndex(); }

    // ---- Client variables and entity overlays ----
    // The store of client variables, built by the loading stage (null
    // before); the in-game cycle saves it when due, logout and quit when
    // it holds unsaved values.
    // The variables area holds it (`GetVariables().SetClientVars`).
    ClientVarValues* GetClientVars() const { return m_variables.GetClientVars(); }
    // The interface overlays scripts attach to tiles, locations and
    // entities; lives as long as the client.
    EntityOverlays& GetEntityOverlays() { return *m_drawing.GetEntityOverlays(); }
    // Gives back the overlay slots the entity holds and empties its set.
    void FreeEntityOverlays(ClientEntity& entity) { m_entities.FreeEntityOverlays(entity); }

    // ---- Collision maps: the build area holds them ----
    // The walking flags of a level's build-area tiles (104 x 104 from the
    // build area's tile 0, 0), which live as long as the client; null for a
    // level outside 0-3.
    CollisionMap* GetCollisionMap(int32_t level) { return m_buildArea.GetCollisionMap(level); }
    // The four levels' maps start afresh (borders blocked, the rest not
    // loaded): the region rebuild, the map build and logout.
    void ResetCollisionMaps() { m_buildArea.ResetCollisionMaps(); }

    // ---- Camera, minimap, music and sound messages (ClientCameraMessages.cpp,
    // ClientSoundMessages.cpp) ----
    static constexpr int32_t CAMERA_SHAKE_AXES = ClientCamera::SHAKE_AXES;
    // A move or look-at acceleration from this on places the camera at once.
    static constexpr int32_t CAMERA_JUMP_ACCELERATION = 100;
    static constexpr int32_t CAMERA_PITCH_MIN = 128;
    static constexpr int32_t CAMERA_PITCH_MAX = 383;
    static constexpr int32_t CAMERA_FOCUS_FOLLOW = ClientCamera::FOCUS_FOLLOW;
    static constexpr int32_t CAMERA_FOCUS_FREE = ClientCamera::FOCUS_FREE;
    static constexpr int32_t SONG_NONE = -1;
    static constexpr int32_t SONG_FADE = 2;
    static constexpr int32_t DEFAULT_MIDI_VOLUME = 25;
    static constexpr int32_t DEFAULT_WAVE_VOLUME = 50;

    // The server-driven camera's move and look-at targets and its shake
    // axes (camera/ClientCamera.h).
    using CameraTarget = ClientCamera::CameraTarget;
    using CameraShake = ClientCamera::CameraShake;

    // Each reads its whole payload before it changes anything: null, or
    // why the message was dropped.
    const char* HandleCamMoveTo(tidemark::CheckedPacket& p);
    const char* HandleCamLookAt(tidemark::CheckedPacket& p);
    const char* HandleCamSetSpeeds(tidemark::CheckedPacket& p);
    const char* HandleCamReset();
    const char* HandleCamShake(tidemark::CheckedPacket& p);
    const char* HandleSetCameraFocusMode(tidemark::CheckedPacket& p);
    const char* HandleSetCameraFocusToken(tidemark::CheckedPacket& p);
    const char* HandleSetMinimapState(tidemark::CheckedPacket& p);
    const char* HandlePlaySong(tidemark::CheckedPacket& p);
    const char* HandlePlayJingle(tidemark::CheckedPacket& p);
    const char* HandlePlaySoundEffect(tidemark::CheckedPacket& p);
    // The ground height at a fine position of the current level; 0 off the
    // build area, where the scene has no heights.
    int32_t GetCameraGroundHeight(int32_t fineX, int32_t fineZ);

    // ---- The camera step (camera/ClientCameraStep.cpp) ----
    static constexpr int32_t CLIENT_MESSAGE_LEAVE_FREE_CAMERA = 2;
    static constexpr int32_t FOCUS_REPORT_TICKS = 50;
    // The tick's camera: the orbit step, then the server-driven camera or
    // its glide back to the orbit camera.
    void UpdateCameraStep();
    // The focus (following the local player or flying freely), the pitch
    // floor, and the orbit pitch and yaw from the keys or a camera drag.
    void UpdateCamera();
    // The camera by touch: a one-finger camera drag sets the turning speeds.
    // The tick's touch step runs it; the camera step runs it when that did not.
    void UpdateTouchCamera();
    // The drawn camera towards a position and angles, at the move and
    // look-at targets' speeds.
    void MoveCameraTowards(int32_t targetX, int32_t targetZ, int32_t targetY);
    void TurnCameraTowards(int32_t targetPitch, int32_t targetYaw);
    // The server-driven camera towards its move target, looking at its
    // look-at target.
    void UpdateServerCamera();
    // Client message 2, and the camera follows the local player again.
    void LeaveFreeCamera();
    // The world view's camera from a focus, angles and zoom for a view of
    // `viewHeight` pixels: the drawn camera, or the orbit values while the
    // server drives the drawn one. Also the staff's focus report.
    void SetCameraFromFocus(int32_t focusX, int32_t focusY, int32_t focusZ, int32_t pitch, int32_t yaw,
                            int32_t zoom, int32_t viewHeight);
    // The world view's camera for this frame: the orbit around the focus
    // at the pitch and yaw the tick has reached so far (at least the pitch
    // floor), at a distance growing with the pitch.
    void PlaceOrbitCamera(int32_t viewHeight);
    // The orbit angles as a script sets them; the turning stops.
    void SetCameraAngle(int32_t pitch, int32_t yaw);
    // The camera's state (camera/ClientCamera.h): the orbit camera, the
    // drawn camera and the server-driven camera's targets, shakes, focus
    // mode and token.
    ClientCamera& GetCamera() { return m_camera; }
    const ClientCamera& GetCamera() const { return m_camera; }

    // Music: -1 stops the song (unless a jingle plays); another id starts it
    // (at a music volume above 0 and with no jingle playing). Either way the
    // id becomes the current song, which a jingle's end resumes.
    void ChangeSong(int32_t id);
    // Plays a jingle over the song (an id other than -1, music volume above
    // 0).
    void StartJingle(int32_t id);
    // Queues a sound effect heard everywhere, unless `loops` is 0, the
    // effect volume is 0 or the queue is full.
    void QueueSoundEffect(int32_t id, int32_t loops, int32_t delay);
    // Queues a packed frame sound (id << 8 | loops << 4 | range in tiles)
    // heard from the tile of the fine position; nothing for 0. The callers
    // check the gates.
    void QueueAreaSound(int32_t sound, int32_t fineX, int32_t fineZ);
    // The area sound of a sequence's frame (by frame index, or by frame
    // number for a frame-keyed sequence), unless the queue is full or the
    // ambient volume is 0.
    void QueueSequenceSound(const tidemark::SeqType& seq, int32_t frameIndex, int32_t fineX, int32_t fineZ);
    void QueueSequenceSoundByFrame(const tidemark::SeqType& seq, int32_t frame, int32_t fineX, int32_t fineZ);
    // The tick's step over the effect queue: due effects load, start and
    // go; then a jingle's end resumes the song.
    void UpdateSoundEffects();
    // A script's player option `kind` (1 to 7) on the first visible player
    // but the local one whose name equals `name` (normalised in the game
    // mode): kinds 1, 4, 6 and 7 send their player-option message with its
    // index, the others nothing. No such player: a chat line of type 4,
    // "Unable to find " and the name as given.
    void DoPlayerOpByName(int32_t kind, std::string_view name);
    // Plays haptic preset 0 to 6 on the main thread (another value, or no
    // application, plays nothing).
    void PlayHaptic(int32_t preset);
    // The game options "MidiVolume" and "WaveVolume" (0 to 100).
    int32_t GetMidiVolume() const;
    int32_t GetWaveVolume() const;

    // The minimap's state (buildarea/ClientMinimap.h): the server's minimap
    // state, the image's scale, level, pixels and sprite, its icons, the
    // highlight squares, the map-scene sprites and the hovered minimap.
    ClientMinimap& GetMinimap() { return m_minimap; }
    const ClientMinimap& GetMinimap() const { return m_minimap; }
    // The minimap's pixels per tile (2-8); its image is scale x 104 + 96
    // pixels square. A new scale rebuilds the current level's image.
    int32_t GetMinimapScale() const { return m_minimap.GetScale(); }
    void SetMinimapScale(int32_t scale);
    // The sound state (audio/ClientSound.h): the current song, the jingle
    // flag and the queue of sound effects.
    static_assert(ClientSound::NO_SONG == SONG_NONE);
    ClientSound& GetSound() { return m_sound; }
    const ClientSound& GetSound() const { return m_sound; }

    // The client cycle (one per 20 ms tick of the running game): the
    // client's own, which the in-game tick advances.
    int32_t GetCycle() const { return m_cycle; }
    void SetCycle(int32_t cycle) { m_cycle = cycle; }

    // ---- The in-game tick's own steps (ClientServerMessages.cpp) ----
    static constexpr int32_t CLIENT_MESSAGE_IDLE_LOGOUT = 66;
    static constexpr int32_t LOGOUT_COUNTDOWN_TICKS = 250;
    // Overhead texts of the players, then of the NPCs, count down; those
    // that reach 0 on this tick are emptied.
    void UpdateOverheadTextTimers();
    // The tick's input: the wheel, the touch controller's tables and the
    // queued events, which stamp the last input time.
    void TakeInput();
    // Message 66 on every tick once five minutes passed without input.
    void SendIdleLogout();
    // The map-element icons of the placed locations, per level, drawn over
    // the minimap image.
    void AddMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
    {
        m_minimap.GetIcons().Add(level, x, z, elementId);
    }
    const MinimapIcons& GetMinimapIcons() const { return m_minimap.GetIcons(); }
    // The minimap image: (104 x scale + 96) pixels a side of opaque colour,
    // row by row; tile (x, z) covers the scale x scale square from row
    // 48 + scale x (103 - z), column 48 + scale x x.
    static constexpr int32_t MINIMAP_MARGIN = 48;
    static constexpr int32_t MINIMAP_MIN_SCALE = 2;
    static constexpr int32_t MINIMAP_MAX_SCALE = 8;
    int32_t GetMinimapImageSide() const;
    const vmk::vector<uint32_t>& GetMinimapPixels() const { return m_minimap.GetPixels(); }
    // Draws the whole image of a level: the ground, then the locations'
    // marks (a tile flagged for the level below is drawn into it too).
    void BuildMinimap(int32_t level);
    void DrawMinimapLevel(int32_t level);
    // The wall lines, diagonal wall and map-scene sprites of one tile whose
    // square starts at pixel `index`.
    void DrawMinimapLoc(int32_t scale, int32_t index, int32_t level, int32_t x, int32_t z, uint32_t wallColour,
                        uint32_t doorColour);
    void DrawMinimapSceneSprite(int32_t mapSceneId, int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ,
                                int32_t offset, bool enlarge);

    // ---- Minimap and compass drawing (drawing/ClientMinimapDraw.cpp) ----
    // Graphics-defaults sprite items they draw with (docs/minimap.md).
    static constexpr int32_t MINIMAP_COMPASS_ITEM = 1;
    static constexpr int32_t MINIMAP_MARKERS_ITEM = 6;
    static constexpr int32_t MINIMAP_DOTS_ITEM = 8;
    static constexpr int32_t MINIMAP_EDGE_ARROW_ITEM = 9;
    // Map markers and map dots by index.
    static constexpr int32_t MINIMAP_MARKER_FLAG = 0;
    static constexpr int32_t MINIMAP_MARKER_HINT = 1;
    static constexpr int32_t MINIMAP_DOT_OBJECT = 0;
    static constexpr int32_t MINIMAP_DOT_NPC = 1;
    static constexpr int32_t MINIMAP_DOT_PLAYER = 2;
    static constexpr int32_t MINIMAP_DOT_FRIEND = 3;
    static constexpr int32_t MINIMAP_DOT_TEAM = 4;
    static constexpr int32_t MINIMAP_DOT_FRIENDS_CHAT = 5;
    static constexpr int32_t MINIMAP_DOT_CLAN = 6;
    // The minimap of the build area around the local player, turned with
    // the camera and clipped to the spans of the component's graphic: the
    // image, highlights, map functions, dots, the hint, the flag and the
    // local player's mark. Content type 1338.
    void DrawMinimap(const IfType& component, int32_t x, int32_t y, int32_t rectIndex);
    // The compass sprite turned with the camera. Content type 1339.
    void DrawCompass(const IfType& component, int32_t x, int32_t y);
    // A marker (dx, dy) minimap pixels from the local player (dy grows
    // northwards): nothing beyond 80 pixels, masked beyond 50.
    void DrawMinimapSprite(int32_t x, int32_t y, int32_t dx, int32_t dy, const tidemark::Sprite32* pSprite,
                           const tidemark::GraphicMask& mask);
    // A hint target: the marker when near, the edge arrow pointing at it
    // from 65 to 300 pixels, nothing beyond.
    void DrawMinimapEdgeArrow(int32_t x, int32_t y, int32_t dx, int32_t dy, const tidemark::Sprite32* pSprite,
                              const tidemark::GraphicMask& mask);
    // A highlighted tile's square, turned with the camera about its corner.
    void DrawMinimapHighlight(int32_t x, int32_t y, int32_t dx, int32_t dy, const tidemark::HighlightRecord& highlight,
                              const tidemark::GraphicMask& mask);
    static vmk::shared_ptr<tidemark::Sprite32> MakeMinimapHighlightSprite(int32_t scale,
                                                                         const tidemark::HighlightRecord& highlight);
    // The dot a player shows on the minimap (the social marks worked out
    // once per player).
    int32_t GetMinimapPlayerDot(Player& player);
    // The highlight squares' cache (ClientMinimap::GetHighlightSprites) is
    // emptied on a new scale and when it holds this many.
    static constexpr size_t MINIMAP_HIGHLIGHT_CACHE_LIMIT = 256;

    // ---- Player information (ReceivePlayerPositions.cpp) ----
    // Kind 49. A message the client cannot follow has been warned about and
    // ends the connection; false then.
    bool HandlePlayerInfo(tidemark::CheckedPacket& in);
    // Starts sequence `id` on a player or NPC after `delay` cycles (-1
    // stops it): the same sequence restarts or keeps by its replay mode,
    // another replaces the running one when its priority is not lower.
    void SetEntitySequence(ClientEntity& entity, int32_t id, int32_t delay)
    {
        m_entities.SetEntitySequence(entity, id, delay);
    }
    // The movement and animation step of every listed player (trigger 49
    // for one whose route length changed), of one player or NPC, and of
    // the NPCs in view (trigger 50).
    void UpdatePlayerMovement();
    void UpdateEntityMovement(ClientEntity& entity) { m_entities.UpdateEntityMovement(entity); }
    void UpdateNpcs() { m_entities.UpdateNpcs(); }

    // ---- Zone messages and world effects (ClientZoneMessages.cpp,
    // ClientWorldMessages.cpp) ----
    // A zone is 8 x 8 tiles; the zone messages address a tile of the zone
    // whose base (build-area tiles) kinds 45, 11 and 81 set.
    static constexpr int32_t ZONE_SIZE = 8;
    static constexpr int32_t ZONE_MESSAGE_COUNT = 10;
    static constexpr int32_t GROUND_OBJ_ADDED_TRIGGER = 39;
    static constexpr int32_t GROUND_OBJ_REMOVED_TRIGGER = 40;
    static constexpr int32_t GROUND_OBJ_COUNT_TRIGGER = 46;
    static constexpr int32_t MAP_FLAG_TRIGGER = ClientEntities::MAP_FLAG_TRIGGER;
    static constexpr int32_t TARGET_MARKER_TILE = ClientEntities::TARGET_MARKER_TILE;

    // A pending change of the location on a tile's layer, applied and ended
    // by the in-game tick's location-change step.
    using LocChange = zun::LocChange;

    // Zone message `number` (0-9) at the packet's position, read whole
    // before it acts; null, or why it was refused (nothing changed then). A
    // tile outside the build area is no fault: the message does nothing.
    const char* DecodeZoneMessage(int32_t number, tidemark::CheckedPacket& in);
    // The zone-message number of a message kind, -1 for another kind.
    static int32_t GetZoneMessageNumber(int32_t kind);
    // Kinds 45, 11 and 81; the batch warns about its first bad entry itself
    // and stops there, keeping what the entries before it did.
    const char* HandleSetZoneBase(tidemark::CheckedPacket& in);
    const char* HandleZoneClear(tidemark::CheckedPacket& in);
    void HandleZoneBatch(tidemark::CheckedPacket& in);
    // The world's entity and effect messages (kinds 28, 53, 56, 98 to 103);
    // the entities area handles those of entities and effects.
    void HandleResetAnims() { m_entities.HandleResetAnims(); }
    const char* HandleNpcAnim(tidemark::CheckedPacket& in) { return m_entities.HandleNpcAnim(in); }
    const char* HandleSpotAnimAt(tidemark::CheckedPacket& in) { return m_entities.HandleSpotAnimAt(in); }
    const char* HandleNpcSpotAnim(tidemark::CheckedPacket& in) { return m_entities.HandleNpcSpotAnim(in); }
    const char* HandlePlayerSpotAnim(tidemark::CheckedPacket& in) { return m_entities.HandlePlayerSpotAnim(in); }
    const char* HandleProjectileAt(tidemark::CheckedPacket& in);
    const char* HandleLocAnimAt(tidemark::CheckedPacket& in);
    const char* HandleSetTargetMarker(tidemark::CheckedPacket& in) { return m_entities.HandleSetTargetMarker(in); }
    const char* HandleSetMapFlag(tidemark::CheckedPacket& in) { return m_entities.HandleSetMapFlag(in); }
    // Records a pending location change, or updates the one of that slot;
    // nothing for a slot outside the build area.
    void QueueLocChange(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t newId, int32_t newShape,
                        int32_t newRotation, int32_t startDelay, int32_t duration);
    // Animates the parts of the location on a tile's layer for the shape
    // sent (kinds 98 and zone message 4).
    void AnimateLocAt(int32_t x, int32_t z, int32_t shape, int32_t rotation, int32_t seqId);
    // A projectile between two build-area tiles (zone message 7, kind 103);
    // nothing for id 65535 or a tile outside the area. Heights are offsets
    // above the ground, delays are from the current cycle.
    void LaunchProjectile(int32_t id, int32_t sourceX, int32_t sourceZ, int32_t targetX, int32_t targetZ,
                          int32_t startHeight, int32_t endHeight, int32_t startDelay, int32_t endDelay, int32_t slope,
                          int32_t startDistance, int32_t target);
    // The first ground object of that id on a build-area tile, or null.
    vmk::shared_ptr<GroundObject> FindGroundObject(int32_t level, int32_t x, int32_t z, int32_t id);
    // The per-frame walk of the spot animations and projectiles: those on
    // another level or finished leave the list, those not started yet wait,
    // the others advance by `cycles` and go into this frame's scene.
    void UpdateSpotAnims(int32_t cycles) { m_entities.UpdateSpotAnims(cycles); }
    void UpdateProjectiles(int32_t cycles) { m_entities.UpdateProjectiles(cycles); }
    void CheckDestinationReached() { m_entities.CheckDestinationReached(); }

    // ---- Location changes (ClientLocChanges.cpp) ----
    static constexpr int32_t LOC_ADDED_TRIGGER = 37;
    static constexpr int32_t LOC_REMOVED_TRIGGER = 38;
    // The in-game tick's step over the pending changes, in the order they
    // came: a change waits for its start delay and its models, replaces what
    // stands on its slot, and when its duration runs out the previous
    // location comes back and the record goes.
    void UpdateLocChanges();
    // Replaces the location on a tile's layer (tiles 1-102; in low memory
    // only on the current level) with `newId` (-1: nothing), keeping the
    // collision map, the overlays, the minimap icons and the scripts in step.
    void ApplyLocChange(int32_t level, int32_t layer, int32_t x, int32_t z, int32_t newId, int32_t rotation,
                        int32_t shape);
    // A location was placed: its trigger (when interactive) and its minimap
    // icon.
    void OnLocAdded(const LocInfo& loc);
    // What stands on a tile's layer (id -1, rotation 0, shape 0: nothing).
    LocSlot GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer);
    // Whether the loc of `typecode` still stands on its layer of tile (x, z)
    // at the current level (the pick list may be a draw old).
    bool IsLocPresent(int32_t x, int32_t z, uint64_t typecode);
    // The change's previous location, read again from the scene.
    void ReadLocChangeOldLoc(LocChange& change);
    // After a map build: the changes that end go, the permanent ones take
    // their previous location from the new scene and apply again at the
    // next step.
    void RenewLocChanges();

protected:
    // Tick steps.
    void RunBookkeeping();
    void DispatchState(tidemark::Pix2D& surface);
    void ResetLoadingPace();

private:
    // The camera's state (camera/ClientCamera.h), through GetCamera.
    ClientCamera m_camera;
    // The minimap's state (buildarea/ClientMinimap.h), through GetMinimap.
    ClientMinimap m_minimap;
    // The sound state (audio/ClientSound.h), through GetSound.
    ClientSound m_sound;
    // The clan state (clan/ClientClans.h), through GetClans.
    ClientClans m_clans;
    // The stock market's stamps and world order
    // (stockmarket/ClientStockMarket.h), through GetStockMarket.
    ClientStockMarket m_stockMarket;
    // The console's kept requests (debug/ClientDebugFlags.h), through
    // GetDebugFlags.
    ClientDebugFlags m_debugFlags;
    struct TimerEntry {
        int64_t m_dueMs = 0;
        int64_t m_intervalMs = 0;
        TimerFunction m_function;
        // Tells an entry from one that replaced it under the same id.
        uint64_t m_generation = 0;
    };

    // A request for the address, or a failed fetch when none may be made.
    bool StartConfigRequest(std::string_view url);
    // The state after a fetched document, or after a fetch that failed.
    void OnConfigFetched();
    void ApplyWithoutDocument();

    // Server message handlers (ClientSessionMessages.cpp). Each reads
    // every field before it changes anything; bad data drops the message
    // with a warning. False: the session ended.
    void HandleIgnoredText(tidemark::CheckedPacket& p);
    void HandlePing(tidemark::CheckedPacket& p);
    void HandleUpdateIdentityBlock(tidemark::CheckedPacket& p);
    bool HandleLogoutWithReason(tidemark::CheckedPacket& p);
    bool HandleSwitchWorld(tidemark::CheckedPacket& p);
    void HandleSetRebootTimer(tidemark::CheckedPacket& p);
    void HandleOpenWebAddress(tidemark::CheckedPacket& p);
    void HandleUpdateStockMarketSlot(tidemark::CheckedPacket& p);
    void HandleUpdateStockMarketList(tidemark::CheckedPacket& p);
    // The map build's progress back to nothing done.
    void ResetMapBuildProgress();

    // Loading stage.
    void SetLoadingStep(std::string_view text, int32_t percent);
    void SetLoadingProgressStep(std::string_view entry, int32_t value, int32_t percent);
    bool OpenArchives();
    int32_t SumIndexPercents();
    void LoadConfigTypes();
    bool LoadDefaultsSprites();
    void EnterTitleState(int32_t state);
    // Drops what the stage loaded and the archive handles (before the loader).
    void ReleaseLoadedContent();

    // The scene, over the map build's corner heights; it outlives the
    // services, which act on it.
    vmk::unique_ptr<tidemark::World> m_pWorld;
    vmk::unique_ptr<ClientBuildHost> m_pMapBuildHost;
    // Declared after the World: destroyed (and so saved) first.
    vmk::unique_ptr<HighlightHost> m_pHighlightHost;
    vmk::unique_ptr<HighlightManager> m_pHighlights;
    AmbientSounds m_ambientSounds;
    // The cycle of the previous ambient sound update.
    int32_t m_ambientSoundCycle = 0;
    int32_t m_missingModelCount = 0;
    ClientApp* m_pApplication;
    ClientServices m_services;
    LogicThreadLoop* m_pLogicLoop = nullptr;
    FilePath m_dataFolder;

    // Frame drawing.
    // Interface drawing's own steps (ClientInterfaceDraw.cpp).
    static constexpr int32_t NO_RECTANGLE = -2;
    void DrawInterfaceLevel(const ComponentList& list, int32_t parentLayer, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, int32_t xOffset, int32_t yOffset, int32_t rectIndex, bool dynamicList);
    void DrawComponentContent(const ComponentList& list, int32_t parentLayer, IfType& component, int32_t x,
                              int32_t y, int32_t transparency, int32_t left, int32_t top, int32_t right,
                              int32_t bottom);
    void DrawGraphicComponent(IfType& component, int32_t x, int32_t y, int32_t transparency, int32_t left,
                              int32_t top, int32_t right, int32_t bottom);
    void DrawInventoryComponent(const ComponentList& list, int32_t parentLayer, IfType& component, int32_t x,
                                int32_t y);
    void DrawDraggedSlot(const ComponentList& list, int32_t parentLayer, IfType& component,
                         const tidemark::Sprite32& sprite, int32_t slotX, int32_t slotY);
    void DrawInventoryText(IfType& component, int32_t x, int32_t y);
    void DrawTooltip(IfType& component, int32_t x, int32_t y, int32_t right, int32_t bottom);
    void DrawShapeComponent(IfType& component, int32_t x, int32_t y, int32_t transparency);
    void DrawModelComponent(IfType& component, int32_t x, int32_t y);
    bool IsPauseComponent(const IfType& component) const;
    // Sets the redraw request of the component's rectangle when it was drawn
    // in this cycle.
    void RequestComponentRedraw(const IfType& component);
    tidemark::Rasteriser3D* GetInterfaceRasteriser();
    tidemark::ModelDrawer* GetInterfaceModelDrawer();
    ComponentInputState m_componentInput;
    // The hovered and tooltip components of the previous walk, kept over
    // the tick for the hover redraws.
    vmk::shared_ptr<IfType> m_pPreviousHovered;
    vmk::shared_ptr<IfType> m_pPreviousTooltip;
    void QueueComponentHook(ComponentHookQueues::Queue queue, const vmk::shared_ptr<IfType>& pComponent,
                            int32_t op, bool mouseEvent, int32_t mouseX, int32_t mouseY);
    void UpdateComponentKeyTriggers(const vmk::shared_ptr<IfType>& pComponent);
    void UpdateComponentPointerHooks(const vmk::shared_ptr<IfType>& pComponent, bool inside, bool press, bool held,
                                     int32_t mouseX, int32_t mouseY);
    void UpdateComponentChangeHooks(const vmk::shared_ptr<IfType>& pComponent);
    void SendCrmViewPress(IfType& component, int32_t x, int32_t y);
    // A view whose document turned ready: redraw, its children laid out
    // again (resize hooks on) and its view-changed hook queued.
    void UpdateCrmViewInput(const ComponentList& list, const vmk::shared_ptr<IfType>& pComponent);
    void BlockQueuedPointerHooks(bool clearPending);
    bool UpdateLegacyComponentInput(const ComponentList& list, const vmk::shared_ptr<IfType>& pComponent, int32_t x,
                                    int32_t y, bool inside);
    void RedrawComponentOf(const vmk::shared_ptr<IfType>& pComponent);
    PlayerAppearance m_designAppearance;
    VarpClientSettings m_varpSettings;
    // Component layout's walk (ClientComponentLayout.cpp): a list that is
    // a layer's dynamic children skips the same-list pass (a script-made
    // layer shares its parent's combined id), and a group already on the
    // walk is not entered again.
    void LayoutListAt(const ComponentList& list, int32_t parentId, int32_t parentWidth, int32_t parentHeight,
                      bool fireHooks, bool force, bool dynamicList);
    void LayoutChildrenAt(const ComponentList& list, IfType& layer, bool fireHooks, bool dynamicList);
    void RunTreeHooksAt(const ComponentList& list, int32_t kind);
    void AnimateModelsAt(const ComponentList& list, int32_t parentId, bool dynamicList, int32_t ticks);
    void AnimateModel(IfType& component, int32_t ticks);
    bool EnterLayoutGroup(int32_t group);
    void LeaveLayoutGroup();
    vmk::weak_ptr<IfType> m_worldViewComponent;
    vmk::vector<int32_t> m_layoutGroupsOnWalk;
    int32_t m_layoutDepth = 0;
    // The client cycle of the last interface draw (-1 before any).
    int32_t m_interfaceDrawCycle = -1;
    // The drawing state between frames.
    ClientDrawing m_drawing;
    // The loading state (startup/ClientLoadingState.h), through GetLoading.
    ClientLoadingState m_loading;
    // The configuration values.
    ClientConfiguration m_config;

    int32_t m_state = CLIENT_STATE_LOADING;
    int32_t m_tickCount = 0;
    // The client cycle, through GetCycle.
    int32_t m_cycle = 0;
    // The state the console's commands were last rebuilt for: they follow
    // the privilege level at each entry into the game and the title.
    int32_t m_commandsState = -1;
    int32_t m_fetchStage = FETCH_NOT_STARTED;
    // The request of the current fetch stage could be made.
    bool m_configRequestStarted = false;
    bool m_configApplied = false;

    // Ids are kept sorted so that the walk's order does not hang on hashing.
    vmk::map<uint64_t, TimerEntry> m_timers;
    uint64_t m_nextTimerId = 1;
    uint64_t m_timerGeneration = 0;

    tidemark::InputListener m_inputListener;
    vmk::unique_ptr<tidemark::KeyboardInputAdapter> m_pKeyboard;
    vmk::unique_ptr<tidemark::PointerInputAdapter> m_pPointer;
    vmk::unique_ptr<tidemark::KVRPixToolkit> m_pToolkit;
    // The drawer draws through the rasteriser, so it is declared after it
    // (and destroyed before it).
    vmk::unique_ptr<tidemark::SoftwareRasteriser3D> m_pSoftwareRasteriser;
    vmk::unique_ptr<tidemark::SoftwareSceneDrawer> m_pSoftwareSceneDrawer;
    // The session: the connection, the login and the account.
    ClientSession m_session;
    // The build area: the origin, the level and the zone base, the region,
    // ground objects, collision maps and location changes.
    ClientBuildArea m_buildArea;
    game::Huffman m_huffman;
    vmk::unique_ptr<tidemark::Xr4RemoteLoader> m_pArchiveLoader;
    vmk::unique_ptr<TidemarkXr4ResourceProvider> m_pResourceProvider;

    // Loaded by the loading stage.
    vmk::shared_ptr<tidemark::Xr4> m_pArchives[ARCHIVE_SLOT_COUNT];
    GraphicsDefaults m_graphicsDefaults;
    SpriteItem m_defaultsSprites[GRAPHICS_DEFAULTS_SPRITE_COUNT];
    vmk::unique_ptr<tidemark::TextureSet> m_pTextureSet;
    vmk::unique_ptr<ClientVarTypeLists> m_pVarTypeLists;

    StockMarketOffer m_stockMarketOffers[STOCK_MARKET_SLOTS];
    vmk::unique_ptr<StockMarketOfferList> m_pStockMarketList;
    // Login sequence.
    void StartLoginAttempt();
    void ActOnLoginResult(std::unique_ptr<tidemark::LoginState> state);
    // Builds the login message into the state; false (the attempt failed,
    // with a title message) when it cannot be built.
    bool BuildLoginMessage(tidemark::LoginState& state);
    void EnterGame(tidemark::LoginState& state);
    void DecodeFirstPlayers(tidemark::LoginState& state);
    void ShowLoginFailure();
    // The attempt outlasted its deadline: its request is ended and the
    // title screen says so.
    void TimeOutLogin();
    // Closes the connection and drops what still arrives until the reader's
    // end, waiting 10 s at most.
    void EndConnection() { m_session.EndConnection(); }
    vmk::shared_ptr<MinimenuFontTable> m_pMinimenuFontTable;
    ClientScriptCache* m_pClientScripts = nullptr;
    vmk::unique_ptr<ClientScripts> m_pScripts;
    ClientSwitches m_switches;
    FilePath m_cacheFolder;
    vmk::unique_ptr<tidemark::MachineInfo> m_pMachineInfo;
    vmk::unique_ptr<SecureRandom> m_pSecureRandom;
    vmk::unique_ptr<ReceivePlayerPositions> m_pPlayerPositions;
    // ---- Region rebuild and ground objects (ClientRegion.cpp) ----
    // Decoders of kinds 68 and 86: false when the payload is refused (then
    // nothing has changed).
    bool DecodeRegion(CheckedPacket& payload);
    bool DecodeInstancedRegion(CheckedPacket& payload);
    // The square's three group ids in the map archive (-1 when absent).
    void LookUpSquareGroups(MapSquare& square) const;
    // Reads the location keys of `squares`, which must match their number.
    bool ReadRegionKeys(CheckedPacket& payload, int32_t keyCount, vmk::vector<MapSquare>& squares) const;
    // A region message that the client cannot follow: warned, and the
    // connection ends so that the client reconnects.
    void FailRegionMessage(int32_t kind, const CheckedPacket& payload, const char* reason);
    // UpdateGroundObjStack for a pile known to be in order.
    void RefreshGroundObjStack(int32_t x, int32_t z);

    ConnectionTimingReport m_timingReport{&Client::NowMs};
    UserIdLinkExpander m_userIdLinks{[this] { return m_session.GetUserId(); }};
    ClientVariablesHost m_variablesHost{*this};
    ClientVariables m_variables{m_variablesHost};
    ClientEntitiesHost m_entitiesHost{*this};
    ClientEntities m_entities{m_entitiesHost};
    ClientChatHost m_chatHost{*this};
    ClientChat m_chat{m_chatHost};
    ClientMinimenuHost m_minimenuHost{*this};
    vmk::unique_ptr<Minimenu> m_pMinimenu;
    MinimenuActionState m_minimenuActions;
    ClientTouchInputHost m_touchHost{*this};
    tidemark::TouchInputController m_touchInput{m_touchHost};
};

} // namespace zun
