#pragma once
// Running script bodies on a client's own script machine, and the stand-ins
// the client-operation tests put behind the client: a world list held in
// memory (sorted with the client's world sort) and a sign-in wrapper that
// records what it is asked.

#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/TitleScreenService.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/titlescreen/WorldListOrder.h"
#include "tests/support/script/ScriptAssembler.h"

#include <memory>
#include <string>
#include <vector>

namespace zun::client_ops_test {

// What a run left: whether it ran, its status, whether it sent an error
// report, and the stacks from the bottom up.
struct RunResult {
    bool m_ran = false;
    int32_t m_status = 0;
    bool m_reported = false;
    std::vector<int32_t> m_ints;
    std::vector<std::string> m_strings;
};

class ClientScriptDriver {
public:
    explicit ClientScriptDriver(Client& client) : m_client(client) {}

    // Assembles `body` (a return is added) as a new script and runs it.
    RunResult Run(const std::string& body)
    {
        auto pArchive = std::make_unique<testscript::ScriptArchive>();
        const int32_t id = m_nextId++;
        pArchive->Add(id, body + "\n return");
        m_client.GetScripts().SetArchive(pArchive->Open());
        m_archives.push_back(std::move(pArchive));
        ScriptRunnerImpl& runner = m_client.GetScripts().GetRunner();
        const std::string reportBefore(runner.GetLastReport());
        HookRequest request;
        request.m_args.push_back(tidemark::HookArg::Integer(id));
        RunResult result;
        result.m_ran = runner.RunScript(request, ScriptRunnerImpl::HOOK_BUDGET);
        result.m_status = runner.m_error.m_status;
        result.m_reported = std::string(runner.GetLastReport()) != reportBefore;
        result.m_ints.assign(runner.m_intStack.begin(), runner.m_intStack.begin() + runner.m_intStackSize);
        for (int32_t i = 0; i < runner.m_stringStackSize; ++i) {
            result.m_strings.emplace_back(runner.m_stringStack[size_t(i)]);
        }
        return result;
    }

private:
    Client& m_client;
    int32_t m_nextId = 1;
    std::vector<std::unique_ptr<testscript::ScriptArchive>> m_archives;
};

// A world list in memory.
class FakeWorldList final : public TitleScreenService {
public:
    bool UpdateWorldList(Client& client) override
    {
        (void)client;
        return m_fetchDone;
    }
    bool FirstWorld(WorldView& world) override
    {
        m_cursor = 0;
        if (m_worlds.empty()) {
            return false;
        }
        m_cursor = 1;
        world = m_worlds[0];
        return true;
    }
    bool NextWorld(WorldView& world) override
    {
        if (m_cursor >= m_worlds.size()) {
            return false;
        }
        world = m_worlds[m_cursor++];
        return true;
    }
    bool GetWorldAt(int32_t index, WorldView& world) override
    {
        if (index < 0 || size_t(index) >= m_worlds.size()) {
            return false;
        }
        world = m_worlds[size_t(index)];
        return true;
    }
    bool FindWorld(int32_t id, WorldView& world) override
    {
        for (const WorldView& entry : m_worlds) {
            if (entry.m_id == id) {
                world = entry;
                return true;
            }
        }
        return false;
    }
    void SortWorldListBy(int32_t key1, bool descending1, int32_t key2, bool descending2) override
    {
        std::vector<const WorldView*> order;
        for (const WorldView& world : m_worlds) {
            order.push_back(&world);
        }
        SortWorldsBy(order.data(), order.size(), key1, descending1, key2, descending2, [](const WorldView* p) {
            return WorldSortFields{p->m_id, p->m_flags, p->m_population, p->m_location, p->m_activity};
        });
        std::vector<WorldView> sorted;
        for (const WorldView* p : order) {
            sorted.push_back(*p);
        }
        m_worlds = std::move(sorted);
    }

    std::vector<WorldView> m_worlds;
    size_t m_cursor = 0;
    bool m_fetchDone = false;
};

// A sign-in wrapper that logs its calls ("name arg arg") and answers what
// the test sets.
class RecordingWrapper final : public tidemark::AuthLibWrapper {
public:
    void RequestReview() override { Log("RequestReview"); }
    void OpenStoreCategory(int32_t category) override { Log("OpenStoreCategory " + std::to_string(category)); }
    void PurchaseItem(std::string_view id) override { Log("PurchaseItem " + std::string(id)); }
    int32_t GetCategoryCount() override { return 3; }
    vmk::string GetProductId(int32_t c, int32_t p) override { return Field(c, p, "id"); }
    vmk::string GetProductName(int32_t c, int32_t p) override { return Field(c, p, "name"); }
    vmk::string GetProductType(int32_t c, int32_t p) override { return Field(c, p, "type"); }
    vmk::string GetProductPrice(int32_t c, int32_t p) override { return Field(c, p, "price"); }
    vmk::string GetProductPriceMicros(int32_t c, int32_t p) override { return Field(c, p, "micros"); }
    vmk::string GetProductCurrencyCode(int32_t c, int32_t p) override { return Field(c, p, "currency"); }
    vmk::string GetProductIntroductoryPrice(int32_t c, int32_t p) override { return Field(c, p, "intro"); }
    vmk::string GetProductIntroductoryPriceMicros(int32_t c, int32_t p) override { return Field(c, p, "intromicros"); }
    vmk::string GetProductFreeTrialPeriod(int32_t c, int32_t p) override { return Field(c, p, "trial"); }
    static vmk::string Field(int32_t category, int32_t product, const char* name)
    {
        return vmk::string(std::to_string(category) + ":" + std::to_string(product) + ":" + name);
    }
    int32_t SendLocalNotification(std::string_view title, std::string_view body, int32_t delay) override
    {
        Log("Notify " + std::string(title) + " " + std::string(body) + " " + std::to_string(delay));
        return m_nextNotification++;
    }
    void StartAccountAction(int32_t action, int32_t provider) override
    {
        Log("StartAccountAction " + std::to_string(action) + " " + std::to_string(provider));
    }
    void UpdateAccountAction() override { ++m_accountUpdates; }
    int32_t GetAccountActionStatus() override { return m_accountStatus; }

    void Log(const std::string& call) { m_calls.push_back(call); }
    std::vector<std::string> m_calls;
    int32_t m_nextNotification = 41;
    int32_t m_accountUpdates = 0;
    int32_t m_accountStatus = 0;
};

} // namespace zun::client_ops_test
