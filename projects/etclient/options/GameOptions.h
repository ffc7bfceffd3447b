#pragma once
// The game settings: ten options that last for the run (they start from
// their defaults every time and are not saved), each exposed to client
// scripts under its number 1 to 10. Owned by the client; logic thread only.

#include "projects/etclient/options/BoolOption.h"
#include "projects/etclient/options/ChoiceOption.h"
#include "projects/etclient/options/IntOption.h"
#include "projects/etclient/options/IntRangeOption.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/options/ScriptOption.h"

#include <functional>

namespace zun {

class GameOptions final : public OptionStore {
public:
    // `hapticsAvailable`: the device can play haptic effects (the mobile
    // client); every haptic effect needs it and its HapticOn option.
    explicit GameOptions(bool hapticsAvailable);

    void MarkDirty(IOption& option) override { (void)option; }

    // Installs the music volume's listener and hands every game option's
    // value to its listener, in key order.
    void HookClient(std::function<void(int32_t)> onMidiVolume);

    bool AreHapticsAvailable() const { return m_hapticsAvailable; }

private:
    bool m_hapticsAvailable;

public:
    BoolOption m_removeRoof;
    ScriptOption m_scriptRemoveRoof;
    BoolOption m_hapticOnOp;
    ScriptOption m_scriptHapticOnOp;
    BoolOption m_hapticOnDrag;
    ScriptOption m_scriptHapticOnDrag;
    BoolOption m_hapticOnMinimenuOpen;
    ScriptOption m_scriptHapticOnMinimenuOpen;
    BoolOption m_hapticOnMinimenuEntryHover;
    ScriptOption m_scriptHapticOnMinimenuEntryHover;
    IntOption m_minimenuLongPressTime;
    ScriptOption m_scriptMinimenuLongPressTime;
    IntRangeOption m_midiVolume;
    ScriptOption m_scriptMidiVolume;
    IntRangeOption m_waveVolume;
    ScriptOption m_scriptWaveVolume;
    IntRangeOption m_ambientVolume;
    ScriptOption m_scriptAmbientVolume;
    ChoiceOption m_chatTimestampMode;
    ScriptOption m_scriptChatTimestampMode;
};

} // namespace zun
