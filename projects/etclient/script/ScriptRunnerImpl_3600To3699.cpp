// Operations 3600-3699: the friend and ignore lists, the friends-chat
// channel and its members, and the sort rules scripts chain for each of the
// three lists. Index checks cover every list (negative indexes included);
// a missing channel or local player gives the neutral answers.

#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/tidemark/quorl3/client/social/SocialLists.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/chat/FriendsChat.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/ScriptRunnerHost.h"
#include "projects/etclient/script/ScriptRunnerImpl.h"
#include "projects/etclient/script/SocialSortChain.h"

namespace zun {

namespace social_range {
namespace {

using Rule = SocialSortChain::Rule;

SocialSortKey KeyOf(const tidemark::FriendEntry& entry)
{
    return SocialSortKey{&entry.m_name, entry.m_world, entry.m_order, entry.m_rank, entry.m_flagA, entry.m_flagB};
}

SocialSortKey KeyOf(const tidemark::IgnoreEntry& entry)
{
    return SocialSortKey{&entry.m_name, 0, entry.m_insertionOrder, 0, false, false};
}

SocialSortKey KeyOf(const FriendsChatMember& member)
{
    return SocialSortKey{&member.m_name, member.m_world, member.m_joinOrder, member.m_rank, false, false};
}

// The rule an add operation of the friend list (3629-3638, 3656) or of the
// channel (3645-3654, 3657) chains.
Rule FriendRule(int32_t code)
{
    static constexpr Rule RULES[] = {Rule::DEFAULT_FRIEND,         Rule::NAME,
                                     Rule::WORLD,                  Rule::ORDER,
                                     Rule::ONLINE_FIRST,           Rule::ONLINE_BY_NAME,
                                     Rule::ONLINE_BY_ORDER,        Rule::CURRENT_WORLD_FIRST,
                                     Rule::CURRENT_WORLD_BY_NAME,  Rule::CURRENT_WORLD_BY_ORDER};
    return code == 3656 ? Rule::RANK : RULES[code - 3629];
}

Rule ChannelRule(int32_t code)
{
    // 3645 is the channel's default order, which is name order.
    static constexpr Rule RULES[] = {Rule::NAME,
                                     Rule::NAME,
                                     Rule::WORLD,
                                     Rule::ORDER,
                                     Rule::ONLINE_FIRST,
                                     Rule::ONLINE_BY_NAME,
                                     Rule::ONLINE_BY_ORDER,
                                     Rule::CURRENT_WORLD_FIRST,
                                     Rule::CURRENT_WORLD_BY_NAME,
                                     Rule::CURRENT_WORLD_BY_ORDER};
    return code == 3657 ? Rule::RANK : RULES[code - 3645];
}

// A name from a script as the lists key it: no crown, the lists' rule.
tidemark::PlayerName ScriptName(Client& client, std::string_view text)
{
    return tidemark::PlayerName(Client::StripCrownTag(text), client.GetSocialLists().GetNameRule());
}

// The friend (or ignore) entry at index, or null when the list is not
// loaded or the index is outside it.
const tidemark::NameListEntry* ListEntry(tidemark::SocialLists& lists, const tidemark::NameList& list, int32_t index)
{
    if (index < 0 || lists.GetLoadState() != tidemark::SocialLists::LOAD_LOADED || index >= list.GetCount()) {
        return nullptr;
    }
    return &list.GetEntryAt(index);
}

// The channel's chain, emptied when the channel is not the one it was
// made for.
SocialSortChain& ChannelRules(ClientScripts& scripts, const FriendsChat* pChannel)
{
    if (scripts.m_pSortedChannel != pChannel) {
        scripts.m_channelSortRules.Clear();
        scripts.m_pSortedChannel = pChannel;
    }
    return scripts.m_channelSortRules;
}

int32_t RunFriendsAndIgnores(ScriptRunnerImpl& runner, int32_t code, Client& client)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    tidemark::SocialLists& lists = client.GetSocialLists();
    const tidemark::FriendList& friends = lists.GetFriendList();
    const tidemark::IgnoreList& ignores = lists.GetIgnoreList();
    int32_t v = 0;
    vmk::string name;
    switch (code) {
    case 3600: {
        const int32_t state = lists.GetLoadState();
        runner.PushInt(state == tidemark::SocialLists::LOAD_NOT_LOADED ? -2
                       : state == tidemark::SocialLists::LOAD_PENDING  ? -1
                                                                       : friends.GetCount());
        return CONTINUE;
    }
    case 3621:
        runner.PushInt(lists.GetLoadState() == tidemark::SocialLists::LOAD_LOADED ? ignores.GetCount() : -1);
        return CONTINUE;
    case 3601:
    case 3622: {
        if (!runner.PopInt(v)) {
            return CONTINUE;
        }
        const tidemark::NameListEntry* pEntry = ListEntry(lists, code == 3601 ? static_cast<const tidemark::NameList&>(friends)
                                                                              : ignores, v);
        runner.PushString(pEntry != nullptr ? pEntry->m_name.GetDisplayName() : vmk::string());
        runner.PushString(pEntry != nullptr ? pEntry->m_previousName.GetDisplayName() : vmk::string());
        return CONTINUE;
    }
    case 3602:
    case 3603: {
        if (!runner.PopInt(v)) {
            return CONTINUE;
        }
        const auto* pEntry = static_cast<const tidemark::FriendEntry*>(ListEntry(lists, friends, v));
        runner.PushInt(pEntry == nullptr ? 0 : code == 3602 ? pEntry->m_world : pEntry->m_rank);
        return CONTINUE;
    }
    case 3604:
        if (runner.PopInt(v) && runner.PopString(name)) {
            lists.SetFriendRank(name, v);
        }
        return CONTINUE;
    case 3605:
    case 3606:
    case 3607:
    case 3608:
        if (runner.PopString(name)) {
            switch (code) {
            case 3605: lists.AddFriend(name); break;
            case 3606: lists.RemoveFriend(name); break;
            case 3607: lists.AddIgnore(name); break;
            default: lists.RemoveIgnore(name); break;
            }
        }
        return CONTINUE;
    case 3609:
    case 3623: {
        if (!runner.PopString(name)) {
            return CONTINUE;
        }
        const tidemark::PlayerName playerName = ScriptName(client, name);
        bool found = false;
        if (code == 3609) {
            // The lists count the player's own name as a friend.
            found = lists.IsFriend(playerName, false);
        } else {
            found = tidemark::NameList::Contains(ignores, playerName);
        }
        runner.PushInt(found ? 1 : 0);
        return CONTINUE;
    }
    default: return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
}

int32_t RunChannel(ScriptRunnerImpl& runner, int32_t code, Client& client)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    FriendsChat* pChannel = client.GetFriendsChat();
    int32_t v = 0;
    vmk::string name;
    switch (code) {
    case 3611:
    case 3625:
        runner.PushString(pChannel == nullptr ? vmk::string()
                          : code == 3611      ? pChannel->GetChannelDisplayName()
                                              : pChannel->GetOwnerDisplayName());
        return CONTINUE;
    case 3612: runner.PushInt(pChannel != nullptr ? pChannel->GetCount() : 0); return CONTINUE;
    case 3616: runner.PushInt(pChannel != nullptr ? int32_t(int8_t(pChannel->GetKickRank())) : 0); return CONTINUE;
    case 3618: runner.PushInt(pChannel != nullptr ? pChannel->GetLocalRank() : 0); return CONTINUE;
    case 3617:
    case 3619:
        if (runner.PopString(name)) {
            if (code == 3617) {
                client.SendFriendsChatNameAction(name);
            } else {
                client.JoinFriendsChat(name);
            }
        }
        return CONTINUE;
    case 3620: client.LeaveFriendsChat(); return CONTINUE;
    default: break;
    }
    // The member operations: an index outside the members (negative too)
    // gives the neutral answer.
    if (!runner.PopInt(v)) {
        return CONTINUE;
    }
    const FriendsChatMember* pMember =
        pChannel != nullptr && v >= 0 && v < pChannel->GetCount() ? &pChannel->GetMember(v) : nullptr;
    if (code == 3613) {
        runner.PushString(pMember != nullptr ? pMember->m_name.GetDisplayName() : vmk::string());
        return CONTINUE;
    }
    int32_t result = 0;
    if (pMember != nullptr) {
        switch (code) {
        case 3614: result = pMember->m_world; break;
        case 3615: result = pMember->m_rank; break;
        case 3624:
            result = client.GetLocalPlayer() != nullptr &&
                             tidemark::PlayerName::Equals(pMember->m_name,
                                                          ScriptName(client, client.GetLocalPlayerName()))
                         ? 1
                         : 0;
            break;
        case 3626:
            if (pMember->m_friendCheck == 0) {
                pMember->m_friendCheck =
                    tidemark::NameList::Contains(client.GetSocialLists().GetFriendList(), pMember->m_name) ? 1 : 2;
            }
            result = pMember->m_friendCheck == 1 ? 1 : 0;
            break;
        case 3627:
            if (pMember->m_ignoreCheck == 0) {
                pMember->m_ignoreCheck =
                    tidemark::NameList::Contains(client.GetSocialLists().GetIgnoreList(), pMember->m_name) ? 1 : 2;
            }
            result = pMember->m_ignoreCheck == 1 ? 1 : 0;
            break;
        default: return ScriptRunnerImpl::RESULT_UNKNOWN;
        }
    }
    runner.PushInt(result);
    return CONTINUE;
}

int32_t RunSortRules(ScriptRunnerImpl& runner, int32_t code, Client& client)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    ClientScripts& scripts = client.GetScripts();
    const int32_t world = client.GetCurrentWorldId();
    FriendsChat* pChannel = client.GetFriendsChat();
    int32_t ascending = 0;
    switch (code) {
    case 3628: scripts.m_friendSortRules.Clear(); return CONTINUE;
    case 3640: scripts.m_ignoreSortRules.Clear(); return CONTINUE;
    case 3644:
        if (pChannel != nullptr) {
            ChannelRules(scripts, pChannel).Clear();
        }
        return CONTINUE;
    case 3639: {
        const SocialSortChain& rules = scripts.m_friendSortRules;
        client.GetSocialLists().GetFriendList().Sort(
            [&rules, world](const tidemark::NameListEntry& a, const tidemark::NameListEntry& b) {
                const SocialSortKey x = KeyOf(static_cast<const tidemark::FriendEntry&>(a));
                const SocialSortKey y = KeyOf(static_cast<const tidemark::FriendEntry&>(b));
                return (rules.IsEmpty() ? SocialSortChain::CompareDefaultFriend(x, y, world)
                                        : rules.Compare(x, y, world)) < 0;
            });
        runner.Charge(uint64_t(client.GetSocialLists().GetFriendList().GetCount()));
        return CONTINUE;
    }
    case 3643: {
        const SocialSortChain& rules = scripts.m_ignoreSortRules;
        client.GetSocialLists().GetIgnoreList().Sort(
            [&rules, world](const tidemark::NameListEntry& a, const tidemark::NameListEntry& b) {
                const SocialSortKey x = KeyOf(static_cast<const tidemark::IgnoreEntry&>(a));
                const SocialSortKey y = KeyOf(static_cast<const tidemark::IgnoreEntry&>(b));
                return (rules.IsEmpty() ? (x.m_order < y.m_order ? -1 : x.m_order > y.m_order ? 1 : 0)
                                        : rules.Compare(x, y, world)) < 0;
            });
        runner.Charge(uint64_t(client.GetSocialLists().GetIgnoreList().GetCount()));
        return CONTINUE;
    }
    case 3655: {
        if (pChannel == nullptr) {
            return CONTINUE;
        }
        const SocialSortChain& rules = ChannelRules(scripts, pChannel);
        pChannel->SortMembers([&rules, world](const FriendsChatMember& a, const FriendsChatMember& b) {
            const SocialSortKey x = KeyOf(a);
            const SocialSortKey y = KeyOf(b);
            return (rules.IsEmpty() ? SocialSortChain::CompareNames(x, y) : rules.Compare(x, y, world)) < 0;
        });
        runner.Charge(uint64_t(pChannel->GetCount()));
        return CONTINUE;
    }
    default: break;
    }
    if (!runner.PopInt(ascending)) {
        return CONTINUE;
    }
    if ((code >= 3629 && code <= 3638) || code == 3656) {
        scripts.m_friendSortRules.Add(FriendRule(code), ascending == 1);
    } else if (code == 3641 || code == 3642) {
        scripts.m_ignoreSortRules.Add(code == 3641 ? Rule::ORDER : Rule::NAME, ascending == 1);
    } else if ((code >= 3645 && code <= 3654) || code == 3657) {
        if (pChannel != nullptr) {
            ChannelRules(scripts, pChannel).Add(ChannelRule(code), ascending == 1);
        }
    } else {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    return CONTINUE;
}

// Pops what the code pops when there is no client to act on, and pushes
// the neutral answers.
int32_t RunWithoutClient(ScriptRunnerImpl& runner, int32_t code)
{
    constexpr int32_t CONTINUE = ScriptRunnerImpl::RESULT_CONTINUE;
    int32_t v = 0;
    vmk::string name;
    switch (code) {
    case 3600: runner.PushInt(-2); return CONTINUE;
    case 3621: runner.PushInt(-1); return CONTINUE;
    case 3601:
    case 3622:
        if (runner.PopInt(v)) {
            runner.PushString({});
            runner.PushString({});
        }
        return CONTINUE;
    case 3604:
        if (runner.PopInt(v)) {
            runner.PopString(name);
        }
        return CONTINUE;
    case 3605:
    case 3606:
    case 3607:
    case 3608:
    case 3617:
    case 3619: runner.PopString(name); return CONTINUE;
    case 3609:
    case 3623:
        if (runner.PopString(name)) {
            runner.PushInt(0);
        }
        return CONTINUE;
    case 3611:
    case 3625: runner.PushString({}); return CONTINUE;
    case 3612:
    case 3616:
    case 3618: runner.PushInt(0); return CONTINUE;
    case 3613:
        if (runner.PopInt(v)) {
            runner.PushString({});
        }
        return CONTINUE;
    case 3602:
    case 3603:
    case 3614:
    case 3615:
    case 3624:
    case 3626:
    case 3627:
        if (runner.PopInt(v)) {
            runner.PushInt(0);
        }
        return CONTINUE;
    case 3620:
    case 3628:
    case 3639:
    case 3640:
    case 3643:
    case 3644:
    case 3655: return CONTINUE;
    default: runner.PopInt(v); return CONTINUE;
    }
}

} // namespace
} // namespace social_range

int32_t RunSocialRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack);

int32_t RunSocialRange(ScriptRunnerImpl& runner, int32_t code, const ClientScript& script, bool useSecondActive,
                       bool componentFromStack)
{
    using namespace social_range;
    (void)script;
    (void)useSecondActive;
    (void)componentFromStack;
    if (code < 3600 || code > 3657 || code == 3610) {
        return ScriptRunnerImpl::RESULT_UNKNOWN;
    }
    Client* pClient = runner.GetHost().GetClient();
    if (pClient == nullptr) {
        return RunWithoutClient(runner, code);
    }
    if (code <= 3609 || code == 3621 || code == 3622 || code == 3623) {
        return RunFriendsAndIgnores(runner, code, *pClient);
    }
    if (code <= 3627) {
        return RunChannel(runner, code, *pClient);
    }
    return RunSortRules(runner, code, *pClient);
}

} // namespace zun
