#pragma once
// The client's developer console behind its seam. Logic thread only.

#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/ConsoleService.h"

namespace zun {

class Client;
class DebugConsole;

class DebugConsoleService final : public ConsoleService {
public:
    explicit DebugConsoleService(Client& client);
    ~DebugConsoleService() override;

    void LoadHistory(const FilePath& folder, std::string_view fileName) override;
    void Update() override;
    // The sets for the privilege level given: the latest login's, which the
    // client hands over on entering the game or the title.
    void RebuildCommands(int32_t staffLevel) override;
    void Draw(tidemark::Pix2D& surface) override;
    void Print(int32_t kind, std::string_view text) override;
    void QueueLine(std::string_view line) override;
    tidemark::InputHandler* GetInputHandler() override;

    DebugConsole& GetConsole() { return *m_pConsole; }

private:
    vmk::unique_ptr<DebugConsole> m_pConsole;
};

} // namespace zun
