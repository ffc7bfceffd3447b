// The public command set: every player's.

#include "libs/hal/system/Clipboard.h"
#include "libs/vmk/StringRoutines.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/debug/ConsoleCommands.h"
#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/options/IOption.h"
#include "projects/etclient/options/OptionStore.h"

namespace zun {

namespace {

constexpr uint32_t PREFS_DESCRIBE_COLOUR = 0xFFFFFF;

// Each "<br>" of the text becomes a line feed.
vmk::string BuildInfoBreaksToLineFeeds(std::string_view text)
{
    vmk::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t found = text.find("<br>", at);
        if (found == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, found - at));
        out += '\n';
        at = found + 4;
    }
    return out;
}

} // namespace

void ConsoleCommands::RegisterPublic()
{
    DebugConsole& console = m_console;
    Client& client = m_client;

    AddCommand("cls", "", "Clears the output window", [&console](const Arguments&) {
        console.ClearOutput();
        console.MarkLayoutDirty();
    });
    AddCommand("?", "[<lt>command<gt>]",
               "With no arguments shows the usage guide, otherwise shows help for <lt>command<gt>",
               [this, &console](const Arguments& arguments) {
                   if (!arguments.empty()) {
                       console.PrintCommandHelp(arguments[0]);
                   } else {
                       PrintUsageGuide();
                   }
               });
    AddCommand("consolebounds", "[<lt>x<gt> <lt>y<gt> <lt>w<gt> <lt>h<gt>] | default",
               "Sets the console's bounds to the parameters specified, or to the default bounds",
               [&console](const Arguments& arguments) {
                   if (!arguments.empty() && EqualsIgnoreCase(arguments[0], "default")) {
                       const ConsoleRect& d = DebugConsole::DEFAULT_BOUNDS;
                       console.SetBounds(d.x, d.y, d.width, d.height);
                       return;
                   }
                   if (arguments.size() < 4) {
                       return;
                   }
                   int32_t values[4];
                   for (size_t i = 0; i < 4; ++i) {
                       const std::optional<int32_t> value = ParseInt(arguments[i]);
                       if (!value) {
                           return;
                       }
                       values[i] = *value;
                   }
                   console.SetBounds(values[0], values[1], values[2], values[3]);
               });
    AddCommand("toggleroof", "", "Toggles roof visibility between selective and hidden", [this, &console](const Arguments&) {
        const int32_t hidden = GetOptionInt("RemoveRoof", 0) ^ 1;
        SetOptionInt("RemoveRoof", hidden);
        console.PrintInfo(GetOptionInt("RemoveRoof", 0) != 0 ? "Roofs are now all hidden"
                                                             : "Roofs will only be removed selectively");
    });
    AddCommand("renderself", "", "Toggles drawing of the player character", [this](const Arguments&) {
        uint8_t& renderSelf = m_client.GetSwitches().m_renderSelf;
        renderSelf = renderSelf != 0 ? 0 : 1;
    });
    AddCommand("mouseovertext", "", "", [&client](const Arguments&) { client.ToggleMouseOverText(); });
    AddCommand("toggleantidrag", "", "", [&client](const Arguments&) { client.ToggleAntiDrag(); });
    AddCommand("chattimestamp", "", "", [this](const Arguments&) {
        static constexpr const char* MESSAGES[3] = {"Changing timestamp mode from NONE to SERVER",
                                                    "Changing timestamp mode from SERVER to LOCAL",
                                                    "Changing timestamp mode from LOCAL to NONE"};
        const int32_t mode = GetOptionInt("ChatTimestampMode", 0);
        if (mode < 0 || mode > 2) {
            return;
        }
        SetOptionInt("ChatTimestampMode", (mode + 1) % 3);
        Message(MESSAGES[mode]);
    });
    AddCommand("displayfps", "", "Toggles display of FPS",
               [this](const Arguments&) { SetOptionInt("DisplayFps", GetOptionInt("DisplayFps", 0) != 0 ? 0 : 1); });
    AddCommand("uiquality", "", "Change the quality of the UI when the scaling is not 100%. Accepts 0, 1, or 2.",
               [this, &console](const Arguments& arguments) {
                   if (arguments.size() != 1) {
                       console.PrintInfo("Current UI quality is %d", GetOptionInt("UIQuality", 2));
                       return;
                   }
                   const std::optional<int32_t> value = ParseInt(arguments[0]);
                   if (!value || *value < 0 || *value > 2) {
                       console.PrintError("Invalid argument - Expected 0 (lowest quality) - 2 (highest quality)");
                       return;
                   }
                   SetOptionInt("UIQuality", *value);
                   console.PrintInfo("UI quality set to %d", *value);
               });
    AddCommand("prefs",
               "prefs -list Display all preferences and their values<br>prefs <lt>name<gt> Display preference "
               "value<br>prefs <lt>name<gt> <lt>value<gt> Set preference to value",
               "Get, set or list user preferences.", [&console, &client](const Arguments& arguments) {
                   OptionStore* pDevice = client.GetServices().m_pDeviceOptions->GetStore();
                   OptionStore* pGame = client.GetServices().m_pGameOptions->GetStore();
                   if (pDevice == nullptr || pGame == nullptr) {
                       console.PrintError("The preferences are not loaded.");
                       return;
                   }
                   if (arguments.empty()) {
                       console.PrintCommandHelp("prefs");
                       return;
                   }
                   const auto describe = [&console](IOption& option) {
                       if ((option.GetFlags() & IOption::OPTION_FLAG_HIDDEN) == 0) {
                           console.AddOutputLine(option.Describe(PREFS_DESCRIBE_COLOUR), Console::KIND_INFO);
                       }
                   };
                   if (EqualsIgnoreCase(arguments[0], "-list")) {
                       pDevice->ForEachOption(describe);
                       pGame->ForEachOption(describe);
                       return;
                   }
                   const vmk::string& name = arguments[0];
                   IOption* pOption = pDevice->FindOption(name);
                   if (pOption == nullptr) {
                       pOption = pGame->FindOption(name);
                   }
                   if (pOption == nullptr) {
                       console.PrintError("Unknown preference '%s'", name.c_str());
                       return;
                   }
                   if (arguments.size() >= 2) {
                       const vmk::string& value = arguments[1];
                       if ((pOption->GetFlags() & IOption::OPTION_FLAG_READ_ONLY) != 0 ||
                           !pOption->SetFromString(value)) {
                           console.PrintError("Cannot set preference '%s' to '%s'", name.c_str(), value.c_str());
                           return;
                       }
                   }
                   describe(*pOption);
               });
    AddCommand("setwindowsize", "<lt>width<gt> <lt>height<gt>", "Sets the size of the client window",
               [this, &console](const Arguments& arguments) {
                   const std::optional<int32_t> width = arguments.size() >= 2 ? ParseInt(arguments[0]) : std::nullopt;
                   const std::optional<int32_t> height = arguments.size() >= 2 ? ParseInt(arguments[1]) : std::nullopt;
                   if (!width || !height || *width <= 0 || *height <= 0) {
                       console.PrintCommandHelp("setwindowsize");
                       return;
                   }
                   SetOptionInt("WindowWidth", *width);
                   SetOptionInt("WindowHeight", *height);
               });
    AddCommand("setwindowtopmost", "0 : unset | 1 :set", "Sets/unsets the client window as topmost",
               [this, &console](const Arguments& arguments) {
                   const std::optional<int32_t> value = arguments.empty() ? std::nullopt : ParseInt(arguments[0]);
                   if (!value) {
                       console.PrintCommandHelp("setwindowtopmost");
                       return;
                   }
                   SetOptionInt("WindowTopmost", *value != 0 ? 1 : 0);
               });
    AddCommand("reloadhighlights", "", "", [&client](const Arguments&) {
        // Adds the files' entries to what the manager holds.
        client.ReloadHighlights();
    });
    AddCommand("redrawminimap", "", "Force the minimap to be redrawn",
               [&client](const Arguments&) { client.RedrawMinimap(); });
    AddCommand("buildinfo", "buildinfo [option]",
               "buildinfo -> Toggles build info display.<br>buildinfo copy -> copies the build info to "
               "clipboard.<br>buildinfo print -> prints the build info to the console.",
               [this, &console, &client](const Arguments& arguments) {
                   if (arguments.empty()) {
                       SetOptionInt("DisplayBuildInfo", GetOptionInt("DisplayBuildInfo", 0) != 0 ? 0 : 1);
                       return;
                   }
                   if (arguments.size() >= 2) {
                       console.PrintError(
                           "Unrecognized number of arguments. Type \"? buildinfo\" for more info.");
                       return;
                   }
                   const vmk::string text = client.GetBuildInfoText();
                   if (arguments[0] == "print") {
                       console.AddOutputLine(text, Console::KIND_INFO);
                   } else if (arguments[0] == "copy") {
                       Clipboard().SetText(BuildInfoBreaksToLineFeeds(text).c_str());
                       console.PrintInfo("Build info copied to clipboard.");
                   } else {
                       console.PrintError("Unrecognized argument: %s", arguments[0].c_str());
                   }
               });
}

} // namespace zun
