// Operations 3800-3899: a script binds one clan settings record and one
// clan channel record (the player's own, or one of three others) and reads
// them; three operations ask the client to send clan member messages.
// Reading without a bound record ends the script with status 1; member and
// list indexes outside their lists give the empty text or 0, positions
// beyond the name order -1.

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"

#include <algorithm>

namespace zun {

namespace clan_range {
namespace {

constexpr int32_t OTHER_RECORD_COUNT = 3;

// Bits low to high of a member's value; both counts modulo 32, the shift
// arithmetic.
int32_t ExtractBits(int32_t value, int32_t low, int32_t high)
{
    const uint32_t top = uint32_t(high) & 31;
    const uint32_t mask = top == 31 ? 0xFFFFFFFFu : (1u << (top + 1)) - 1;
    return int32_t(uint32_t(value) & mask) >> (uint32_t(low) & 31);
}

// The entry of a member-indexed list, when the member is one of the
// record's and the list holds it.
template <typename T>
const T* MemberEntry(const vmk::vector<T>& list, int32_t member, int32_t count)
{
    return member >= 0 && member < count && size_t(member) < list.size() ? &list[size_t(member)] : nullptr;
}

// The member at `position` of a name order, or -1.
int32_t AtPosition(const vmk::vector<int32_t>& order, int32_t position)
{
    return position >= 0 && size_t(position) < order.size() ? order[size_t(position)] : -1;
}

int32_t RunSettings(ScriptRunnerImpl& runner, int32_t code, Client* pClient)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    int32_t v[3] = {};
    switch (code) {
    case 3800:
    case 3801: {
        if (code == 3801 && !runner.PopInt(v[0])) {
            return CONTINUE;
        }
        const int32_t index = code == 3800 ? -1 : v[0];
        vmk::shared_ptr<ClanSettings> pRecord;
        if (pClient != nullptr && index >= -1 && index < OTHER_RECORD_COUNT && (code == 3800 || index >= 0)) {
            pRecord = pClient->GetClanSettingsForScript(index);
        }
        const bool found = pRecord != nullptr;
        if (found) {
            runner.m_activeClanSettings = std::move(pRecord);
            runner.m_activeClanSettingsIndex = index;
        }
        runner.PushInt(found ? 1 : 0);
        return CONTINUE;
    }
    case 3819:
        if (runner.PopInts(v, 2) && pClient != nullptr) {
            pClient->SendClanMemberMessage(v[1], v[0]);
        }
        return CONTINUE;
    case 3821:
        if (runner.PopInts(v, 3) && pClient != nullptr) {
            pClient->SendClanMemberFlagMessage(v[2], v[0], v[1]);
        }
        return CONTINUE;
    default: break;
    }
    // The reads: operands first, then the bound record.
    static constexpr int8_t OPERANDS[23] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 3, 0, 0, 0, 1, 0, 1, 0, 1};
    vmk::string name;
    if (!runner.PopInts(v, OPERANDS[code - 3800]) || (code == 3817 && !runner.PopString(name))) {
        return CONTINUE;
    }
    ClanSettings* pSettings = runner.m_activeClanSettings.get();
    if (pSettings == nullptr) {
        runner.Fault("no clan settings bound");
        return CONTINUE;
    }
    const ClanSettings& settings = *pSettings;
    const int32_t members = settings.m_memberCount;
    switch (code) {
    case 3802: runner.PushString(settings.m_name); return CONTINUE;
    case 3810: {
        const vmk::string* pName = MemberEntry(settings.m_memberNames, v[0], members);
        runner.PushString(pName != nullptr ? *pName : vmk::string());
        return CONTINUE;
    }
    case 3813: {
        const vmk::string* pName = MemberEntry(settings.m_bannedNames, v[0], settings.m_bannedCount);
        runner.PushString(pName != nullptr ? *pName : vmk::string());
        return CONTINUE;
    }
    default: break;
    }
    int32_t result = 0;
    switch (code) {
    case 3803: result = settings.m_settingsFlag ? 1 : 0; break;
    case 3804:
    case 3805:
    case 3806:
    case 3807: result = settings.m_settingsBytes[code - 3804]; break;
    case 3809: result = members; break;
    case 3811: {
        const int8_t* pRank = MemberEntry(settings.m_memberRanks, v[0], members);
        result = pRank != nullptr ? *pRank : 0;
        break;
    }
    case 3812: result = settings.m_bannedCount; break;
    case 3814: {
        const int32_t* pValue = MemberEntry(settings.m_memberInfo, v[0], members);
        result = pValue != nullptr ? ExtractBits(*pValue, v[1], v[2]) : 0;
        break;
    }
    case 3815: result = settings.m_ownerSlot; break;
    case 3816: result = settings.m_deputySlot; break;
    case 3817: {
        result = -1;
        const int32_t count = std::min<int32_t>(members, int32_t(settings.m_memberNames.size()));
        for (int32_t i = 0; i < count && !name.empty(); ++i) {
            if (settings.m_memberNames[size_t(i)] == name) {
                result = i;
                break;
            }
        }
        runner.Charge(uint64_t(count));
        break;
    }
    case 3818: result = AtPosition(pSettings->GetSortedMemberIndex(), v[0]); break;
    case 3820: {
        const int32_t* pValue = MemberEntry(settings.m_memberNumbers, v[0], members);
        result = pValue != nullptr ? *pValue : 0;
        break;
    }
    case 3822: {
        const int32_t* pValue = MemberEntry(settings.m_memberFlags, v[0], members);
        result = pValue != nullptr && *pValue != 0 ? 1 : 0;
        break;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    runner.PushInt(result);
    return CONTINUE;
}

int32_t RunChannel(ScriptRunnerImpl& runner, int32_t code, Client* pClient)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    int32_t v = 0;
    switch (code) {
    case 3850:
    case 3851: {
        if (code == 3851 && !runner.PopInt(v)) {
            return CONTINUE;
        }
        const int32_t index = code == 3850 ? -1 : v;
        vmk::shared_ptr<ClanChannel> pRecord;
        if (pClient != nullptr && (code == 3850 || (index >= 0 && index < OTHER_RECORD_COUNT))) {
            pRecord = pClient->GetClanChannelForScript(index);
        }
        const bool found = pRecord != nullptr;
        if (found) {
            runner.m_activeClanChannel = std::move(pRecord);
            if (code == 3851) {
                runner.m_activeClanChannelIndex = index;
            }
        }
        runner.PushInt(found ? 1 : 0);
        return CONTINUE;
    }
    case 3859:
        if (runner.PopInt(v) && pClient != nullptr) {
            pClient->SendClanChannelMemberMessage(runner.m_activeClanChannelIndex, v);
        }
        return CONTINUE;
    case 3890:
        runner.PushInt(runner.GetHost().GetVarValues() != nullptr ? 1 : 0);
        return CONTINUE;
    default: break;
    }
    vmk::string name;
    const bool takesInt = code == 3856 || code == 3857 || code == 3858 || code == 3861;
    if ((takesInt && !runner.PopInt(v)) || (code == 3860 && !runner.PopString(name))) {
        return CONTINUE;
    }
    ClanChannel* pChannel = runner.m_activeClanChannel.get();
    if (pChannel == nullptr) {
        runner.Fault("no clan channel bound");
        return CONTINUE;
    }
    const tidemark::ClanChannelMember* pMember = takesInt ? pChannel->GetMember(v) : nullptr;
    int32_t result = 0;
    switch (code) {
    case 3852: runner.PushString(pChannel->m_name); return CONTINUE;
    case 3856:
        runner.PushString(pMember != nullptr ? pMember->m_name.GetDisplayName() : vmk::string());
        return CONTINUE;
    case 3853: result = pChannel->m_channelByteB; break;
    case 3854: result = pChannel->m_channelByteA; break;
    case 3855: result = pChannel->GetMemberCount(); break;
    case 3857: result = pMember != nullptr ? pMember->m_rank : 0; break;
    case 3858: result = pMember != nullptr ? pMember->m_memberNumber : 0; break;
    case 3860:
        result = pChannel->FindMemberIndex(name);
        runner.Charge(uint64_t(pChannel->GetMemberCount()));
        break;
    case 3861: result = AtPosition(pChannel->GetSortedMemberIndex(), v); break;
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    runner.PushInt(result);
    return CONTINUE;
}

} // namespace
} // namespace clan_range

int32_t RunClanRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack);

int32_t RunClanRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                     bool componentFromStack)
{
    using namespace clan_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    Client* pClient = runner.GetHost().GetClient();
    if (code >= 3800 && code <= 3822 && code != 3808) {
        return RunSettings(runner, code, pClient);
    }
    if ((code >= 3850 && code <= 3861) || code == 3890) {
        return RunChannel(runner, code, pClient);
    }
    return ScriptRunnerImpl::RESULT_UNKNOWN;
}

} // namespace zun
