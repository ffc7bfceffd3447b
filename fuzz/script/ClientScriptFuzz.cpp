// Decodes the input as a compiled client script and, when it decodes, runs
// it on a script runner twice: as a hook with arguments taken from the
// input's first bytes, and again on the state the first run left. The
// decoder never reads outside the bytes; every run ends within its budget
// with the runner idle and its stacks inside their bounds. The client's
// instruction ranges are installed, acting on a client without content or
// connection, and on none every other run.

#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScript.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using zun::fuzz::Check;

class FuzzHost final : public zun::ScriptRunnerHost {
public:
    zun::tidemark::VarpValueArray* GetVarpValues() override { return &m_varps; }
    void DoComponentOp(int32_t, int32_t, int32_t) override { ++m_ops; }
    zun::Client* GetClient() override { return m_pClient; }

    zun::tidemark::VarpValueArray m_varps{};
    zun::Client* m_pClient = nullptr;
    int m_ops = 0;
};

constexpr int32_t BUDGET = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::CheckedPacket packet(pData, size);
    const vmk::shared_ptr<zun::ClientScript> pScript = zun::DecodeClientScript(packet);
    if (pScript == nullptr) {
        return 0;
    }
    Check(pScript->m_codes.size() == pScript->m_intOperands.size());
    Check(pScript->m_codes.size() * 3 <= size);
    static FuzzHost s_host;
    static zun::ClientScriptCache s_cache(nullptr);
    static auto s_pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices());
    static auto s_pRunner = [] {
        auto pRunner = std::make_unique<zun::ScriptRunnerImpl>(s_cache, s_host);
        zun::ClientScripts::InstallRanges(*pRunner);
        return pRunner;
    }();
    zun::ScriptRunnerImpl& runner = *s_pRunner;
    for (int pass = 0; pass < 2; ++pass) {
        s_host.m_pClient = pass == 0 ? s_pClient.get() : nullptr;
        runner.m_intStackSize = 0;
        runner.m_stringStackSize = 0;
        runner.m_intLocals.assign(size_t(pScript->m_intLocalCount), 0);
        runner.m_stringLocals.assign(size_t(pScript->m_stringLocalCount), vmk::string());
        for (size_t i = 0; i < runner.m_intLocals.size() && i * 4 + 4 <= size; ++i) {
            int32_t value = 0;
            std::memcpy(&value, pData + i * 4, 4);
            runner.m_intLocals[i] = value;
        }
        runner.ExecuteScript(pScript, BUDGET);
        Check(!runner.IsRunning());
        Check(runner.m_intStackSize >= 0 && runner.m_intStackSize <= zun::ScriptRunnerImpl::STACK_SIZE);
        Check(runner.m_stringStackSize >= 0 && runner.m_stringStackSize <= zun::ScriptRunnerImpl::STACK_SIZE);
        Check(runner.m_deferredOps.empty());
    }
    return 0;
}
