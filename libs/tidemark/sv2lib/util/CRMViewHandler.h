#pragma once
// The message document of a CRM view component (type 11): the document and
// its pictures (CRMData), the font numbers of its labels mapped to client
// fonts, and the endpoints that scripts route to the game server instead of
// a web address. Scripts create and configure it; the component graphics
// poll it and build the view's children when it turns ready; a touch either
// sends client message 106 (server targets set) or opens BuildUrl's
// address. Logic thread only.

#include "libs/hal/http/CRMData.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class CRMViewHandler : public CRMData {
public:
    static constexpr int32_t MAX_ACTION_PAYLOADS = 3;
    // The longest address a view opens.
    static constexpr size_t MAX_URL_LENGTH = 4096;
    // Client message 106: combined id, sub id, target, three payloads.
    static constexpr int32_t SERVER_ACTION_MESSAGE = 106;
    static constexpr int32_t SERVER_ACTION_SIZE = 22;

    CRMViewHandler() = default;

    // Builds the document's address from the bytes and starts its fetch;
    // false (nothing started) for no bytes, no builder or no address.
    bool Load(const vmk::vector<uint8_t>& bytes, CRMUrlBuilder* pBuilder);
    // Advances the fetch; true once for each change into the ready state.
    bool Poll();
    // True once after a Poll that answered true: the drawing polls the
    // view too, and the interface input still has to react to the change.
    bool TakeReadyReport()
    {
        const bool unreported = m_readyUnreported;
        m_readyUnreported = false;
        return unreported;
    }

    void SetFont(int32_t fontNumber, int32_t fontId) { m_fonts[fontNumber] = fontId; }
    // The client font of a label's font number, or -1.
    int32_t GetFont(int32_t fontNumber) const;
    void SetServerTarget(std::string_view endpoint, int32_t targetId);
    bool HasServerTargets() const { return !m_crmServerTargets.empty(); }
    // The target id of the document's endpoint, -1 when it has none.
    int32_t GetServerTarget() const;

    // Fills the payloads from the number parameters; false when a parameter
    // is neither a number nor the "user_id" text, or there are more than
    // three numbers.
    bool PrepareServerAction();
    int32_t GetActionPayload(int32_t index) const;
    // The endpoint with the first "%name%" of each parameter replaced by
    // its value; empty when a parameter of another kind is placed, or when
    // the result is not an http or https address of at most MAX_URL_LENGTH
    // bytes free of control characters.
    vmk::string BuildUrl() const;

    int32_t GetLastSeenState() const { return m_lastSeenState; }

private:
    int32_t m_lastSeenState = -1;
    bool m_readyUnreported = false;
    vmk::unordered_map<int32_t, int32_t> m_fonts;
    vmk::unordered_map<vmk::string, int32_t> m_crmServerTargets;
    std::array<int32_t, MAX_ACTION_PAYLOADS> m_actionPayloads{};
};

} // namespace zun::tidemark
