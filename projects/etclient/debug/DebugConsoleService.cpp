#include "projects/etclient/debug/DebugConsoleService.h"

#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/debug/PerformanceCapture.h"

namespace zun {

DebugConsoleService::DebugConsoleService(Client& client) : m_pConsole(vmk::make_unique<DebugConsole>(client))
{
}

DebugConsoleService::~DebugConsoleService() = default;

void DebugConsoleService::LoadHistory(const FilePath& folder, std::string_view fileName)
{
    m_pConsole->m_historyDirectory = folder;
    m_pConsole->m_historyFileName = FilePath(fileName);
    m_pConsole->LoadHistory();
}

void DebugConsoleService::Update()
{
    m_pConsole->Update();
}

void DebugConsoleService::RebuildCommands(int32_t staffLevel)
{
    m_pConsole->RegisterCommands(staffLevel);
}

void DebugConsoleService::Draw(tidemark::Pix2D& surface)
{
    m_pConsole->DrawOn(surface);
}

void DebugConsoleService::Print(int32_t kind, std::string_view text)
{
    m_pConsole->AddOutputLine(text, kind);
}

void DebugConsoleService::QueueLine(std::string_view line)
{
    m_pConsole->QueueCommand(line, "", -1);
}

tidemark::InputHandler* DebugConsoleService::GetInputHandler()
{
    return &m_pConsole->GetInputHandler();
}

} // namespace zun
