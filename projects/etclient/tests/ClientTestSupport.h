#pragma once
// Recording stand-ins for the client's services: each call appends a word
// to one shared log, so a test reads what a tick did, in order. The clock is
// the test's.

#include "projects/etclient/Client.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zun::client_test {

inline int64_t g_nowMs = 1000000;
inline int64_t TestNowMs()
{
    return g_nowMs;
}

struct CallLog {
    std::vector<std::string> m_calls;
    void Add(const std::string& call) { m_calls.push_back(call); }
    bool Has(const std::string& call) const
    {
        for (const std::string& c : m_calls) {
            if (c == call) {
                return true;
            }
        }
        return false;
    }
    std::string Joined() const
    {
        std::string text;
        for (const std::string& c : m_calls) {
            text += text.empty() ? c : " " + c;
        }
        return text;
    }
};

class RecordingTitle final : public TitleScreenService {
public:
    explicit RecordingTitle(CallLog& log) : m_log(log) {}
    void Update(Client&, tidemark::Pix2D&) override { m_log.Add("title"); }
    void Draw(Client&, tidemark::Pix2D&) override { m_log.Add("title-draw"); }
    bool AreAssetsLoaded() const override { return m_loaded; }
    bool IsReloadPending() const override { return m_reloadPending; }
    void ReleaseAssets() override
    {
        m_log.Add("release-title");
        m_loaded = false;
        m_reloadPending = false;
    }
    bool m_loaded = false;
    bool m_reloadPending = false;

private:
    CallLog& m_log;
};

class RecordingAudio final : public AudioService {
public:
    explicit RecordingAudio(CallLog& log) : m_log(log) {}
    void UpdateFade() override { m_log.Add("fade"); }
    void FadeOut(int32_t count) override { m_log.Add("fade-out-" + std::to_string(count)); }
    void StopPlayers() override { m_log.Add("stop-players"); }
    void UpdateOnDraw(bool paused) override { m_log.Add(paused ? "audio-draw-paused" : "audio-draw"); }
    void SetOutputPaused(bool paused) override { m_log.Add(paused ? "output-paused" : "output-running"); }

private:
    CallLog& m_log;
};

class RecordingConsole final : public ConsoleService {
public:
    explicit RecordingConsole(CallLog& log) : m_log(log) {}
    void LoadHistory(const FilePath&, std::string_view name) override { m_log.Add("history-" + std::string(name)); }
    void Update() override { m_log.Add("console"); }
    void Draw(tidemark::Pix2D&) override { m_log.Add("console-draw"); }

private:
    CallLog& m_log;
};

class RecordingOptions final : public OptionStoreService {
public:
    RecordingOptions(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Update() override { m_log.Add(m_name); }
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto found = m_values.find(std::string(name));
        return found != m_values.end() ? found->second : defaultValue;
    }
    std::map<std::string, int32_t> m_values;

private:
    CallLog& m_log;
    std::string m_name;
};

class RecordingPreferences final : public PreferencesFileService {
public:
    explicit RecordingPreferences(CallLog& log) : m_log(log) {}
    bool IsDirty() const override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void Save() override { m_log.Add("save-preferences"); }
    bool m_dirty = false;

private:
    CallLog& m_log;
};

// Each step logs its name and then runs what the test set for it (a state
// change, typically).
class RecordingStages final : public ClientStages {
public:
    explicit RecordingStages(CallLog& log) : m_log(log) {}
    void UpdateLoading(Client& client) override { Run("loading", m_onLoading, client); }
    void UpdateLogin(Client& client) override { Run("login", m_onLogin, client); }
    void BuildMap(Client& client) override { Run("map-build", m_onBuildMap, client); }
    void UpdateGame(Client& client) override { Run("game", m_onGame, client); }
    void DrawGame(Client& client, tidemark::Pix2D&) override { Run("draw-game", m_onDrawGame, client); }

    std::function<void(Client&)> m_onLoading;
    std::function<void(Client&)> m_onLogin;
    std::function<void(Client&)> m_onBuildMap;
    std::function<void(Client&)> m_onGame;
    std::function<void(Client&)> m_onDrawGame;

private:
    void Run(const char* name, const std::function<void(Client&)>& then, Client& client)
    {
        m_log.Add(name);
        if (then) {
            then(client);
        }
    }
    CallLog& m_log;
};

// The recording services, with pointers kept for the test.
struct RecordingServices {
    CallLog m_log;
    RecordingTitle* m_pTitle = nullptr;
    RecordingPreferences* m_pPreferences = nullptr;
    RecordingStages* m_pStages = nullptr;
    RecordingOptions* m_pDeviceOptions = nullptr;

    ClientServices Make()
    {
        ClientServices services;
        auto pTitle = vmk::make_unique<RecordingTitle>(m_log);
        auto pPreferences = vmk::make_unique<RecordingPreferences>(m_log);
        auto pStages = vmk::make_unique<RecordingStages>(m_log);
        m_pTitle = pTitle.get();
        m_pPreferences = pPreferences.get();
        m_pStages = pStages.get();
        services.m_pTitleScreen = std::move(pTitle);
        services.m_pAudio = vmk::make_unique<RecordingAudio>(m_log);
        services.m_pConsole = vmk::make_unique<RecordingConsole>(m_log);
        auto pDeviceOptions = vmk::make_unique<RecordingOptions>(m_log, "device-options");
        m_pDeviceOptions = pDeviceOptions.get();
        services.m_pDeviceOptions = std::move(pDeviceOptions);
        services.m_pGameOptions = vmk::make_unique<RecordingOptions>(m_log, "game-options");
        services.m_pPreferences = std::move(pPreferences);
        services.m_pStages = std::move(pStages);
        return services;
    }
};

} // namespace zun::client_test
