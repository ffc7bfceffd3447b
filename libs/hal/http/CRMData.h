#pragma once
// One in-game message document: a JSON document from the game's web service
// describing a message panel (images, text labels, a clickable area, an
// endpoint and free parameters, meta values). The owner starts the fetch
// through Load, calls Update once per frame and shows the panel when the
// state turns READY. Belongs to one thread; the requests run on the pool.
//
// Images are fetched from the document's "src" addresses (http and https
// only, at most MAX_IMAGES per document) and count only when they arrive as
// "image/png"; their bytes and content type stay in their requests.

#include "libs/hal/http/CRMUrlBuilder.h"
#include "libs/hal/http/HTTPRequest.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>

namespace zun {

// A 32-bit integer or a text.
using CRMValue = std::variant<int32_t, vmk::string>;

// Fractions of the panel: four numbers, 0, 0, 1, 1 unless the document gives
// all four.
using CRMPlacement = std::array<float, 4>;
inline constexpr CRMPlacement CRM_DEFAULT_PLACEMENT = {0.0f, 0.0f, 1.0f, 1.0f};

struct CRMParameter {
    vmk::string m_name;
    CRMValue m_value;
};

struct CRMImage {
    std::unique_ptr<HTTPRequest> m_pRequest;
    vmk::string m_src;
    CRMPlacement m_placement = CRM_DEFAULT_PLACEMENT;

    // Arrived, and as a PNG.
    bool IsUsable() const;
};

struct CRMLabel {
    // Alignment values: left or top, centre, right or bottom.
    static constexpr int32_t ALIGN_START = 0;
    static constexpr int32_t ALIGN_CENTRE = 1;
    static constexpr int32_t ALIGN_END = 2;

    vmk::string m_text;
    CRMPlacement m_placement = CRM_DEFAULT_PLACEMENT;
    int32_t m_alignX = ALIGN_CENTRE;
    int32_t m_alignY = ALIGN_CENTRE;
    uint8_t m_font = 0;
};

class CRMData {
public:
    enum State : int32_t {
        STATE_LOADING = 0,        // document request running
        STATE_IMAGES_LOADING = 1, // image requests running
        STATE_READY = 2,
        STATE_REQUEST_FAILED = 3, // the document could not be fetched
        STATE_NO_IMAGES = 4,      // no image arrived
        STATE_UNUSABLE = 5,       // parse failure, no "message" object or no endpoint
    };
    static constexpr size_t MAX_IMAGES = 16;

    CRMData() = default;
    ~CRMData() = default;
    CRMData(const CRMData&) = delete;
    CRMData& operator=(const CRMData&) = delete;

    // Builds the address from the bytes and starts the fetch. False for no
    // bytes, no builder, a builder that fails or an empty address.
    bool Load(const uint8_t* pBytes, uint32_t length, CRMUrlBuilder* pBuilder);
    // Starts the fetch again from scratch; false without address or builder.
    bool Start();
    // Advances the state; call once per frame.
    void Update();
    // The meta value of that name, or an empty text.
    CRMValue GetMeta(std::string_view name) const;

    void SetResponseHandler(CRMResponseHandler* pHandler) { m_pResponseHandler = pHandler; }

    int32_t GetState() const { return m_state; }
    const vmk::string& GetUrl() const { return m_url; }
    const vmk::string& GetEndpoint() const { return m_endpoint; }
    const vmk::vector<CRMParameter>& GetParameters() const { return m_parameters; }
    const CRMPlacement& GetClickBounds() const { return m_clickBounds; }
    const vmk::vector<CRMImage>& GetImages() const { return m_images; }
    const vmk::vector<CRMLabel>& GetLabels() const { return m_labels; }
    const vmk::unordered_map<vmk::string, CRMValue>& GetMetaValues() const { return m_meta; }

    // Reads a fetched document into this object and returns the state it
    // leads to (READY, IMAGES_LOADING or UNUSABLE). Image requests are made
    // but not started. Public for the fuzz target.
    int32_t ReadDocument(const char* pData, size_t length);

private:
    void Clear();
    void StartImageRequests();

    int32_t m_state = STATE_LOADING;
    vmk::string m_url;
    CRMUrlBuilder* m_pUrlBuilder = nullptr;
    std::unique_ptr<HTTPRequest> m_activeEndpointRequest;
    CRMResponseHandler* m_pResponseHandler = nullptr;
    vmk::string m_endpoint;
    vmk::vector<CRMParameter> m_parameters;
    CRMPlacement m_clickBounds = CRM_DEFAULT_PLACEMENT;
    vmk::vector<CRMImage> m_images;
    vmk::vector<CRMLabel> m_labels;
    vmk::unordered_map<vmk::string, CRMValue> m_meta;
};

} // namespace zun
