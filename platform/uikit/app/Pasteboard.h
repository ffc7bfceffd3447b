#pragma once
// Stand-in for the general pasteboard over the system clipboard (SDL). The
// system clipboard may only be touched on the main thread, while the game
// reads and writes the pasteboard from its logic thread, and a logic thread
// that waited for the main thread could dead-lock against the frame
// hand-off. So every thread works on a mirror under a mutex, and the main
// thread reconciles mirror and system once per run-loop turn: it hands the
// latest write to the system and reads the system's text back when the
// system reported a change (another program copied). Nobody ever waits for
// the main thread.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace zun::platform {

class Pasteboard {
public:
    static Pasteboard& General();

    // Any thread. False, with `text` unchanged, when the pasteboard holds no
    // text.
    bool GetString(vmk::string& text) const;
    // Any thread. Readers see the text at once; the system clipboard gets
    // it at the next sync.
    void SetString(std::string_view text);

    // Main thread, once per run-loop turn (the application does it).
    // Without a running video layer only the mirror exists and this does
    // nothing.
    void SyncWithSystem();
    // The system's clipboard changed: read it back at the next sync.
    // Called by the application's event routing.
    void NoteSystemChanged();

private:
    mutable std::mutex m_mutex;
    vmk::string m_text;
    bool m_hasText = false;
    // The latest write not yet handed to the system.
    vmk::string m_pendingWrite;
    bool m_hasPendingWrite = false;
    // Counts writes, so that a read-back never replaces a newer write made
    // while the main thread talked to the system.
    uint64_t m_writeCount = 0;
    bool m_systemChanged = true;
};

} // namespace zun::platform
