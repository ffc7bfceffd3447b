#pragma once
// The game's notification operations on this platform. Each call makes a
// fresh notifications object of the mobile services library, sends it one
// request and lets it go. Whether a notification is still scheduled is
// asked with QueryLocalNotificationScheduled and read on later frames with
// GetLocalNotificationScheduled: 0 until the answer, then 1 (scheduled) or
// 2 (not); an answer to an older query never overwrites a newer one's. Main
// thread (texts are UTF-8).

#include <cstdint>

namespace zun {

// Nothing to do on this platform.
void InitNotifications(const char* pApplicationName, const char* pIdentifier);
void ShutdownNotifications();

// Returns the notification's identifier; `pIgnored` has no use here.
int32_t SendLocalNotification(const char* pTitle, const char* pBody, const char* pIgnored, int32_t seconds);
// The same; the delay is the sixth argument.
int32_t SendLocalNotificationEx(const char* pTitle, const char* pBody, const char* pIgnored, int32_t ignoredDelay,
                                int32_t ignoredRepeat, int32_t seconds);
void CancelLocalNotification(int32_t identifier);
void QueryLocalNotificationScheduled(int32_t identifier);
int32_t GetLocalNotificationScheduled();
void RegisterForNotifications();
void OpenNotificationSettings();
// Puts the push-messaging token on the clipboard and says so in an alert on
// the window's root view controller; a failure is only logged.
void RetrieveDeviceToken();

} // namespace zun
