#include "projects/etclient/minimenu/Minimenu.h"

#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/drawing/FontCache.h"
#include "projects/etclient/minimenu/MinimenuHost.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace zun {

namespace {

using MenuTouchController = tidemark::TouchInputController;

constexpr int32_t MENU_BUILD_AREA_TILES = 104;
constexpr int32_t MENU_LEVELS = 4;

// The one pending action of the in-game cycle.
vmk::unique_ptr<MinimenuEntry>& QueuedSlot()
{
    static vmk::unique_ptr<MinimenuEntry> s_pQueued;
    return s_pQueued;
}

const MinimenuEntry& CancelEntry()
{
    static const MinimenuEntry s_cancel = [] {
        MinimenuEntry entry;
        MinimenuEntry::Set(entry, "Cancel", MinimenuSubject{}, -1, -1, Minimenu::CODE_CANCEL, -1, 0);
        return entry;
    }();
    return s_cancel;
}

bool EqualsNullText(std::string_view text)
{
    constexpr std::string_view NULL_TEXT = "null";
    return text.size() == NULL_TEXT.size() &&
           std::equal(text.begin(), text.end(), NULL_TEXT.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// World entries whose parameters are a build-area tile. "Walk here" holds a
// screen position and the extra options an option value: neither moves.
bool HoldsBuildAreaTile(const MinimenuEntry& entry)
{
    const bool world = entry.subjectKind == MinimenuSubject::KIND_TILE ||
                       entry.subjectKind == MinimenuSubject::KIND_LOC ||
                       entry.subjectKind == MinimenuSubject::KIND_OBJECT;
    const int32_t code = Minimenu::StripPriority(entry.action);
    return world && code != Minimenu::CODE_WALK && !(code >= 1850 && code <= 1854);
}

} // namespace

void MinimenuEntry::Set(MinimenuEntry& entry, std::string_view option, const MinimenuSubject& subject,
                        int32_t param0, int32_t param1, int32_t action, int32_t identifier, int32_t flags)
{
    entry.param0 = param0;
    entry.param1 = param1;
    entry.action = action;
    entry.identifier = identifier;
    entry.flags = flags;
    entry.option.assign(option);
    entry.target.assign(subject.m_target);
    entry.subjectKind = subject.m_kind;
    entry.subjectTypecode = subject.m_typecode;
    entry.subjectCount = subject.m_count;
    entry.component = subject.m_component;
    entry.componentRefKind = subject.m_componentRefKind;
}

vmk::shared_ptr<tidemark::IfType> MinimenuEntry::GetComponent() const
{
    if (vmk::shared_ptr<tidemark::IfType> pLive = component.lock()) {
        return pLive;
    }
    if (componentRefKind == MinimenuSubject::REF_REFETCH) {
        return tidemark::IfType::GetChild(param1, param0);
    }
    return {};
}

WarningChannel& Minimenu::GetWarnings()
{
    static WarningChannel s_channel("minimenu: ");
    return s_channel;
}

Minimenu::Minimenu(MinimenuHost& host, vmk::shared_ptr<tidemark::PixFont> pFont,
                   vmk::shared_ptr<SpriteSet> pCrossSprites, bool rowBackgrounds)
    : m_host(host), m_pFont(std::move(pFont)), m_rowBackgrounds(rowBackgrounds),
      m_pCrossSprites(std::move(pCrossSprites))
{
    for (int32_t i = 0; i < PLAYER_OPTION_COUNT; ++i) {
        m_playerOptionCodes[size_t(i)] = FIRST_PLAYER_OPTION_CODE + i;
    }
    for (int32_t i = 0; i < MAX_ENTRIES; ++i) {
        m_order[size_t(i)] = int16_t(i);
    }
    if (m_pFont != nullptr) {
        m_lineHeight = m_rowBackgrounds ? 2 * m_pFont->GetAscent() : m_pFont->GetAscent() + m_pFont->GetDescent() - 1;
        m_textInset = m_pFont->GetDescent();
    }
    if (m_pCrossSprites == nullptr) {
        GetWarnings().Warn("no click cross sprites; the click feedback draws no cross");
    } else {
        m_clickDuration = std::max<int32_t>(MIN_CLICK_DURATION, int32_t(m_pCrossSprites->size()));
    }
    // No cross is shown at start.
    m_clickFrame = 2 * m_clickDuration;
}

vmk::map<int32_t, vmk::shared_ptr<tidemark::PixFont>> Minimenu::LoadFonts(FontCache& cache,
                                                                         const vmk::vector<int32_t>& ids)
{
    return cache.LoadFonts(ids);
}

bool Minimenu::AddEntry(std::string_view option, const MinimenuSubject& subject, int32_t param0, int32_t param1,
                        int32_t action, int32_t identifier, int32_t flags)
{
    if (m_open || m_count >= MAX_ENTRIES) {
        return false;
    }
    MinimenuEntry::Set(EntryAt(m_count), option, subject, param0, param1, action, identifier, flags);
    ++m_count;
    return true;
}

void Minimenu::SwapEntries(int32_t i, int32_t j)
{
    if (i < 0 || j < 0 || i >= m_count || j >= m_count || i == j) {
        return;
    }
    std::swap(m_order[size_t(i)], m_order[size_t(j)]);
}

void Minimenu::SortEntries()
{
    // Adjacent swaps of a low code (up to 999) above-left of a high one
    // (1001 on) would sink every high-code entry below the low-code ones;
    // code 1000 takes part in no swap, so nothing crosses it. The result is
    // a stable partition of each run between 1000s: high codes first, then
    // low codes, each in their old order. Built here as a permutation in one
    // pass and applied by cycles, in linear time.
    std::array<int16_t, MAX_ENTRIES> order;
    int32_t placed = 0;
    int32_t runStart = 0;
    while (runStart < m_count) {
        int32_t runEnd = runStart;
        while (runEnd < m_count && EntryAt(runEnd).action != 1000) {
            ++runEnd;
        }
        for (int32_t i = runStart; i < runEnd; ++i) {
            if (EntryAt(i).action >= 1001) {
                order[size_t(placed++)] = int16_t(i);
            }
        }
        for (int32_t i = runStart; i < runEnd; ++i) {
            if (EntryAt(i).action <= 999) {
                order[size_t(placed++)] = int16_t(i);
            }
        }
        if (runEnd < m_count) {
            order[size_t(placed++)] = int16_t(runEnd);
        }
        runStart = runEnd + 1;
    }
    // Position i takes the entry at order[i]: only the indexes move.
    std::array<int16_t, MAX_ENTRIES> sorted;
    for (int32_t i = 0; i < m_count; ++i) {
        sorted[size_t(i)] = m_order[size_t(order[size_t(i)])];
    }
    std::copy_n(sorted.begin(), m_count, m_order.begin());
}

vmk::string Minimenu::GetEntryText(int32_t i) const
{
    if (i < 0 || i >= m_count) {
        return {};
    }
    const MinimenuEntry& entry = EntryAt(i);
    vmk::string text = entry.option;
    if (!entry.target.empty()) {
        text += ' ';
        text += entry.target;
    }
    return text;
}

void Minimenu::Clear()
{
    m_count = 0;
    m_pickStale = false;
    m_host.GetTouch().ClearPending();
    if (m_open) {
        CloseMenu();
    }
}

void Minimenu::CloseMenu()
{
    m_open = false;
    m_hovered = -1;
    MenuTouchController& touch = m_host.GetTouch();
    if (touch.m_state != MenuTouchController::STATE_CAMERA_DRAG || m_host.IsMobileLayout()) {
        touch.SetState(MenuTouchController::STATE_RELEASED);
        m_host.RunTrigger(TRIGGER_CLOSED);
    }
}

void Minimenu::Reset()
{
    Clear();
    EntryAt(0) = CancelEntry();
    m_count = 1;
}

bool Minimenu::IsLowPriorityComponentOp(int32_t i) const
{
    return i >= 0 && i < m_count && StripPriority(EntryAt(i).action) == CODE_COMPONENT_OP_LOW;
}

bool Minimenu::IsDefaultEntryFlagged() const
{
    return m_count > 0 && m_defaultInvOps && (m_extendedEntries || m_host.IsTouchExtended()) &&
           (EntryAt(m_count - 1).flags & MinimenuEntry::FLAG_DEFAULT_INV_OP) != 0;
}

bool Minimenu::IsClickCrossCode(int32_t code)
{
    const int32_t base = StripPriority(code);
    return (base >= 1 && base <= 22) || (base >= 44 && base <= 51) || (base >= 1001 && base <= 1004);
}

void Minimenu::ClearPlayerOptions()
{
    for (int32_t i = 0; i < PLAYER_OPTION_COUNT; ++i) {
        m_playerOptions[size_t(i)].clear();
        m_playerOptionLow[size_t(i)] = false;
    }
}

void Minimenu::SetPlayerOption(int32_t slot, std::string_view text, int32_t priority)
{
    if (slot < 1 || slot > PLAYER_OPTION_COUNT) {
        return;
    }
    const size_t index = size_t(slot - 1);
    m_playerOptions[index].assign(EqualsNullText(text) ? std::string_view() : text);
    m_playerOptionLow[index] = priority == 0;
}

std::string_view Minimenu::GetPlayerOption(int32_t slot) const
{
    return slot >= 1 && slot <= PLAYER_OPTION_COUNT ? std::string_view(m_playerOptions[size_t(slot - 1)])
                                                    : std::string_view();
}

bool Minimenu::IsPlayerOptionLow(int32_t slot) const
{
    return slot >= 1 && slot <= PLAYER_OPTION_COUNT && m_playerOptionLow[size_t(slot - 1)];
}

int32_t Minimenu::GetPlayerOptionCode(int32_t slot) const
{
    return slot >= 1 && slot <= PLAYER_OPTION_COUNT ? m_playerOptionCodes[size_t(slot - 1)] : -1;
}

void Minimenu::EnterTargetMode(int32_t combinedId, int32_t subId, int32_t targetFlags, int32_t targetParam)
{
    m_host.RunTargetHook(combinedId, subId, true);
    m_targetMode = true;
    m_targetComponent = combinedId;
    m_targetSubId = subId;
    m_targetParam = targetParam;
    m_targetFlags = targetFlags;
    m_host.InvalidateComponent(combinedId);
}

void Minimenu::LeaveTargetMode()
{
    if (!m_targetMode) {
        return;
    }
    m_host.RunTargetHook(m_targetComponent, m_targetSubId, false);
    m_targetParam = -1;
    m_targetMode = false;
    m_host.InvalidateComponent(m_targetComponent);
}

void Minimenu::SetTargetTexts(std::string_view verb, std::string_view name)
{
    m_targetVerb.assign(verb);
    m_targetName.assign(name);
}

void Minimenu::SetExtraOption(int32_t category, int32_t key, std::string_view text, int32_t value)
{
    if (category < 0 || category >= EXTRA_CATEGORY_COUNT) {
        return;
    }
    ExtraOptions& options = m_extraOptions[size_t(category)];
    const auto found = options.find(key);
    if (found != options.end()) {
        found->second.m_text.assign(text);
        found->second.m_value = value;
        return;
    }
    if (int32_t(options.size()) >= MAX_EXTRA_OPTIONS) {
        GetWarnings().Warn("extra option %d of category %d refused: the category holds %d already", key, category,
                           MAX_EXTRA_OPTIONS);
        return;
    }
    options.emplace(key, ExtraOption{vmk::string(text), value});
}

void Minimenu::RemoveExtraOption(int32_t category, int32_t key)
{
    if (category >= 0 && category < EXTRA_CATEGORY_COUNT) {
        m_extraOptions[size_t(category)].erase(key);
    }
}

const Minimenu::ExtraOptions* Minimenu::GetExtraOptions(int32_t category) const
{
    return category >= 0 && category < EXTRA_CATEGORY_COUNT ? &m_extraOptions[size_t(category)] : nullptr;
}

void Minimenu::SetClickCrossSprites(int32_t spriteGroup, bool fade)
{
    m_pendingSpriteGroup = spriteGroup;
    m_clickFade = fade;
    LoadClickCrossSprites();
}

void Minimenu::LoadClickCrossSprites()
{
    if (m_pendingSpriteGroup < 0) {
        return;
    }
    SpriteSet sprites = m_host.LoadSpriteGroup(m_pendingSpriteGroup);
    if (sprites.empty()) {
        return;
    }
    m_pCrossSprites = vmk::make_shared<SpriteSet>(std::move(sprites));
    m_pendingSpriteGroup = -1;
}

void Minimenu::RebaseTileEntries(int32_t dx, int32_t dz)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        MinimenuEntry& entry = EntryAt(i);
        if (HoldsBuildAreaTile(entry)) {
            const int64_t x = int64_t(entry.param0) - dx;
            const int64_t z = int64_t(entry.param1) - dz;
            const int32_t level = tidemark::TypeCode::GetLevel(uint64_t(entry.subjectTypecode));
            if (level < 0 || level >= MENU_LEVELS || x < 0 || x >= MENU_BUILD_AREA_TILES || z < 0 || z >= MENU_BUILD_AREA_TILES) {
                continue;
            }
            entry.param0 = int32_t(x);
            entry.param1 = int32_t(z);
            const uint64_t keep = uint64_t(entry.subjectTypecode) & ~uint64_t(0x3FFF);
            entry.subjectTypecode = int64_t(keep | uint64_t(x) | (uint64_t(z) << 7));
        }
        if (kept != i) {
            std::swap(m_order[size_t(kept)], m_order[size_t(i)]);
        }
        ++kept;
    }
    m_count = kept;
    if (m_hovered >= m_count) {
        m_hovered = -1;
    }
}

void Minimenu::QueueAction(int32_t i)
{
    if (i < 0 || i >= m_count) {
        return;
    }
    QueuedSlot() = vmk::make_unique<MinimenuEntry>(EntryAt(i));
}

const MinimenuEntry* Minimenu::GetQueuedAction()
{
    return QueuedSlot().get();
}

void Minimenu::ClearQueuedAction()
{
    QueuedSlot() = nullptr;
}

} // namespace zun
