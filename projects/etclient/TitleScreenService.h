#pragma once
// The title screen's seam: the client's state machine, loading stage, login
// sequence and session messages call it; logic thread only.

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
