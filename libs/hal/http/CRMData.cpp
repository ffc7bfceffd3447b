#include "libs/hal/http/CRMData.h"

#include "libs/vmk/Assert.h"
#include "libs/vmk/StringRoutines.h"

#include <json/json.h>

#include <cstring>
#include <exception>

namespace zun {

namespace {

constexpr std::string_view PNG_CONTENT_TYPE = "image/png";

// The member of that name, or null when `value` is no object or lacks it.
const Json::Value* Member(const Json::Value& value, const char* pName)
{
    if (!value.isObject()) {
        return nullptr;
    }
    return value.find(pName, pName + strlen(pName));
}

// Numbers that fit a 32-bit signed integer exactly (3.0 does, 3.5 does not).
bool IsInteger(const Json::Value& value)
{
    return value.isNumeric() && value.isInt();
}

void ReadPlacement(const Json::Value* pValue, CRMPlacement& placement)
{
    if (pValue == nullptr || !pValue->isArray() || pValue->size() < 4) {
        return;
    }
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!(*pValue)[i].isNumeric()) {
            return;
        }
    }
    // Fractions of the panel: NaN and values outside 0..1 would place
    // pictures and labels off the panel or overflow the pixel arithmetic.
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        const double value = (*pValue)[i].asDouble();
        placement[i] = !(value > 0.0) ? 0.0f : value >= 1.0 ? 1.0f : static_cast<float>(value);
    }
}

int32_t ReadAlignment(const Json::Value* pValue)
{
    if (pValue == nullptr || !pValue->isString()) {
        return CRMLabel::ALIGN_START;
    }
    const std::string text = pValue->asString();
    if (text == "centre") {
        return CRMLabel::ALIGN_CENTRE;
    }
    if (text == "bottom" || text == "right") {
        return CRMLabel::ALIGN_END;
    }
    return CRMLabel::ALIGN_START;
}

// Integers and booleans as integers, texts as texts; false for other kinds.
bool ReadValue(const Json::Value& value, CRMValue& result)
{
    if (value.isBool()) {
        result = static_cast<int32_t>(value.asBool() ? 1 : 0);
        return true;
    }
    if (IsInteger(value)) {
        result = static_cast<int32_t>(value.asInt());
        return true;
    }
    if (value.isString()) {
        const char* pBegin = nullptr;
        const char* pEnd = nullptr;
        value.getString(&pBegin, &pEnd);
        result = vmk::string(pBegin, pEnd);
        return true;
    }
    return false;
}

vmk::string TextOf(const Json::Value& value)
{
    const char* pBegin = nullptr;
    const char* pEnd = nullptr;
    if (!value.getString(&pBegin, &pEnd) || pBegin == nullptr) {
        return {};
    }
    return vmk::string(pBegin, pEnd);
}

vmk::string NameOf(const Json::Value::const_iterator& member)
{
    const char* pEnd = nullptr;
    const char* pBegin = member.memberName(&pEnd);
    return pBegin != nullptr ? vmk::string(pBegin, pEnd) : vmk::string();
}

} // namespace

bool CRMImage::IsUsable() const
{
    if (m_pRequest == nullptr || m_pRequest->GetState() != HTTPRequestState::COMPLETE) {
        return false;
    }
    // The media type alone counts: "image/png; charset=..." is still a PNG.
    std::string_view type = m_pRequest->GetContentType();
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) {
        type.remove_suffix(1);
    }
    return EqualsIgnoreCase(type, PNG_CONTENT_TYPE);
}

bool CRMData::Load(const uint8_t* pBytes, uint32_t length, CRMUrlBuilder* pBuilder)
{
    if (length == 0 || pBuilder == nullptr) {
        return false;
    }
    vmk::string url;
    if (!pBuilder->BuildUrl(url, pBytes, length) || url.empty()) {
        return false;
    }
    m_url = std::move(url);
    m_pUrlBuilder = pBuilder;
    return Start();
}

bool CRMData::Start()
{
    if (m_url.empty() || m_pUrlBuilder == nullptr) {
        return false;
    }
    m_activeEndpointRequest = std::make_unique<HTTPRequest>();
    m_activeEndpointRequest->StartAsync(m_url);
    m_state = STATE_LOADING;
    Clear();
    return true;
}

void CRMData::Clear()
{
    m_endpoint.clear();
    m_parameters.clear();
    m_images.clear();
    m_labels.clear();
    m_meta.clear();
    m_clickBounds = CRM_DEFAULT_PLACEMENT;
}

void CRMData::Update()
{
    if (m_state == STATE_IMAGES_LOADING) {
        ZUN_ASSERT(m_activeEndpointRequest == nullptr);
        bool anyUsable = false;
        for (const CRMImage& image : m_images) {
            if (!image.m_pRequest->IsFinished()) {
                return;
            }
            anyUsable = anyUsable || image.IsUsable();
        }
        m_state = anyUsable ? STATE_READY : STATE_NO_IMAGES;
        return;
    }
    if (m_state != STATE_LOADING || m_activeEndpointRequest == nullptr) {
        return;
    }
    switch (m_activeEndpointRequest->GetState()) {
    case HTTPRequestState::FAILED:
        m_state = STATE_REQUEST_FAILED;
        break;
    case HTTPRequestState::COMPLETE: {
        const vmk::vector<uint8_t>& body = m_activeEndpointRequest->GetResponseBody();
        if (m_pResponseHandler != nullptr &&
            m_pResponseHandler->HandleResponse(static_cast<uint32_t>(body.size()), body.data())) {
            m_state = STATE_READY;
        } else {
            m_state = ReadDocument(reinterpret_cast<const char*>(body.data()), body.size());
            if (m_state == STATE_IMAGES_LOADING) {
                StartImageRequests();
            }
        }
        break;
    }
    default:
        return;
    }
    m_activeEndpointRequest.reset();
}

int32_t CRMData::ReadDocument(const char* pData, size_t length)
{
    Json::Value root;
    bool parsed = false;
    {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> pReader(builder.newCharReader());
        try {
            parsed = pReader->parse(pData, pData + length, &root, nullptr);
        } catch (const std::exception&) {
            // The reader throws for nesting beyond its limit.
            parsed = false;
        }
    }
    // A document that does not parse is unusable as a whole, even when the
    // reader got far enough to fill part of it.
    if (!parsed) {
        return STATE_UNUSABLE;
    }
    const Json::Value* pMessage = Member(root, "message");
    if (pMessage == nullptr || !pMessage->isObject()) {
        return STATE_UNUSABLE;
    }
    int32_t state = STATE_READY;

    const Json::Value* pImages = Member(*pMessage, "images");
    if (pImages != nullptr && pImages->isArray()) {
        for (const Json::Value& element : *pImages) {
            const Json::Value* pSrc = Member(element, "src");
            if (pSrc == nullptr || !pSrc->isString()) {
                continue;
            }
            if (m_images.size() >= MAX_IMAGES) {
                break;
            }
            CRMImage& image = m_images.emplace_back();
            image.m_pRequest = std::make_unique<HTTPRequest>();
            image.m_src = TextOf(*pSrc);
            ReadPlacement(Member(element, "placement"), image.m_placement);
            state = STATE_IMAGES_LOADING;
        }
    }

    const Json::Value* pLabels = Member(*pMessage, "labels");
    if (pLabels != nullptr && pLabels->isArray()) {
        for (const Json::Value& element : *pLabels) {
            const Json::Value* pText = Member(element, "text");
            if (pText == nullptr || !pText->isString()) {
                continue;
            }
            CRMLabel& label = m_labels.emplace_back();
            label.m_text = TextOf(*pText);
            label.m_alignX = ReadAlignment(Member(element, "align_x"));
            label.m_alignY = ReadAlignment(Member(element, "align_y"));
            const Json::Value* pFont = Member(element, "font");
            if (pFont != nullptr && IsInteger(*pFont)) {
                label.m_font = static_cast<uint8_t>(pFont->asInt());
            }
            ReadPlacement(Member(element, "placement"), label.m_placement);
        }
    }

    const Json::Value* pBehaviour = Member(*pMessage, "behaviour");
    if (pBehaviour != nullptr && pBehaviour->isObject()) {
        ReadPlacement(Member(*pBehaviour, "clickbounds"), m_clickBounds);
        for (auto member = pBehaviour->begin(); member != pBehaviour->end(); ++member) {
            const vmk::string name = NameOf(member);
            if (name == "endpoint" && member->isString()) {
                m_endpoint = TextOf(*member);
            } else if (name == "clickbounds") {
                continue;
            } else {
                CRMValue value;
                if (ReadValue(*member, value)) {
                    m_parameters.push_back({name, std::move(value)});
                }
            }
        }
    }

    const Json::Value* pMeta = Member(*pMessage, "meta");
    if (pMeta != nullptr && pMeta->isObject()) {
        for (auto member = pMeta->begin(); member != pMeta->end(); ++member) {
            CRMValue value;
            if (ReadValue(*member, value)) {
                m_meta.insert_or_assign(NameOf(member), std::move(value));
            }
        }
    }

    if (m_endpoint.empty()) {
        state = STATE_UNUSABLE;
    }
    return state;
}

void CRMData::StartImageRequests()
{
    for (CRMImage& image : m_images) {
        image.m_pRequest->StartAsync(image.m_src);
    }
}

CRMValue CRMData::GetMeta(std::string_view name) const
{
    const auto found = m_meta.find(vmk::string(name));
    if (found == m_meta.end()) {
        return vmk::string();
    }
    return found->second;
}

} // namespace zun
