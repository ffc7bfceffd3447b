// Operations 3900-3999 (3903-3926 used, 3909 excepted): the player's own
// stock-market offers by slot and the client's offer list, which scripts
// sort and read entry by entry. Slots outside 0-7, indexes outside the list
// and a missing list give 0 or the empty text.

#include "projects/etclient/Client.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/session/StockMarketOffer.h"
#include "projects/etclient/stockmarket/StockMarketOrder.h"

#include <cstdio>

namespace zun {

namespace stock_range {
namespace {

constexpr int64_t MS_PER_HOUR = 3600000;

// The script machine's own world order: the entries of the current world
// before all others (among themselves unordered), the others by world.
StockMarketOrdering WorldFirstOrdering(int32_t currentWorld)
{
    return [currentWorld](const StockMarketListEntry& a, const StockMarketListEntry& b) {
        const bool aHere = a.GetWorld() == currentWorld;
        const bool bHere = b.GetWorld() == currentWorld;
        if (aHere || bHere) {
            return aHere && !bHere;
        }
        return a.GetWorld() < b.GetWorld();
    };
}

constexpr int64_t MS_PER_MINUTE = 60000;
constexpr int64_t MS_PER_SECOND = 1000;

// Hours, then minutes and seconds of two digits ("1:02:05"). Times from
// the server that would overflow, or lie ahead, read as no time passed.
vmk::string ElapsedText(int64_t nowMs, int64_t offsetMs, int64_t stampMs)
{
    int64_t elapsed = 0;
    if (__builtin_sub_overflow(nowMs, offsetMs, &elapsed) || __builtin_sub_overflow(elapsed, stampMs, &elapsed) ||
        elapsed < 0) {
        elapsed = 0;
    }
    const int64_t hours = elapsed / MS_PER_HOUR;
    elapsed -= hours * MS_PER_HOUR;
    const int64_t minutes = elapsed / MS_PER_MINUTE;
    elapsed -= minutes * MS_PER_MINUTE;
    const int64_t seconds = elapsed / MS_PER_SECOND;
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                                static_cast<long long>(minutes), static_cast<long long>(seconds));
    return vmk::string(text, size_t(n > 0 ? n : 0));
}

} // namespace
} // namespace stock_range

int32_t RunStockMarketRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                            bool componentFromStack);

int32_t RunStockMarketRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                            bool componentFromStack)
{
    using namespace stock_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    if (code < 3903 || code > 3926 || code == 3909) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = runner.GetHost().GetClient();
    int32_t v[2] = {};
    if (code <= 3913) {
        if (!runner.PopInt(v[0])) {
            return CONTINUE;
        }
        if (pClient == nullptr || v[0] < 0 || v[0] >= Client::STOCK_MARKET_SLOTS) {
            runner.PushInt(0);
            return CONTINUE;
        }
        const StockMarketOffer& offer = pClient->GetStockMarketOffer(v[0]);
        int32_t result = 0;
        switch (code) {
        case 3903: result = offer.GetType(); break;
        case 3904: result = offer.GetObjectId(); break;
        case 3905:
        case 3906:
        case 3907:
        case 3908: result = offer.GetAmount(code - 3905); break;
        case 3910: result = offer.GetStatus() == 0 ? 1 : 0; break;
        case 3911: result = offer.GetStatus() == 2 ? 1 : 0; break;
        case 3912: result = offer.GetStatus() == 5 ? 1 : 0; break;
        default: result = offer.GetStatus() == 1 ? 1 : 0; break;
        }
        runner.PushInt(result);
        return CONTINUE;
    }
    StockMarketOfferList* pList = pClient != nullptr ? pClient->GetStockMarketListForSort() : nullptr;
    if (code <= 3918) {
        if (!runner.PopInts(v, code == 3916 ? 2 : 1) || pList == nullptr) {
            return CONTINUE;
        }
        const bool ascending = v[0] == 1;
        runner.Charge(uint64_t(pList->Count()));
        switch (code) {
        case 3914: pList->Sort(StockMarketOrder::ByText1, ascending); break;
        case 3915: pList->Sort(StockMarketOrder::ByValue1, ascending); break;
        case 3916:
            pClient->GetStockMarket().SetWorldFirst(v[1] == 1);
            if (pClient->GetStockMarket().IsWorldFirst()) {
                pList->Sort(WorldFirstOrdering(pClient->GetCurrentWorldId()), ascending);
            } else {
                pList->Sort(StockMarketOrder::ByWorld, ascending);
            }
            break;
        case 3917: pList->Sort(StockMarketOrder::ByTime, ascending); break;
        default: pList->Sort(StockMarketOrder::ByValue2, ascending); break;
        }
        return CONTINUE;
    }
    if (code == 3919) {
        runner.PushInt(pList != nullptr ? pList->Count() : 0);
        return CONTINUE;
    }
    if (!runner.PopInt(v[0])) {
        return CONTINUE;
    }
    const StockMarketListEntry* pEntry = pList != nullptr && v[0] >= 0 ? pList->GetEntry(uint32_t(v[0])) : nullptr;
    switch (code) {
    case 3921:
    case 3922:
    case 3923:
        if (pEntry == nullptr) {
            runner.PushString({});
        } else if (code == 3923) {
            runner.PushString(ElapsedText(Client::NowMs(), pClient->GetServerClockOffsetMs(), pEntry->GetTime()));
        } else {
            runner.PushString(code == 3921 ? pEntry->GetText1() : pEntry->GetText2());
        }
        return CONTINUE;
    default: break;
    }
    int32_t result = 0;
    if (pEntry != nullptr) {
        switch (code) {
        case 3920: result = pEntry->GetWorld(); break;
        case 3924: result = pEntry->GetValue2(); break;
        case 3925: result = pEntry->GetValue1(); break;
        default: result = pEntry->GetListKey(); break;
        }
    }
    runner.PushInt(result);
    return CONTINUE;
}

} // namespace zun
