#pragma once
// The component instructions under test: an interface (group 7) of a layer
// with children of types 3, 4, 5, 6 and a CRM view, served from memory; a
// component host that records what the instructions ask of the client; and
// a script machine over both.

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/script/HookRequest.h"
#include "projects/etclient/script/ScriptComponentHost.h"
#include "projects/etclient/script/tests/ScriptTestSupport.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zun::scripttest {

class RecordingComponentHost : public ScriptComponentHost {
public:
    vmk::shared_ptr<tidemark::IfType> GetOverlayComponent(int32_t slot) override
    {
        const auto found = m_overlays.find(slot);
        return found != m_overlays.end() ? found->second : nullptr;
    }
    void InvalidateComponent(const tidemark::IfType& component) override { m_invalidated.push_back(Key(component)); }
    void RedrawScrolled(const tidemark::IfType& component) override { m_scrolled.push_back(Key(component)); }
    void LayoutComponent(tidemark::IfType& component) override { m_laidOut.push_back(Key(component)); }
    void LayoutComponentChildren(tidemark::IfType& component) override { m_childrenLaidOut.push_back(Key(component)); }
    void SendContinue(const vmk::shared_ptr<tidemark::IfType>& pComponent) override
    {
        m_continues.push_back(Key(*pComponent));
    }
    bool GetLocalHeadModelKey(int32_t& key) override
    {
        key = m_headKey;
        return m_hasHead;
    }
    bool GetObjectIcon(int32_t objectId, ObjectIcon& icon) override
    {
        const auto found = m_objects.find(objectId);
        if (found == m_objects.end()) {
            return false;
        }
        icon = found->second;
        return true;
    }
    bool QueueHookRequest(HookRequest&& request) override
    {
        if (m_requests.size() >= m_requestCap) {
            return false;
        }
        m_requests.push_back(std::move(request));
        return true;
    }
    int32_t GetComponentEvents(const tidemark::IfType& component) override
    {
        const auto found = m_events.find(Key(component));
        return found != m_events.end() ? found->second : component.m_flags;
    }
    bool IsInterfaceMounted(int32_t componentId) override { return m_mounted.count(componentId) != 0; }
    int32_t GetRootInterface() override { return m_root; }

    // (combined id, sub id)
    static std::pair<int32_t, int32_t> Key(const tidemark::IfType& component)
    {
        return {component.m_id, component.m_subId};
    }

    std::map<int32_t, vmk::shared_ptr<tidemark::IfType>> m_overlays;
    std::vector<std::pair<int32_t, int32_t>> m_invalidated;
    std::vector<std::pair<int32_t, int32_t>> m_scrolled;
    std::vector<std::pair<int32_t, int32_t>> m_laidOut;
    std::vector<std::pair<int32_t, int32_t>> m_childrenLaidOut;
    std::vector<std::pair<int32_t, int32_t>> m_continues;
    int32_t m_headKey = 0;
    bool m_hasHead = false;
    std::map<int32_t, ObjectIcon> m_objects;
    std::vector<HookRequest> m_requests;
    size_t m_requestCap = 256;
    std::map<std::pair<int32_t, int32_t>, int32_t> m_events;
    std::set<int32_t> m_mounted;
    int32_t m_root = -1;
};

// Group 7: a layer (0) with a rectangle (1), a text (2), a graphic (3), a
// model (4) and a CRM view (5) under it. Installed in the process-wide
// component table for the fixture's life.
class InterfaceFixture {
public:
    static constexpr int32_t GROUP = 7;
    static constexpr int32_t LAYER = GROUP << 16 | 0;
    static constexpr int32_t RECTANGLE = GROUP << 16 | 1;
    static constexpr int32_t TEXT = GROUP << 16 | 2;
    static constexpr int32_t GRAPHIC = GROUP << 16 | 3;
    static constexpr int32_t MODEL = GROUP << 16 | 4;
    static constexpr int32_t CRM = GROUP << 16 | 5;

    InterfaceFixture()
    {
        testcontent::IfNewerFields layer;
        layer.type = 0;
        layer.width = 200;
        layer.height = 100;
        layer.scrollWidth = 300;
        layer.scrollHeight = 500;
        m_builder.AddFile(GROUP, 0, testcontent::WriteIfNewer(layer));
        for (const uint8_t type : {uint8_t(3), uint8_t(4), uint8_t(5), uint8_t(6), uint8_t(3)}) {
            testcontent::IfNewerFields child;
            child.type = type;
            child.parent = 0;
            child.text = type == 4 ? "hello" : "";
            m_builder.AddFile(GROUP, int32_t(m_files++), testcontent::WriteIfNewer(child));
        }
        m_loader.AddArchive(3, m_builder);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pSlot = m_loader.OpenArchive(3, false, true, false, &error);
        for (int i = 0; i < 3 && pSlot != nullptr && !(*pSlot)->HasIndex(); ++i) {
            m_loader.Update();
        }
        tidemark::IfType::SetArchives(*pSlot, nullptr, nullptr, nullptr);
        // Views are made by scripts, not stored: the test turns one in.
        Get(CRM)->m_type = tidemark::IfTypes::CRMVIEW;
    }
    ~InterfaceFixture() { tidemark::IfType::DropArchives(); }
    InterfaceFixture(const InterfaceFixture&) = delete;
    InterfaceFixture& operator=(const InterfaceFixture&) = delete;

    static vmk::shared_ptr<tidemark::IfType> Get(int32_t id) { return tidemark::IfType::Get(id); }

private:
    testcontent::ArchiveBuilder m_builder;
    testcontent::MemoryLoader m_loader;
    size_t m_files = 1;
};

// Scripts 1, 2, ... in the order given, over the recording hosts.
struct ComponentMachine {
    explicit ComponentMachine(const std::vector<std::string>& scripts)
    {
        int32_t id = 1;
        for (const std::string& text : scripts) {
            m_machine.m_archive.Add(id++, text + "\nreturn");
        }
        m_machine.m_host.m_pComponents = &m_components;
        m_machine.Start();
    }
    // Runs script `id` as a hook at `hookDepth`; answers the status.
    int32_t Run(int32_t id = 1, int32_t hookDepth = 0)
    {
        HookRequest request;
        request.m_args.push_back(tidemark::HookArg::Integer(id));
        request.m_hookDepth = hookDepth;
        Runner().RunScript(request, ScriptRunnerImpl::HOOK_BUDGET);
        return Runner().m_error.m_status;
    }
    ScriptRunnerImpl& Runner() { return *m_machine.m_pRunner; }
    std::vector<int32_t> IntStack() const { return m_machine.IntStack(); }
    std::vector<std::string> StringStack() const
    {
        const ScriptRunnerImpl& runner = *m_machine.m_pRunner;
        return {runner.m_stringStack.begin(), runner.m_stringStack.begin() + runner.m_stringStackSize};
    }

    ScriptMachine m_machine;
    RecordingComponentHost m_components;
};

// "push_int v" lines.
inline std::string Ints(const std::vector<int32_t>& values)
{
    std::string text;
    for (const int32_t value : values) {
        text += "push_int " + std::to_string(value) + "\n";
    }
    return text;
}

// Makes the component the first active one (its find's result dropped).
inline std::string Select(int32_t id)
{
    return Ints({id}) + "201 0\npop_int_discard\n";
}

inline std::string Str(const std::string& text)
{
    return "push_string \"" + text + "\"\n";
}

} // namespace zun::scripttest
