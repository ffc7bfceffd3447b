#include "platform/uikit/app/Pasteboard.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/uikit/app/Video.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <utility>

namespace zun::platform {

Pasteboard& Pasteboard::General()
{
    static Pasteboard s_general;
    return s_general;
}

bool Pasteboard::GetString(vmk::string& text) const
{
    std::lock_guard lock(m_mutex);
    if (!m_hasText) {
        return false;
    }
    text = m_text;
    return true;
}

void Pasteboard::SetString(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    m_text.assign(text);
    m_hasText = true;
    m_pendingWrite.assign(text);
    m_hasPendingWrite = true;
    ++m_writeCount;
}

void Pasteboard::NoteSystemChanged()
{
    std::lock_guard lock(m_mutex);
    m_systemChanged = true;
}

void Pasteboard::SyncWithSystem()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (!IsVideoStarted()) {
        return;
    }
    vmk::string write;
    bool hasWrite = false;
    bool readBack = false;
    uint64_t writeCount = 0;
    {
        std::lock_guard lock(m_mutex);
        hasWrite = std::exchange(m_hasPendingWrite, false);
        write.swap(m_pendingWrite);
        m_pendingWrite.clear();
        readBack = std::exchange(m_systemChanged, false);
        writeCount = m_writeCount;
    }
    // The system clipboard is called without the mutex held: on a desktop
    // it talks to other programs.
    if (hasWrite) {
        if (SDL_SetClipboardText(write.c_str()) != 0) {
            fprintf(stderr, "pasteboard: cannot set the clipboard: %s\n", SDL_GetError());
        }
        // The change this causes is our own: the mirror already has it.
        readBack = false;
    }
    if (!readBack) {
        return;
    }
    vmk::string systemText;
    const bool systemHasText = SDL_HasClipboardText() == SDL_TRUE;
    if (systemHasText) {
        if (char* pText = SDL_GetClipboardText()) {
            systemText.assign(pText);
            SDL_free(pText);
        }
    }
    std::lock_guard lock(m_mutex);
    if (m_writeCount == writeCount) {
        m_text.swap(systemText);
        m_hasText = systemHasText;
    }
}

} // namespace zun::platform
