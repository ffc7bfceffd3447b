#pragma once
// The title screen's seam: the client's state machine, loading stage, login
// sequence and session messages call it; logic thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;
namespace tidemark {
class Pix2D;
} // namespace tidemark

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
    // ---- The world list as client scripts walk and sort it ----
    // One world: id, flags, activity text ("-" none), location, population
    // (-1 offline) and host.
    struct WorldView {
        int32_t m_id = -1;
        int32_t m_flags = 0;
        vmk::string m_activity;
        int32_t m_location = 0;
        int32_t m_population = 0;
        vmk::string m_host;
    };
    // The first world (the walk continues after it), the next one of the
    // walk, the one at a position, the first of an id: false for none.
    virtual bool FirstWorld(WorldView& world)
    {
        (void)world;
        return false;
    }
    virtual bool NextWorld(WorldView& world)
    {
        (void)world;
        return false;
    }
    virtual bool GetWorldAt(int32_t index, WorldView& world)
    {
        (void)index;
        (void)world;
        return false;
    }
    virtual bool FindWorld(int32_t id, WorldView& world)
    {
        (void)id;
        (void)world;
        return false;
    }
    // Sorts the list by key1, ties by key2 (-1: none) (WorldListOrder.h).
    virtual void SortWorldListBy(int32_t key1, bool descending1, int32_t key2, bool descending2)
    {
        (void)key1;
        (void)descending1;
        (void)key2;
        (void)descending2;
    }
    // Makes the listed world of the first id that is listed the current one
    // (nothing when neither is).
    virtual void SelectStartWorld(Client& client, int32_t defaultWorldId, int32_t lastWorldId)
    {
        (void)client;
        (void)defaultWorldId;
        (void)lastWorldId;
    }

    // A world was applied (Client::SetCurrentWorld): the title's logo
    // follows changed flags, the world warning is asked again and the
    // default-world box shows whether this is the default world.
    virtual void OnWorldApplied(Client& client, int32_t flags, bool flagsChanged)
    {
        (void)client;
        (void)flags;
        (void)flagsChanged;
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

} // namespace zun
