// Decodes the input as a compiled client script and, when it decodes, runs
// it on a script runner twice: as a hook with arguments taken from the
// input's first bytes, and again on the state the first run left. The
// decoder never reads outside the bytes; every run ends within its budget
// with the runner idle and its stacks inside their bounds. The client's
// instruction ranges are installed, acting on a client without content or
// connection, and on none every other run.
//
// The component instructions meet a small interface (groups 0 and 1: a
// layer and children of every drawn type) and four entity-overlay roots;
// no parent ever holds more dynamic children than the cap, and the pending
// hook requests stay bounded.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScript.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ClientScriptCache.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <array>
#include <memory>

namespace {

using zun::fuzz::Check;

using zun::tidemark::IfType;

constexpr int32_t OVERLAYS = 4;
constexpr size_t MAX_REQUESTS = 64;

class FuzzComponents final : public zun::ScriptComponentHost {
public:
    FuzzComponents()
    {
        for (int32_t slot = 0; slot < OVERLAYS; ++slot) {
            m_overlays[size_t(slot)] = vmk::make_shared<IfType>(slot);
        }
    }
    vmk::shared_ptr<IfType> GetOverlayComponent(int32_t slot) override
    {
        return slot >= 0 && slot < OVERLAYS ? m_overlays[size_t(slot)] : nullptr;
    }
    bool GetObjectIcon(int32_t objectId, ObjectIcon& icon) override
    {
        icon.m_zoom = objectId;
        icon.m_stackable = (objectId & 1) != 0;
        return objectId >= 0 && objectId < 100;
    }
    bool QueueHookRequest(zun::HookRequest&& request) override
    {
        if (m_requests >= MAX_REQUESTS) {
            return false;
        }
        ++m_requests;
        (void)request;
        return true;
    }

    std::array<vmk::shared_ptr<IfType>, OVERLAYS> m_overlays;
    size_t m_requests = 0;
};

class FuzzHost final : public zun::ScriptRunnerHost {
public:
    zun::tidemark::VarpValueArray* GetVarpValues() override { return &m_varps; }
    void DoComponentOp(int32_t, int32_t, int32_t) override { ++m_ops; }
    zun::ScriptComponentHost& GetComponentHost() override { return m_components; }
    zun::Client* GetClient() override { return m_pClient; }

    zun::tidemark::VarpValueArray m_varps{};
    zun::Client* m_pClient = nullptr;
    int m_ops = 0;
    FuzzComponents m_components;
};

// Groups 0 and 1: a layer (0) and one child of each drawn type under it.
class FuzzInterface {
public:
    FuzzInterface()
    {
        for (int32_t group = 0; group < 2; ++group) {
            int32_t file = 0;
            for (const uint8_t type : {0, 3, 4, 5, 6, 9, 10, 11}) {
                zun::testcontent::IfNewerFields fields;
                fields.type = type;
                fields.parent = type == 0 ? 0xFFFF : 0;
                fields.width = 100;
                fields.height = 50;
                m_builder.AddFile(group, file++, zun::testcontent::WriteIfNewer(fields));
            }
        }
        m_loader.AddArchive(3, m_builder);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<zun::tidemark::Xr4>* pSlot = m_loader.OpenArchive(3, false, true, false, &error);
        for (int i = 0; i < 3 && pSlot != nullptr && !(*pSlot)->HasIndex(); ++i) {
            m_loader.Update();
        }
        if (pSlot != nullptr) {
            IfType::SetArchives(*pSlot, nullptr, nullptr, nullptr);
        }
    }
    // Every component's dynamic children inside the cap; then none, so
    // that inputs do not build on each other.
    void CheckAndReset(FuzzComponents& components)
    {
        auto visit = [](IfType& component) {
            Check(component.m_dynamicChildren.size() <= size_t(zun::ScriptRunnerImpl::MAX_DYNAMIC_CHILDREN));
            component.m_dynamicChildren.clear();
        };
        for (int32_t group = 0; group < 2; ++group) {
            for (const IfType::Ptr& pComponent : IfType::GetGroupSlots(group)) {
                if (pComponent != nullptr) {
                    visit(*pComponent);
                }
            }
        }
        for (const vmk::shared_ptr<IfType>& pRoot : components.m_overlays) {
            visit(*pRoot);
        }
        components.m_requests = 0;
    }

private:
    zun::testcontent::ArchiveBuilder m_builder;
    zun::testcontent::MemoryLoader m_loader;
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
    static FuzzInterface s_interface;
    static FuzzHost s_host;
    static zun::ClientScriptCache s_cache(nullptr);
    static auto s_pClient = [] {
        // The record types the instructions reach answer from an archive
        // without records, as after a load that found none (the client runs
        // scripts only once its loading stage set the providers).
        static zun::testcontent::ConfigArchive* s_pNoRecords = new zun::testcontent::ConfigArchive;
        const auto noRecords = s_pNoRecords->OpenLoaded();
        zun::tidemark::EnumType::SetProvider(noRecords);
        zun::tidemark::NpcType::SetProvider(noRecords, nullptr);
        zun::tidemark::LocType::SetProvider(noRecords, nullptr, false);
        zun::tidemark::ObjType::SetProvider(noRecords, nullptr, false, nullptr);
        zun::tidemark::ParamSetType::SetProvider(noRecords);
        zun::tidemark::ParamType::SetProvider(noRecords);
        zun::tidemark::InvType::SetProvider(noRecords);
        return std::make_unique<zun::Client>(nullptr, zun::ClientServices());
    }();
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
    s_interface.CheckAndReset(s_host.m_components);
    runner.m_activeComponent = nullptr;
    runner.m_activeComponent2 = nullptr;
    return 0;
}
