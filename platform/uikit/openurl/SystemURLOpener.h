#pragma once
// Stand-in for asking the system to open a link. Where a desktop exists the
// desktop's opener ("xdg-open") is started with the URL as its only
// argument: an argument vector, never a shell, and nobody waits for it.
// Every request is also recorded, which is all that happens headless. Any
// thread.

#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun::platform {

void OpenURLInSystem(std::string_view url);

// The platform's address of the application's own page in the system
// settings. Linux has no such page: opening it is recorded, nothing starts.
constexpr std::string_view APPLICATION_SETTINGS_URL = "app-settings:";

// The URLs asked for since the last call, oldest first.
vmk::vector<vmk::string> TakeOpenedURLs();

// Tests point it at a program of their own, which then runs whether or not
// a desktop exists; null restores the desktop's opener.
void SetURLOpenerProgram(const char* program);

} // namespace zun::platform
