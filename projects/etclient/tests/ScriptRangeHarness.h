#pragma once
// The client's script machine over scripts assembled in the test: scripts
// are added before Start, run by id, and their stacks and status read
// after the run.

#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "tests/support/script/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zun::script_range_test {

// A text operand of push_string, quoted and escaped for the assembler.
inline std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Assembler lines: push a string, push an int, an instruction code.
inline std::string S(const std::string& text)
{
    return "push_string " + Quoted(text) + "\n";
}

inline std::string I(int64_t value)
{
    return "push_int " + std::to_string(value) + "\n";
}

inline std::string Op(int32_t code)
{
    return std::to_string(code) + "\n";
}

class ScriptRangeHarness : public ::testing::Test {
protected:
    // Adds a script of these lines (a return is added); its id.
    int32_t Add(const std::string& lines)
    {
        m_archive.Add(++m_lastId, lines + "\n return");
        return m_lastId;
    }
    virtual void Start()
    {
        if (m_pClient == nullptr) {
            m_pClient = std::make_unique<Client>(nullptr, ClientServices());
        }
        m_pClient->GetScripts().SetArchive(m_archive.Open());
    }
    ScriptRunnerImpl& Runner() { return m_pClient->GetScripts().GetRunner(); }
    // Runs the script; its status (0 ran to its end).
    int32_t Run(int32_t id)
    {
        HookRequest request;
        request.m_args.push_back(tidemark::HookArg::Integer(id));
        EXPECT_TRUE(Runner().RunScript(request, ScriptRunnerImpl::HOOK_BUDGET));
        return Runner().m_error.m_status;
    }
    std::vector<int32_t> Ints()
    {
        return {Runner().m_intStack.begin(), Runner().m_intStack.begin() + Runner().m_intStackSize};
    }
    std::vector<std::string> Strings()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Runner().m_stringStackSize; ++i) {
            out.emplace_back(Runner().m_stringStack[size_t(i)]);
        }
        return out;
    }

    testscript::ScriptArchive m_archive;
    std::unique_ptr<Client> m_pClient;
    int32_t m_lastId = 0;
};

} // namespace zun::script_range_test
