#pragma once
// Stand-in for the application's main bundle: its identifier and the
// folder of its resources. Linux installs no bundle; the identifier is the
// project's own default and the resources folder is "Resources" beside the
// executable, both replaceable (tests point them elsewhere). Any thread.

#include "libs/vmk/Containers.h"

#include <optional>
#include <string_view>

namespace zun::platform {

constexpr std::string_view DEFAULT_BUNDLE_IDENTIFIER = "example.quorl.client";

vmk::string GetBundleIdentifier();
void SetBundleIdentifier(std::string_view identifier);

// Empty: the folder beside the executable again.
void SetBundleResourceFolder(std::string_view folder);
vmk::string GetBundleResourceFolder();

// The path of the resource "<name>.<type>" in `folder` (the main bundle's
// resources when empty), when that file or folder exists. Names and types
// are the program's own constants; one holding '/' or starting with '.'
// finds nothing.
std::optional<vmk::string> PathForResource(std::string_view name, std::string_view type,
                                           std::string_view folder = {});

} // namespace zun::platform
