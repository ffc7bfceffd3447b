#pragma once
// The developer console's seam: the client's tick, frame, loading stage and
// chat call it. Logic thread only.

#include "libs/hal/file/FilePath.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace tidemark {
class InputHandler;
class Pix2D;
} // namespace tidemark

// The developer console.
class ConsoleService {
public:
    virtual ~ConsoleService() = default;
    virtual void LoadHistory(const FilePath& folder, std::string_view fileName)
    {
        (void)folder;
        (void)fileName;
    }
    virtual void Update() {}
    // Rebuilds the command table: the public commands, and the staff
    // commands from staff level 2 on.
    virtual void RebuildCommands(int32_t staffLevel) { (void)staffLevel; }
    // Draws the console over the frame; nothing while it is closed.
    virtual void Draw(tidemark::Pix2D& surface) { (void)surface; }
    // Prints a line of an output kind (2: information, which chat messages
    // of type 99 are mirrored as).
    virtual void Print(int32_t kind, std::string_view text)
    {
        (void)kind;
        (void)text;
    }
    // Queues a command line as if typed: it runs at a later update.
    virtual void QueueLine(std::string_view line) { (void)line; }
    // The console's key and pointer handler, which sees every input event
    // before the game (null: none).
    virtual tidemark::InputHandler* GetInputHandler() { return nullptr; }
};

} // namespace zun
