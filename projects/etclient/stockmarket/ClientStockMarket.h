#pragma once
// The client's stock-market state that is not the offers themselves: the
// change stamps of the eight offer slots and of the offer list (the tick
// count at their last change, which the component input's transmit step
// compares with the count it saw last), and the last current-world-first
// choice scripts made for the offer list's world order.
//
// Owned by the client for its whole life. The trading messages
// (session/ClientSessionMessages.cpp) stamp the offers and the list, the
// stock-market sort operations of the scripts set the world order, and the
// component input (interfaces/ClientComponentInput.cpp) reads the stamps,
// all through `Client::GetStockMarket()`. The offer slots and the list stay
// the client's own. On the logic thread only.

#include <cstdint>

namespace zun {

class ClientStockMarket {
public:
    // The tick count at the last change of an offer slot.
    int32_t GetOffersStamp() const { return m_offersStamp; }
    void SetOffersStamp(int32_t stamp) { m_offersStamp = stamp; }
    // The tick count at the last change of the offer list.
    int32_t GetListStamp() const { return m_listStamp; }
    void SetListStamp(int32_t stamp) { m_listStamp = stamp; }
    // The last world-order choice: the current world's offers first.
    bool IsWorldFirst() const { return m_worldFirst; }
    void SetWorldFirst(bool worldFirst) { m_worldFirst = worldFirst; }

private:
    int32_t m_offersStamp = 0;
    int32_t m_listStamp = 0;
    bool m_worldFirst = false;
};

} // namespace zun
