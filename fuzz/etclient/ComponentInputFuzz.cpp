// Any bytes as a tree of components (type, parent, position, size, scroll,
// flags and hooks) and a stream of touch and key states, walked by the
// interface input once per state. No walk reads outside the tree or the
// controller's tables, every walk ends (trees that reach themselves
// included), and the hook queues stay within their limit.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/client/input/TouchInputController.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using zun::fuzz::Check;
using zun::tidemark::IfType;

constexpr size_t MAX_COMPONENTS = 64;
constexpr size_t COMPONENT_BYTES = 12;
constexpr size_t STATE_BYTES = 6;
constexpr int32_t FUZZ_GROUP = 3;

zun::Client& SharedClient()
{
    static std::unique_ptr<zun::Client> pClient = std::make_unique<zun::Client>(nullptr, zun::ClientServices{});
    return *pClient;
}

class Reader {
public:
    Reader(const uint8_t* pData, size_t size) : m_pData(pData), m_size(size) {}
    size_t Left() const { return m_size - m_at; }
    uint8_t Byte() { return m_at < m_size ? m_pData[m_at++] : 0; }
    int32_t Signed16() { return int32_t(int16_t(uint16_t(Byte() << 8 | Byte()))); }

private:
    const uint8_t* m_pData;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    zun::Client& client = SharedClient();
    zun::ComponentInputState& input = client.GetComponentInput();
    input = zun::ComponentInputState{};
    Reader reader(pData, size);
    const size_t count = 1 + reader.Byte() % MAX_COMPONENTS;
    zun::Client::ComponentList list;
    for (size_t i = 0; i < count && reader.Left() >= COMPONENT_BYTES; ++i) {
        auto pComponent = vmk::make_shared<IfType>(int32_t(FUZZ_GROUP << 16 | int32_t(i)));
        IfType& c = *pComponent;
        const uint8_t kind = reader.Byte();
        c.m_type = kind % 12;
        c.m_isNewFormat = (kind & 0x80) != 0;
        c.m_hasHooks = (kind & 0x40) != 0;
        // Parents among the components so far, the top level, or anything.
        const uint8_t parent = reader.Byte();
        c.m_layer = parent == 0xFF ? -1 : int32_t(FUZZ_GROUP << 16 | int32_t(parent % count));
        c.m_resolvedX = reader.Signed16();
        c.m_resolvedY = reader.Signed16();
        c.m_resolvedWidth = reader.Signed16();
        c.m_resolvedHeight = reader.Signed16();
        const uint8_t flags = reader.Byte();
        c.m_scrollHeight = (flags & 1) != 0 ? c.m_resolvedHeight * 3 : 0;
        c.m_noClickThrough = (flags & 2) != 0;
        c.m_blocksWheel = (flags & 4) != 0;
        c.m_hidden = (flags & 8) != 0;
        c.m_mouseOverComponent = (flags & 16) != 0 ? int32_t(flags) : -1;
        c.m_mouseOverColour = flags;
        c.m_subId = (flags & 32) != 0 ? 0 : -1;
        for (int32_t op : {1400, 1401, 1402, 1403, 1404, 1408, 1411, 1412, 1417, 1419, 1430, 1431}) {
            if ((reader.Byte() & 1) != 0) {
                c.GetHook(op) = {zun::tidemark::HookArg::Integer(op)};
            }
            if (reader.Left() == 0) {
                break;
            }
        }
        if ((flags & 64) != 0) {
            c.m_hasOpKeys = true;
            c.m_pOpKeys = vmk::make_unique<zun::tidemark::IfOpKeyTable>();
            c.m_pOpKeys->m_slots[flags % 10].m_keys = {int32_t(flags % 120), -1};
            c.m_pOpKeys->m_slots[flags % 10].m_modifiers = {flags % 16};
            c.m_pOpKeys->m_slots[flags % 10].m_repeatInterval = flags % 3;
        }
        // Children made by scripts, one of them possibly the list's own.
        if ((flags & 128) != 0 && !list.empty()) {
            c.m_dynamicChildren.push_back(list[reader.Byte() % list.size()]);
            c.m_dynamicChildren.push_back(pComponent);
        }
        list.push_back(pComponent);
    }
    zun::tidemark::TouchInputController& touch = client.GetTouchInput();
    while (reader.Left() >= STATE_BYTES) {
        const int32_t x = reader.Signed16();
        const int32_t y = reader.Signed16();
        const uint8_t state = reader.Byte();
        const uint8_t key = reader.Byte();
        client.GetTouchInputHost().m_pointerX = x;
        client.GetTouchInputHost().m_pointerY = y;
        touch.m_freshPress = state & 1;
        touch.m_activeTouches = (state >> 1) & 1;
        touch.m_pendingX = (state & 4) != 0 ? x : -1;
        touch.m_pendingY = y;
        touch.m_state = (state >> 3) % 18;
        input.m_scrollAmount = (state & 0x80) != 0 ? int32_t(int8_t(key)) : 0;
        if (key < zun::tidemark::TouchInputController::KEY_CODE_COUNT) {
            touch.m_keyHeld[key] = uint8_t(state & 1);
        }
        ++input.m_inputStamp;
        client.UpdateComponentInput(list, -1, 0, 0, 800, 600, 0, 0);
        Check(input.m_queues.GetTotalCount() <= 3 * zun::ComponentHookQueues::MAX_QUEUED);
        Check(input.m_depth == 0);
        if ((state & 0x40) != 0) {
            client.PurgeQueuedComponentHooks(key & 1);
        }
    }
    // The tree holds itself: let go of it before the next input.
    for (const auto& pComponent : list) {
        pComponent->m_dynamicChildren.clear();
    }
    input = zun::ComponentInputState{};
    return 0;
}
