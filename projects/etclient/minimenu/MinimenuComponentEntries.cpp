// The minimenu entries of an interface component under the pointer: older
// buttons, the slots of an older inventory grid, and the ops, target and
// "Continue" of a newer component.

#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/minimenu/Minimenu.h"
#include "projects/etclient/minimenu/MinimenuHost.h"

#include <cstdio>

namespace zun {

namespace {

constexpr int32_t MENU_SLOT_SIZE = 32;
constexpr uint32_t TARGET_NAME_COLOUR = 0x00FF00;
constexpr uint32_t ITEM_NAME_COLOUR = 0xFF9040;
constexpr int32_t EVENT_CONTINUE = 1 << 0;
constexpr int32_t EVENT_TARGET_MASK = 0x3F << 11;
constexpr int32_t EVENT_ACCEPTS_TARGET = 1 << 21;
constexpr int32_t EVENT_ITEM_OPS = 1 << 30;
constexpr int32_t EVENT_ITEM_USE = int32_t(1u << 31);
constexpr int32_t TARGET_ON_ITEMS = 0x10;
constexpr int32_t TARGET_ON_COMPONENTS = 0x20;
// The hook list whose presence offers a newer component's ops.
constexpr int32_t OP_HOOK = 1401;
constexpr int32_t OP_COUNT = 5;

vmk::string ColourTag(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof(text), "<col=%x>", colour & 0xFFFFFF);
    return vmk::string(text);
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

int64_t ItemTypecode(int32_t objId)
{
    return int64_t((uint64_t(uint32_t(objId)) << 20) | (uint64_t(3) << 16));
}

} // namespace

vmk::string Minimenu::GetComponentTargetVerb(const tidemark::IfType& component)
{
    if ((m_host.GetComponentEvents(component) & EVENT_TARGET_MASK) == 0) {
        return {};
    }
    if (TrimSpaces(component.m_targetVerb).empty()) {
        return {};
    }
    return component.m_targetVerb;
}

vmk::string Minimenu::GetComponentOpText(const tidemark::IfType& component, int32_t i)
{
    if (i < 0 || i >= int32_t(component.m_options.size())) {
        return {};
    }
    const bool offered = (m_host.GetComponentEvents(component) & (1 << (i + 1))) != 0 ||
                         !const_cast<tidemark::IfType&>(component).GetHook(OP_HOOK).empty();
    return offered ? vmk::string(TrimSpaces(component.m_options[size_t(i)])) : vmk::string();
}

void Minimenu::AddInventoryOp(const MinimenuSubject& subject, const MinimenuItem& item, int32_t combinedId,
                              int32_t objId, int32_t slot, int32_t i, int32_t flags)
{
    std::string_view text = i >= 0 && i < int32_t(item.m_ops.size()) ? std::string_view(item.m_ops[size_t(i)])
                                                                     : std::string_view();
    if (text.empty() && i == 4) {
        text = "Drop";
    }
    if (text.empty()) {
        return;
    }
    AddEntry(text, subject, slot, combinedId, i < 4 ? 33 + i : 37, objId, flags);
}

void Minimenu::AddComponentEntries(const vmk::shared_ptr<tidemark::IfType>& pComponent, int32_t x, int32_t y)
{
    if (pComponent == nullptr) {
        return;
    }
    const tidemark::IfType& component = *pComponent;
    const int32_t combinedId = component.m_id;
    MinimenuSubject subject;
    subject.m_kind = MinimenuSubject::KIND_COMPONENT;
    subject.m_component = pComponent;
    subject.m_componentRefKind = component.m_isOverlay ? MinimenuSubject::REF_KEEP : MinimenuSubject::REF_REFETCH;

    // Buttons.
    switch (component.m_buttonType) {
    case tidemark::IfType::BUTTON_OK:
        AddEntry(component.m_buttonText, subject, 0, combinedId, 24, 0, 0);
        break;
    case tidemark::IfType::BUTTON_TARGET:
        if (!m_targetMode) {
            const vmk::string verb = GetComponentTargetVerb(component);
            if (!verb.empty()) {
                MinimenuSubject named = subject;
                named.m_target = ColourTag(TARGET_NAME_COLOUR) + component.m_targetName;
                AddEntry(verb, named, -1, combinedId, 25, 0, 0);
            }
        }
        break;
    case tidemark::IfType::BUTTON_CLOSE:
        AddEntry("Close", subject, 0, combinedId, 26, 0, 0);
        break;
    case tidemark::IfType::BUTTON_SELECT:
        AddEntry(component.m_buttonText, subject, 0, combinedId, 28, 0, 0);
        break;
    case tidemark::IfType::BUTTON_SELECT_OTHER:
        AddEntry(component.m_buttonText, subject, 0, combinedId, 29, 0, 0);
        break;
    case tidemark::IfType::BUTTON_CONTINUE:
        if (!m_host.IsContinuePending()) {
            AddEntry(component.m_buttonText, subject, -1, combinedId, 30, 0, 0);
        }
        break;
    default:
        break;
    }

    const int32_t events = m_host.GetComponentEvents(component);
    // An older inventory grid.
    if (component.m_type == tidemark::IfTypes::INVENTORY && component.m_height > 0 && component.m_width > 0) {
        for (int32_t row = 0; row < component.m_height; ++row) {
            for (int32_t column = 0; column < component.m_width; ++column) {
                const int64_t slot64 = int64_t(row) * component.m_width + column;
                if (slot64 >= tidemark::IfType::MAX_INVENTORY_SLOTS) {
                    continue;
                }
                const int32_t slot = int32_t(slot64);
                int64_t x0 = int64_t(column) * (int64_t(component.m_slotGapX) + MENU_SLOT_SIZE);
                int64_t y0 = int64_t(row) * (int64_t(component.m_slotGapY) + MENU_SLOT_SIZE);
                if (slot < tidemark::IfType::INVENTORY_SLOT_GRAPHICS) {
                    if (slot < int32_t(component.m_slotXOffsets.size())) {
                        x0 += component.m_slotXOffsets[size_t(slot)];
                    }
                    if (slot < int32_t(component.m_slotYOffsets.size())) {
                        y0 += component.m_slotYOffsets[size_t(slot)];
                    }
                }
                if (x < x0 || x >= x0 + MENU_SLOT_SIZE || y < y0 || y >= y0 + MENU_SLOT_SIZE) {
                    continue;
                }
                m_host.SetMenuInventorySlot(slot, component);
                if (slot >= int32_t(component.m_inventoryIds.size())) {
                    continue;
                }
                const int32_t objId = component.m_inventoryIds[size_t(slot)] - 1;
                MinimenuItem item;
                if (objId < 0 || !m_host.GetItem(objId, item)) {
                    continue;
                }
                AddSlotEntries(subject, component, item, events, slot, objId);
            }
        }
    }

    // A newer component.
    if (component.m_isNewFormat) {
        if (!m_targetMode) {
            MinimenuSubject named = subject;
            named.m_target = component.m_name;
            for (int32_t op = 10; op >= 6; --op) {
                const vmk::string text = GetComponentOpText(component, op - 1);
                if (!text.empty()) {
                    AddEntry(text, named, component.m_subId, combinedId, CODE_COMPONENT_OP_LOW, op, 0);
                }
            }
            const vmk::string verb = GetComponentTargetVerb(component);
            if (!verb.empty()) {
                AddEntry(verb, named, component.m_subId, combinedId, 25, 0, 0);
            }
            for (int32_t op = OP_COUNT; op >= 1; --op) {
                const vmk::string text = GetComponentOpText(component, op - 1);
                if (!text.empty()) {
                    AddEntry(text, named, component.m_subId, combinedId, 57, op,
                             component.m_minimenuFlag ? MinimenuEntry::FLAG_COMPONENT_OP : 0);
                }
            }
            if ((events & EVENT_CONTINUE) != 0) {
                AddEntry("Continue", named, component.m_subId, combinedId, 30, 0, 0);
            }
        } else if ((events & EVENT_ACCEPTS_TARGET) != 0 && (m_targetFlags & TARGET_ON_COMPONENTS) != 0) {
            MinimenuSubject named = subject;
            named.m_target = m_targetName + " -> " + component.m_name;
            AddEntry(m_targetVerb, named, component.m_subId, combinedId, 58, 0, 0);
        }
    }
}

void Minimenu::AddSlotEntries(const MinimenuSubject& componentSubject, const tidemark::IfType& component,
                              const MinimenuItem& item, int32_t events, int32_t slot, int32_t objId)
{
    const int32_t combinedId = component.m_id;
    MinimenuSubject subject = componentSubject;
    subject.m_target = ColourTag(ITEM_NAME_COLOUR) + item.m_name;
    subject.m_typecode = ItemTypecode(objId);
    const MinimenuSelectedItem selected = m_host.GetSelectedItem();
    if (selected.m_active && (events & EVENT_ITEM_OPS) != 0) {
        if (!(selected.m_component == combinedId && selected.m_slot == slot)) {
            MinimenuSubject use = subject;
            use.m_target = selected.m_name + " -> " + subject.m_target;
            AddEntry("Use", use, slot, combinedId, CODE_USE_ON_ITEM, objId, 0);
        }
        return;
    }
    if (m_targetMode && (events & EVENT_ITEM_OPS) != 0) {
        if ((m_targetFlags & TARGET_ON_ITEMS) != 0) {
            MinimenuSubject target = subject;
            target.m_target = m_targetName + " -> " + subject.m_target;
            AddEntry(m_targetVerb, target, slot, combinedId, 32, objId, 0);
        }
        return;
    }
    const int32_t defaultOp =
        m_defaultInvOps && (m_extendedEntries || m_host.IsTouchExtended()) ? item.m_defaultOp : -1;
    if ((events & EVENT_ITEM_OPS) != 0) {
        for (const int32_t op : {4, 3}) {
            if (op != defaultOp) {
                AddInventoryOp(subject, item, combinedId, objId, slot, op, 0);
            }
        }
    }
    if ((events & EVENT_ITEM_USE) != 0) {
        AddEntry("Use", subject, slot, combinedId, 38, objId, 0);
    }
    bool hasOps = false;
    for (const vmk::string& op : item.m_ops) {
        hasOps = hasOps || !op.empty();
    }
    if ((events & EVENT_ITEM_OPS) != 0 && hasOps) {
        for (const int32_t op : {2, 1, 0}) {
            if (op != defaultOp) {
                AddInventoryOp(subject, item, combinedId, objId, slot, op, 0);
            }
        }
        if (defaultOp >= 0) {
            AddInventoryOp(subject, item, combinedId, objId, slot, defaultOp, MinimenuEntry::FLAG_DEFAULT_INV_OP);
        }
    }
    for (int32_t option = tidemark::IfType::INVENTORY_OPTIONS; option >= 1; --option) {
        if (option - 1 < int32_t(component.m_inventoryOptions.size()) &&
            !component.m_inventoryOptions[size_t(option - 1)].empty()) {
            AddEntry(component.m_inventoryOptions[size_t(option - 1)], subject, slot, combinedId, 38 + option, objId,
                     0);
        }
    }
    AddEntry("Examine", subject, slot, combinedId, 1005, objId, 0);
}

} // namespace zun
