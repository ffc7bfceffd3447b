#pragma once
// The client's seams to the subsystems that are not built yet, one narrow
// interface each, with a do-nothing implementation that reports ready: the
// title screen, audio, the developer console, the two option stores, the
// client preferences file, the fonts and minimenu, the interfaces, the world
// map, the record types of the configuration archive
// and the steps of the client states that other parts of the client own
// (login, map build, in-game cycle). The loading stage hands each of them
// its content through these. The client holds one `ClientServices` and calls only these
// operations; each later subsystem replaces its null member with the real
// object (or a test with a recording one) before the logic thread starts.

#include "libs/hal/file/FilePath.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/ClanChannel.h"
#include "projects/etclient/ClanSettings.h"
#include "projects/etclient/EntityService.h"
#include "projects/etclient/GroundObject.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zun {

class Client;
struct ClientScriptCall;

namespace game {
class VarValue;
}

namespace tidemark {
class IfType;
class InputHandler;
class LocType;
class ModelLit;
class Pix2D;
} // namespace tidemark

using tidemark::IfType;

class CollisionMap;
class SpotAnimEntity;
class Projectile;

// The title screen and its assets.
class TitleScreenService {
public:
    virtual ~TitleScreenService() = default;
    // One update of the title screen's states (5, 10, 11, 20, 45, 50).
    virtual void Update(Client& client, tidemark::Pix2D& surface)
    {
        (void)client;
        (void)surface;
    }
    // Draws the title screen's frame of states 5, 10, 11 and 20 with the
    // client's fonts.
    virtual void Draw(Client& client, tidemark::Pix2D& surface)
    {
        (void)client;
        (void)surface;
    }
    virtual bool AreAssetsLoaded() const { return false; }
    virtual bool IsReloadPending() const { return false; }
    // Releases the sprites, images, lists, animation state and text, and
    // marks the assets unloaded with no reload pending.
    virtual void ReleaseAssets() {}

    // Loading: how many of the title screen's images and sprites (archives
    // 10 and 8) are ready, out of TITLE_ASSET_COUNT; asks for the others.
    static constexpr int32_t TITLE_ASSET_COUNT = 16;
    virtual int32_t CountReadyAssets(Client& client)
    {
        (void)client;
        return TITLE_ASSET_COUNT;
    }
    virtual void LoadAssets(Client& client) { (void)client; }
    // The world list of the live environment: false while it is not done.
    virtual bool UpdateWorldList(Client& client)
    {
        (void)client;
        return true;
    }
    // Makes the listed world of the first id that is listed the current one
    // (nothing when neither is).
    virtual void SelectStartWorld(Client& client, int32_t defaultWorldId, int32_t lastWorldId)
    {
        (void)client;
        (void)defaultWorldId;
        (void)lastWorldId;
    }

    // The session messages' part of the title screen: the page shown (24:
    // the three message lines) and the two flags a world switch sets.
    virtual void SetPage(int32_t page) { (void)page; }
    virtual void SetWorldSwitchFlags() {}

    // ---- Login results (the login sequence) ----
    // The three lines of the login box.
    virtual void SetLoginMessages(std::string_view first, std::string_view second, std::string_view third)
    {
        (void)first;
        (void)second;
        (void)third;
    }
    // The message of a login reply code (-1 when no reply was read).
    virtual void ShowLoginReply(Client& client, int32_t code)
    {
        (void)client;
        (void)code;
    }
    // Clears the login screen; with `clearCredentials` the entered name
    // and password too.
    virtual void ResetLoginScreen(bool clearCredentials) { (void)clearCredentials; }
    // The title screen's sub-state (9: a server message, 16: the pending
    // transactions prompt).
    virtual void SetSubState(int32_t subState) { (void)subState; }
};

// Music and the audio output players.
class AudioService {
public:
    virtual ~AudioService() = default;
    // One tick of the music fade.
    virtual void UpdateFade() {}
    virtual void FadeOut(int32_t count) { (void)count; }
    // Stops the output players that exist.
    virtual void StopPlayers() {}
    // Loading: the output format (22050 Hz, stereo unless low-memory), the
    // music player and manager over archives 15, 14 and 4, PCM player 0,
    // the mixers and the resampler.
    virtual void SetUp(Client& client) { (void)client; }
    // Each frame: the players follow the application's pause flag (the
    // music only while no jingle plays) and a pending song starts.
    virtual void UpdateOnDraw(bool paused) { (void)paused; }
    // The application paused or resumed: the output players follow.
    virtual void SetOutputPaused(bool paused) { (void)paused; }
    // The title screen's assets were loaded: the title song starts, looping,
    // at `volume` (0 to 100; 0 when the title screen is muted).
    virtual void PlayTitleSong(Client& client, int32_t volume)
    {
        (void)client;
        (void)volume;
    }

    // ---- The running game's music (the client's song and jingle state
    // decides; these only play) ----
    // Stops the song at once.
    virtual void StopSong() {}
    // Starts song `group` (file 0, no loop) of the song archive with `fade`
    // at `volume` (0 to 255).
    virtual void PlaySong(Client& client, int32_t fade, int32_t group, int32_t volume)
    {
        (void)client;
        (void)fade;
        (void)group;
        (void)volume;
    }
    // Starts jingle `group` (file 0, no loop) of the jingle archive at
    // `volume` (0 to 255), with the manager's default fade.
    virtual void PlayJingle(Client& client, int32_t group, int32_t volume)
    {
        (void)client;
        (void)group;
        (void)volume;
    }
};

// The developer console.
class ConsoleService {
public:
    virtual ~ConsoleService() = default;
    virtual void LoadHistory(const FilePath& folder, std::string_view fileName)
    {
        (void)folder;
        (void)fileName;
    }
    virtual void Update() {}
    // Rebuilds the command table: the public commands, and the staff
    // commands from staff level 2 on.
    virtual void RebuildCommands(int32_t staffLevel) { (void)staffLevel; }
    // Draws the console over the frame; nothing while it is closed.
    virtual void Draw(tidemark::Pix2D& surface) { (void)surface; }
    // Prints a line of an output kind (2: information, which chat messages
    // of type 99 are mirrored as).
    virtual void Print(int32_t kind, std::string_view text)
    {
        (void)kind;
        (void)text;
    }
    // The console's key and pointer handler, which sees every input event
    // before the game (null: none).
    virtual tidemark::InputHandler* GetInputHandler() { return nullptr; }
};

// One option store ("DeviceOptions" or "GameOptions"): its update updates
// each option and saves the store's file when it was changed.
class OptionStoreService {
public:
    virtual ~OptionStoreService() = default;
    virtual void Update() {}
    // The option's value, or `defaultValue` for an option the store lacks.
    virtual int32_t GetValue(std::string_view name, int32_t defaultValue) const
    {
        (void)name;
        return defaultValue;
    }
    // Stores a value, clamped to the option's range; false when the store
    // lacks the option.
    virtual bool SetValue(std::string_view name, int32_t value)
    {
        (void)name;
        (void)value;
        return false;
    }
    // Installs the client's change handlers on the store's options and
    // hands each of them its current value.
    virtual void HookClient(Client& client) { (void)client; }
    // Makes the store afresh from its file, dropping what it held (the
    // launch parameters and the client's start each make new stores).
    virtual void Recreate() {}
    // Offers a byte-block value to a block option (the window's saved
    // position); true when the option took it as a change, which it saves
    // a moment later.
    virtual bool OfferBlock(std::string_view name, const vmk::vector<uint8_t>& block)
    {
        (void)name;
        (void)block;
        return false;
    }
    // A block option's bytes; empty for an option the store lacks.
    virtual vmk::vector<uint8_t> GetBlock(std::string_view name) const
    {
        (void)name;
        return {};
    }
};

// The client preferences file.
class PreferencesFileService {
public:
    virtual ~PreferencesFileService() = default;
    // Makes the preferences object afresh from its file.
    virtual void Recreate() {}
    virtual bool IsDirty() const { return false; }
    virtual void ClearDirty() {}
    virtual void Save() {}
};

// The font table of the minimenu and the interfaces, made by the font
// service over the sprite and font-metrics archives; the client holds it.
class MinimenuFontTable {
public:
    virtual ~MinimenuFontTable() = default;
};

// The bitmap fonts and the minimenu.
class FontService {
public:
    virtual ~FontService() = default;
    // Makes the font table over the sprite archive (8) and the font-metrics
    // archive (13) and hands it to the client (Client::SetMinimenuFontTable).
    virtual void CreateFontTable(Client& client) { (void)client; }
    // Loads what it can of the fonts `ids`; the number loaded.
    virtual int32_t LoadFonts(Client& client, const vmk::vector<int32_t>& ids)
    {
        (void)client;
        return static_cast<int32_t>(ids.size());
    }
    // The minimenu, with font 2 and the eighth graphics-defaults sprite item.
    virtual void CreateMinimenu(Client& client) { (void)client; }
    // A player option of the minimenu from the server: the minimenu takes
    // slots 1 to 8, and "null" in any letter case empties the slot.
    virtual void SetPlayerOption(int32_t slot, std::string_view text, int32_t priority)
    {
        (void)slot;
        (void)text;
        (void)priority;
    }
};

// The interface definitions.
class InterfaceService {
public:
    virtual ~InterfaceService() = default;
    // Hands over archives 3 (interfaces), 7 (models), 8 (sprites) and 13
    // (font metrics).
    virtual void SetArchives(Client& client) { (void)client; }

    // The server's messages reach the components through these. A
    // component is given by its combined id (interface << 16 | component).
    // The slot count of an inventory component, 0 for a component of
    // another kind, -1 when there is no such component.
    virtual int32_t GetInventorySlotCount(int32_t component)
    {
        (void)component;
        return -1;
    }
    // Every slot of an inventory component to 0 (object value and count).
    virtual void ClearInventorySlots(int32_t component) { (void)component; }
    // One slot (below the slot count): object id + 1 (0 empty) and count.
    virtual void SetInventorySlot(int32_t component, int32_t slot, int32_t objectValue, int32_t count)
    {
        (void)component;
        (void)slot;
        (void)objectValue;
        (void)count;
    }
    // Sets the redraw flag of the component's screen area when it was drawn
    // in the last drawn frame.
    virtual void MarkForRedraw(int32_t component) { (void)component; }
    // Marks for redraw every component that mounts an interface of the
    // older format (they show values without hooks).
    virtual void InvalidateLegacySubInterfaces(Client& client) { (void)client; }

    // ---- Mounted interfaces: what the client's InterfaceMounts asks of
    // the definitions, layout and scripts (InterfaceMountHost). ----
    // Whether the id is inside the interface table.
    virtual bool IsInterfaceId(int32_t interfaceId)
    {
        (void)interfaceId;
        return false;
    }
    // Whether the component exists (loading its interface when needed).
    virtual bool HasComponent(int32_t component)
    {
        (void)component;
        return false;
    }
    // Loads the interface's group when needed; false when it cannot.
    virtual bool LoadInterface(int32_t interfaceId)
    {
        (void)interfaceId;
        return false;
    }
    virtual void UnloadInterface(int32_t interfaceId) { (void)interfaceId; }
    // Resets the animation frame counter of each of its components.
    virtual void ResetAnimations(int32_t interfaceId) { (void)interfaceId; }
    // Lays out the children of a component (its interface's root list).
    virtual void LayoutChildren(int32_t component) { (void)component; }
    // Lays out a top-level interface's roots against the canvas.
    virtual void LayoutTopLevel(Client& client, int32_t interfaceId)
    {
        (void)client;
        (void)interfaceId;
    }
    virtual void RunLoadScripts(int32_t interfaceId) { (void)interfaceId; }
    // Runs the component hooks of one event kind over a top-level tree.
    virtual void RunTreeHooks(int32_t topLevelInterface, int32_t eventKind)
    {
        (void)topLevelInterface;
        (void)eventKind;
    }
    // Runs a client script (id, then its arguments) with an instruction
    // budget.
    virtual void RunClientScript(const ClientScriptCall& call, int32_t budget)
    {
        (void)call;
        (void)budget;
    }

    // ---- Component properties the server sets. Each answers false when
    // there is no such component, and then changes nothing; otherwise the
    // property is stored and, when it changed, the component is marked for
    // redraw. ----
    // Model kind (1 model, 2 NPC head, 3 local player's head) and id.
    virtual bool SetComponentModel(int32_t component, int32_t modelKind, int32_t modelId)
    {
        (void)component;
        (void)modelKind;
        (void)modelId;
        return false;
    }
    virtual bool SetComponentText(int32_t component, std::string_view text)
    {
        (void)component;
        (void)text;
        return false;
    }
    // A 24-bit RGB colour.
    virtual bool SetComponentColour(int32_t component, int32_t rgb)
    {
        (void)component;
        (void)rgb;
        return false;
    }
    // An object (-1 none) shown with the object's inventory view: the newer
    // format keeps the id and `scale` as its count, the older one takes
    // the object's model with its zoom scaled by `scale` (per cent).
    virtual bool SetComponentObject(int32_t component, int32_t objectId, int32_t scale)
    {
        (void)component;
        (void)objectId;
        (void)scale;
        return false;
    }
    virtual bool SetComponentAngle(int32_t component, int32_t zoom, int32_t xAngle, int32_t yAngle)
    {
        (void)component;
        (void)zoom;
        (void)xAngle;
        (void)yAngle;
        return false;
    }
    // The two model rotation speeds; never marks for redraw.
    virtual bool SetComponentModelRotation(int32_t component, int32_t firstSpeed, int32_t secondSpeed)
    {
        (void)component;
        (void)firstSpeed;
        (void)secondSpeed;
        return false;
    }
    // An animation (-1 none); the frame counter restarts unless the same
    // animation (other than -1) is already set.
    virtual bool SetComponentAnimation(int32_t component, int32_t animationId)
    {
        (void)component;
        (void)animationId;
        return false;
    }
    virtual bool SetComponentHidden(int32_t component, bool hidden)
    {
        (void)component;
        (void)hidden;
        return false;
    }
    // An absolute position in the parent; the component is placed again
    // (and a layer lays out its children) when it changed.
    virtual bool SetComponentPosition(int32_t component, int32_t x, int32_t y)
    {
        (void)component;
        (void)x;
        (void)y;
        return false;
    }
    // The vertical scroll position of a layer, clamped to its scroll range;
    // other components ignore it.
    virtual bool SetComponentScrollPosition(int32_t component, int32_t scroll)
    {
        (void)component;
        (void)scroll;
        return false;
    }

    // Whether the interface's group is loaded; asks for it when it is not.
    virtual bool LoadGroup(Client& client, int32_t interfaceId)
    {
        (void)client;
        (void)interfaceId;
        return true;
    }
    // Lays the interface out again for a canvas of `width` x `height`.
    virtual void LayoutInterface(Client& client, int32_t interfaceId, int32_t width, int32_t height)
    {
        (void)client;
        (void)interfaceId;
        (void)width;
        (void)height;
    }
    // Draws the component list of an interface (parent -1 for a top-level
    // one) inside the clip at the offsets. A component the draw leaves to
    // the end of the interface is stored in the client's deferred
    // component; `DrawDeferredComponent` then draws it once more.
    struct DrawArea {
        int32_t m_clipLeft = 0;
        int32_t m_clipTop = 0;
        int32_t m_clipRight = 0;
        int32_t m_clipBottom = 0;
        int32_t m_offsetX = 0;
        int32_t m_offsetY = 0;
    };
    virtual void DrawInterface(Client& client, int32_t interfaceId, const DrawArea& area, int32_t parent)
    {
        (void)client;
        (void)interfaceId;
        (void)area;
        (void)parent;
    }
    virtual void DrawDeferredComponent(Client& client, IfType& component, const DrawArea& area,
                                       uint32_t parentMarker, int32_t x, int32_t y)
    {
        (void)client;
        (void)component;
        (void)area;
        (void)parentMarker;
        (void)x;
        (void)y;
    }
};

// The clan records (settings and channel) and their deltas: the decoders
// belong to the clan subsystem, the slots that hold the records to the
// client.
class ClanService {
public:
    virtual ~ClanService() = default;
    // Decodes a whole record from the rest of the message; null when the
    // message holds none (the packet may have failed).
    virtual vmk::shared_ptr<ClanSettings> DecodeSettings(tidemark::CheckedPacket& packet)
    {
        (void)packet;
        return nullptr;
    }
    virtual vmk::shared_ptr<ClanChannel> DecodeChannel(tidemark::CheckedPacket& packet)
    {
        (void)packet;
        return nullptr;
    }
    // Decodes a whole delta from the rest of the message, then applies it
    // to the record when there is one (a delta whose clan or update number
    // does not match the record's is refused by the record, and is no
    // error). False when the delta cannot be decoded: nothing changed.
    virtual bool ApplySettingsDelta(tidemark::CheckedPacket& packet, ClanSettings* pSettings)
    {
        (void)packet;
        (void)pSettings;
        return false;
    }
    virtual bool ApplyChannelDelta(tidemark::CheckedPacket& packet, ClanChannel* pChannel)
    {
        (void)packet;
        (void)pChannel;
        return false;
    }
};

// The cache of inventory contents the server sends.
class InventoryCacheService {
public:
    virtual ~InventoryCacheService() = default;
    // Sets a slot, creating the inventory and growing it (object -1, count
    // 0) as needed.
    virtual void SetSlot(int32_t inventory, int32_t slot, int32_t objectId, int32_t count)
    {
        (void)inventory;
        (void)slot;
        (void)objectId;
        (void)count;
    }
    // Every slot to object -1, count 0; the inventory keeps its size.
    virtual void EmptyInventory(int32_t inventory) { (void)inventory; }
    virtual void DeleteInventory(int32_t inventory) { (void)inventory; }
    // Drops every inventory (login completion).
    virtual void Clear() {}
    // The scripts' queries: object id (-1 none), count and the total of an
    // object over the inventory's slots.
    virtual int32_t GetObjId(int32_t inventory, int32_t slot) const
    {
        (void)inventory;
        (void)slot;
        return -1;
    }
    virtual int32_t GetCount(int32_t inventory, int32_t slot) const
    {
        (void)inventory;
        (void)slot;
        return 0;
    }
    virtual int32_t GetTotal(int32_t inventory, int32_t objectId) const
    {
        (void)inventory;
        (void)objectId;
        return 0;
    }
};

// What player variables and the server's typed variables mean to the
// client.
class VariableService {
public:
    virtual ~VariableService() = default;
    // The client effects of a player variable that changed (brightness,
    // volumes, ...).
    virtual void OnVarpChanged(Client& client, int32_t id)
    {
        (void)client;
        (void)id;
    }
    // Reads one typed variable update: a u16 id and a value of the id's
    // variable type (the client's variable list 47). False when it cannot:
    // an id without a type, or a value cut short (the packet failed).
    virtual bool DecodeVarValueUpdate(Client& client, tidemark::CheckedPacket& packet, int32_t& id,
                                      game::VarValue& value);

};

// The world map.
class WorldMapService {
public:
    virtual ~WorldMapService() = default;
    virtual bool Exists() const { return false; }
    // The world-map manager over archives 19, 18 and 20, with font 2, the
    // font map and the third graphics-defaults sprite item.
    virtual void Create(Client& client) { (void)client; }
};

// The record types of the configuration archive and the client-variable
// store, handed their archives once every configuration group is ready.
class RecordTypesService {
public:
    virtual ~RecordTypesService() = default;
    // The record types' archives, set once the configuration archive is
    // ready and before the variable types are made. This loads the floor
    // lists, sets the types that are built (enumerations, inventories,
    // var-bits, parameters and parameter sets, sequences, the variable
    // types, locations and NPCs) and points the var-bit reads at the
    // client's player variables; an override that adds the others calls it
    // too.
    virtual void SetProviders(Client& client);
    // The record caches are process-wide and would keep the archive alive
    // past its loader: the client drops them before it lets the loader go.
    virtual void DropProviders(Client& client);
    // After the variable types: the client-variable store, the hit-mark and
    // head-bar types and the map elements. This loads the map elements; an
    // override that adds the others calls it too.
    virtual void SetVarTypeUsers(Client& client);

private:
    bool m_providersSet = false;
};

// What a login, a reconnect and a logout reset in the parts of the client
// beyond its core (chat, minimenu, interfaces, inventories, world, options).
class SessionService {
public:
    virtual ~SessionService() = default;
    // The device option "CachedUserName" (empty: none remembered).
    virtual void SetCachedUserName(std::string_view userName) { (void)userName; }
    // A login completed: the chat timestamp mode, the minimenu and its
    // player options, the NPCs, the interfaces, the inventories, the local
    // appearance, the friends-chat and stock-market records start afresh;
    // the account's highlights are loaded.
    virtual void OnLoginCompleted(Client& client) { (void)client; }
    // A reconnect completed: the minimenu and the inventories are cleared.
    virtual void OnReconnectCompleted(Client& client) { (void)client; }
    // Logout: the highlights are saved; the world and the ambient sounds
    // are reset (the client resets its collision maps and tile overlays and
    // drops its pending location changes).
    virtual void OnLogout(Client& client) { (void)client; }
};

// What stands on a tile's layer: the location id (-1 none), its rotation
// and shape.
struct LocSlot {
    int32_t m_id = -1;
    int32_t m_rotation = 0;
    int32_t m_shape = 0;
};

// A location placed in the scene: where it stands and its type.
struct LocInfo {
    int32_t m_level = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_layer = 0;
    vmk::shared_ptr<tidemark::LocType> m_pType;
};

// The scene side of the build area: the World, the highlights, the
// minimenu, the minimap icons, the camera and the scripts, which other parts
// of the client own. The region rebuild, the ground-object stacks and the
// location changes reach them through these operations; without a scene
// every layer is empty and every model loaded.
class SceneService {
public:
    virtual ~SceneService() = default;
    // A region is being rebuilt: the open top-level interface, when loaded,
    // runs its component hooks of event kind 26.
    virtual void RunRegionRebuiltHooks(Client& client) { (void)client; }
    // The build area's base moved by (dx, dz) tiles: what is anchored to its
    // tiles moves by (-dx, -dz): the tile-anchored entries (dropping those
    // that leave 0-103), the destination marker, the minimenu's tile
    // entries, the camera and the focus; the selection marker and the
    // pending entries are dropped.
    virtual void RebaseTileEntries(Client& client, int32_t dx, int32_t dz)
    {
        (void)client;
        (void)dx;
        (void)dz;
    }
    // Saves every highlight file (a world switch, before the client leaves
    // the world).
    virtual void SaveHighlights() {}
    // Saves every highlight and loads those of the area from (baseX, baseZ).
    virtual void ReloadHighlights(int32_t baseX, int32_t baseZ, int32_t width, int32_t height)
    {
        (void)baseX;
        (void)baseZ;
        (void)width;
        (void)height;
    }
    // The ground height at a fine position of a level (bridges count).
    virtual int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t level)
    {
        (void)fineX;
        (void)fineZ;
        (void)level;
        return 0;
    }
    // Places or replaces the World's ground-object stack of a tile; second,
    // third and the highlight may be empty.
    virtual void SetGroundObjStack(int32_t level, int32_t x, int32_t z, int32_t height,
                                   const vmk::shared_ptr<GroundObject>& top, uint64_t typecode,
                                   const vmk::shared_ptr<GroundObject>& second,
                                   const vmk::shared_ptr<GroundObject>& third, const GroundObjHighlight* pHighlight)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)height;
        (void)top;
        (void)typecode;
        (void)second;
        (void)third;
        (void)pHighlight;
    }
    virtual void RemoveGroundObjStack(int32_t level, int32_t x, int32_t z)
    {
        (void)level;
        (void)x;
        (void)z;
    }
    // Makes the absolute tile the scripts' active tile and runs the
    // ground-object-stack trigger (45) for it.
    virtual void RunStackChangedTrigger(int32_t level, int32_t absoluteX, int32_t absoluteZ)
    {
        (void)level;
        (void)absoluteX;
        (void)absoluteZ;
    }

    // ---- Zone messages and world effects (ClientZoneMessages.cpp,
    // ClientWorldMessages.cpp) ----
    // The location on a build-area tile's layer (0 wall, 1 wall decoration,
    // 2 scenery, 3 ground decoration): false, leaving `slot` alone, when the
    // layer is empty.
    virtual bool GetLocAt(int32_t level, int32_t x, int32_t z, int32_t layer, LocSlot& slot)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)layer;
        (void)slot;
        return false;
    }
    // Replaces part `part` (0 first, 1 second) of the scene entity on the
    // tile's layer with a new location entity of (locId, shape, rotation)
    // playing sequence `seqId` from its first frame; nothing when the layer
    // has no such part.
    virtual void AnimateLoc(int32_t level, int32_t x, int32_t z, int32_t layer, int32_t part, int32_t locId,
                            int32_t shape, int32_t rotation, int32_t seqId)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)layer;
        (void)part;
        (void)locId;
        (void)shape;
        (void)rotation;
        (void)seqId;
    }
    // The height map's value at a tile corner (0-104) of a level.
    virtual int32_t GetTileHeight(int32_t level, int32_t x, int32_t z)
    {
        (void)level;
        (void)x;
        (void)z;
        return 0;
    }
    // A location's model placed at (fineX, height, fineZ); null when the
    // location has none for the shape.
    virtual vmk::shared_ptr<tidemark::ModelLit> GetLocModel(int32_t locId, int32_t shape, int32_t rotation,
                                                            int32_t level, int32_t fineX, int32_t height, int32_t fineZ)
    {
        (void)locId;
        (void)shape;
        (void)rotation;
        (void)level;
        (void)fineX;
        (void)height;
        (void)fineZ;
        return nullptr;
    }
    // The sequence of an effect animation, -1 when it has none.
    virtual int32_t GetEffectAnimSeqId(int32_t effectId)
    {
        (void)effectId;
        return -1;
    }
    // Registers a new ground object of a build-area tile with the
    // highlights, which may give it a highlight record.
    virtual void ApplyHighlightToGroundObject(GroundObject& object, int32_t level, int32_t x, int32_t z)
    {
        (void)object;
        (void)level;
        (void)x;
        (void)z;
    }
    // Makes the object at the absolute tile the scripts' active object, then
    // runs the ground-object trigger (39 added, 40 removed, 46 count changed)
    // for its id and category within `budget` instructions.
    virtual void RunGroundObjTrigger(int32_t trigger, int32_t level, int32_t absoluteX, int32_t absoluteZ,
                                     const vmk::shared_ptr<GroundObject>& object, int32_t category, int32_t budget)
    {
        (void)trigger;
        (void)level;
        (void)absoluteX;
        (void)absoluteZ;
        (void)object;
        (void)category;
        (void)budget;
    }
    // Makes the absolute tile the scripts' active tile.
    virtual void SetActiveTile(int32_t level, int32_t absoluteX, int32_t absoluteZ)
    {
        (void)level;
        (void)absoluteX;
        (void)absoluteZ;
    }
    // This frame's scene gets a started spot animation (a dynamic entity of
    // size 60 at its position) or a flying projectile.
    virtual void AddSpotAnimToScene(const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim) { (void)pSpotAnim; }
    virtual void AddProjectileToScene(const vmk::shared_ptr<Projectile>& pProjectile) { (void)pProjectile; }

    // ---- Location changes (ClientLocChanges.cpp) ----
    // Whether a location's models for a model shape (walls 0-4, scenery 10,
    // ground decorations 22, ...) are loaded, asking for them when not.
    virtual bool AreLocModelsReady(int32_t locId, int32_t shape)
    {
        (void)locId;
        (void)shape;
        return true;
    }
    // The scene's flags of a build-area tile (2 on level 1: a bridge).
    virtual int32_t GetTileFlags(int32_t level, int32_t x, int32_t z)
    {
        (void)level;
        (void)x;
        (void)z;
        return 0;
    }
    // Takes the location on the tile's layer out of the scene; the client
    // has freed what it blocked in the collision map.
    virtual void RemoveLoc(int32_t level, int32_t x, int32_t z, int32_t layer)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)layer;
    }
    // The map build's placement of one location: into the scene on
    // `renderLevel`, its blocking into `collision` (the level's map) and,
    // when animated, into the animated locations. True with `placed` filled
    // when it was placed.
    virtual bool PlaceLoc(int32_t level, int32_t renderLevel, int32_t x, int32_t z, int32_t locId, int32_t rotation,
                          int32_t shape, CollisionMap& collision, LocInfo& placed)
    {
        (void)level;
        (void)renderLevel;
        (void)x;
        (void)z;
        (void)locId;
        (void)rotation;
        (void)shape;
        (void)collision;
        (void)placed;
        return false;
    }
    // Makes the location the scripts' active location, then runs the trigger
    // (37 placed, 38 removed) for its type's id and category within
    // `budget` instructions.
    virtual void RunLocTrigger(int32_t trigger, const LocInfo& loc, int32_t budget)
    {
        (void)trigger;
        (void)loc;
        (void)budget;
    }
    // The level's minimap icons: adds the map element's icon at the tile
    // (nothing for -1, an element not shown on the minimap or a full list);
    // removes the first icon of that element at the tile.
    virtual void AddMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)elementId;
    }
    virtual void RemoveMinimapIcon(int32_t level, int32_t x, int32_t z, int32_t elementId)
    {
        (void)level;
        (void)x;
        (void)z;
        (void)elementId;
    }
};

// The steps of the client states that belong to other parts of the client.
// Each may change the client's state.
class ClientStages {
public:
    virtual ~ClientStages() = default;
    // States 2 and 5: the client's loading stage (Client::UpdateLoading).
    virtual void UpdateLoading(Client& client);
    // States 20, 40, 50: the client's login sequence (Client::UpdateLogin).
    virtual void UpdateLogin(Client& client);
    // State 25. A build that completes sets state 30; the client then keeps
    // its permanent location changes for the new scene
    // (Client::RenewLocChanges).
    virtual void BuildMap(Client& client) { (void)client; }
    // State 30: the client's in-game tick (Client::UpdateGame).
    virtual void UpdateGame(Client& client);
    // The input handler of the running game, which the client gives the
    // input listener when it leaves the title screen; null: the client's
    // touch input controller.
    virtual tidemark::InputHandler* GetGameInputHandler(Client& client)
    {
        (void)client;
        return nullptr;
    }
    // The in-game frame's own drawing, between the roll of the screen
    // rectangles and the mouse-over text: interface animations, the root
    // interface (which registers the rectangles it paints), the minimenu and
    // the ambient sounds.
    virtual void DrawGame(Client& client, tidemark::Pix2D& surface)
    {
        (void)client;
        (void)surface;
    }
};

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

    // Every member set to its null implementation.
    static ClientServices MakeNull();
    // Fills every member that is still null with its null implementation.
    void FillNull();
};

} // namespace zun
