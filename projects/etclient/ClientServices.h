#pragma once
// The client's seams to the subsystems that are not built yet, one narrow
// interface each, with a do-nothing implementation that reports ready: the
// title screen, audio, the developer console, the two option stores, the
// client preferences file, the interfaces and the steps of the client states
// that other parts of the client own (loading, login, map build, in-game
// cycle). The client holds one `ClientServices` and calls only these
// operations; each later subsystem replaces its null member with the real
// object (or a test with a recording one) before the logic thread starts.

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Client;

namespace tidemark {
class Pix2D;
}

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
    // Each frame: the players follow the application's pause flag (the
    // music only while no jingle plays) and a pending song starts.
    virtual void UpdateOnDraw(bool paused) { (void)paused; }
    // The application paused or resumed: the output players follow.
    virtual void SetOutputPaused(bool paused) { (void)paused; }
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
    // Draws the console over the frame; nothing while it is closed.
    virtual void Draw(tidemark::Pix2D& surface) { (void)surface; }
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
};

// The client preferences file.
class PreferencesFileService {
public:
    virtual ~PreferencesFileService() = default;
    virtual bool IsDirty() const { return false; }
    virtual void ClearDirty() {}
    virtual void Save() {}
};

// The steps of the client states that belong to other parts of the client.
// Each may change the client's state.
class ClientStages {
public:
    virtual ~ClientStages() = default;
    // States 2 and 5. The null loading has nothing to load: state 2 moves on
    // to 5 (title screen while loading finishes), and 5 to 10.
    virtual void UpdateLoading(Client& client);
    // States 20, 40, 50.
    virtual void UpdateLogin(Client& client) { (void)client; }
    // State 25.
    virtual void BuildMap(Client& client) { (void)client; }
    // State 30.
    virtual void UpdateGame(Client& client) { (void)client; }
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
    vmk::unique_ptr<ClientStages> m_pStages;

    // Every member set to its null implementation.
    static ClientServices MakeNull();
    // Fills every member that is still null with its null implementation.
    void FillNull();
};

} // namespace zun
