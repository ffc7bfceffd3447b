#pragma once
// What the mobile services library's tests share: the loopback account
// service, a configuration that points at it, the keychain in memory, a
// clock the test sets, the library's log captured, and a pump of the main
// queue with a deadline. Header-only: the test programs link the library.

#include "QuorlMobileLib/core/MobileAuthConfiguration.h"
#include "QuorlMobileLib/core/MobileClock.h"
#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/security/keychain/Keychain.h"
#include "platform/services/clients/ServiceEventLog.h"
#include "tests/support/accountservice/LoopbackAccountService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zun::testing_support {

class MobileServiceHarness {
public:
    static constexpr const char* CLIENT_ID = "quorl-mobile";
    static constexpr const char* CLIENT_SECRET = "loopback-client-secret";
    static constexpr const char* REDIRECT_URI = "quorl-jav://oauth/callback";

    MobileServiceHarness()
    {
        m_service.SetClient(CLIENT_ID, CLIENT_SECRET, REDIRECT_URI);
        m_started = m_service.Start();
        platform::Keychain::Default().UseMemory();
        platform::ServiceEventLog::Shared().Clear();
        SetNow(1700000000.25);
        m_previousClock = MobileClock::SetSource(&FixedNow);
        LogLines().clear();
        m_previousSink = g_mobileLog.SetSink(&CollectLog);
        MobileHttpClient::Settings settings;
        settings.m_timeLimitSeconds = 5;
        MobileHttpClient::ApplySettings(settings);
    }
    ~MobileServiceHarness()
    {
        platform::DrainMainQueue();
        g_mobileLog.SetSink(m_previousSink);
        MobileClock::SetSource(m_previousClock);
        MobileHttpClient::ApplySettings({});
    }

    bool IsStarted() const { return m_started; }
    LoopbackAccountService& Service() { return m_service; }

    MobileAuthConfiguration Configuration(const std::string& issuer = {}) const
    {
        return MobileAuthConfiguration(issuer.empty() ? m_service.Issuer() : issuer, CLIENT_ID, CLIENT_SECRET,
                                       REDIRECT_URI, m_service.Issuer(), "shop-1", {"openid", "offline"});
    }

    static void SetNow(double seconds) { Now() = seconds; }
    static double GetNow() { return Now(); }

    // Drains the main queue until `done`, for at most 30 seconds.
    static bool Pump(const std::function<bool()>& done)
    {
        return platform::RunMainQueueUntil(done, std::chrono::seconds(30));
    }

    static std::vector<std::string> Events()
    {
        std::vector<std::string> names;
        for (const auto& name : platform::ServiceEventLog::Shared().GetEventNames()) {
            names.emplace_back(name.c_str());
        }
        return names;
    }

    static std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        return LogLines();
    }

    // No token, code, secret or id the service handed out or was given, nor
    // any of `more`, shows in the captured log.
    void ExpectNothingSecretLogged(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> secrets = m_service.Secrets();
        secrets.insert(secrets.end(), more.begin(), more.end());
        for (const std::string& line : Log()) {
            for (const std::string& secret : secrets) {
                if (!secret.empty()) {
                    EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
                }
            }
        }
    }

private:
    static double& Now()
    {
        static double s_now = 0;
        return s_now;
    }
    static double FixedNow() { return Now(); }
    static std::mutex& LogMutex()
    {
        static std::mutex s_mutex;
        return s_mutex;
    }
    static std::vector<std::string>& LogLines()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    static void CollectLog(const char* pMessage)
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        LogLines().emplace_back(pMessage);
    }

    LoopbackAccountService m_service;
    bool m_started = false;
    MobileClock::Source m_previousClock = nullptr;
    WarningChannel::Sink m_previousSink = nullptr;
};

} // namespace zun::testing_support
