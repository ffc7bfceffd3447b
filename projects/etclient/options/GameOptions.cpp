#include "projects/etclient/options/GameOptions.h"

namespace zun {

GameOptions::GameOptions(bool hapticsAvailable)
    : m_hapticsAvailable(hapticsAvailable),
      m_removeRoof(*this, "RemoveRoof", 0, false),
      m_scriptRemoveRoof(1, m_removeRoof),
      m_hapticOnOp(*this, "HapticOnOp", 0, false),
      m_scriptHapticOnOp(2, m_hapticOnOp),
      m_hapticOnDrag(*this, "HapticOnDrag", 0, false),
      m_scriptHapticOnDrag(3, m_hapticOnDrag),
      m_hapticOnMinimenuOpen(*this, "HapticOnMinimenuOpen", 0, false),
      m_scriptHapticOnMinimenuOpen(4, m_hapticOnMinimenuOpen),
      m_hapticOnMinimenuEntryHover(*this, "HapticOnMinimenuEntryHover", 0, false),
      m_scriptHapticOnMinimenuEntryHover(5, m_hapticOnMinimenuEntryHover),
      m_minimenuLongPressTime(*this, "MinimenuLongPressTime", 0, 600),
      m_scriptMinimenuLongPressTime(6, m_minimenuLongPressTime),
      m_midiVolume(*this, "MidiVolume", 0, 25, 0, 100),
      m_scriptMidiVolume(7, m_midiVolume),
      m_waveVolume(*this, "WaveVolume", 0, 50, 0, 100),
      m_scriptWaveVolume(8, m_waveVolume),
      m_ambientVolume(*this, "AmbientVolume", 0, 50, 0, 100),
      m_scriptAmbientVolume(9, m_ambientVolume),
      m_chatTimestampMode(*this, "ChatTimestampMode", 0, 0),
      m_scriptChatTimestampMode(10, m_chatTimestampMode)
{
    for (ScriptOption* pScript :
         {&m_scriptRemoveRoof, &m_scriptHapticOnOp, &m_scriptHapticOnDrag, &m_scriptHapticOnMinimenuOpen,
          &m_scriptHapticOnMinimenuEntryHover, &m_scriptMinimenuLongPressTime, &m_scriptMidiVolume,
          &m_scriptWaveVolume, &m_scriptAmbientVolume, &m_scriptChatTimestampMode}) {
        AddScriptOption(pScript);
    }
}

void GameOptions::HookClient(std::function<void(int32_t)> onMidiVolume)
{
    if (onMidiVolume) {
        m_midiVolume.SetListener([listener = std::move(onMidiVolume)](const int32_t& value) { listener(value); });
    }
    ForEachOption([](IOption& option) { option.NotifyListener(); });
}

} // namespace zun
