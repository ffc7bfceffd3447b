#include "QuorlMobileLib/net/FormEncoder.h"

#include "QuorlMobileLib/core/SecretText.h"
#include "platform/foundation/url/URLComponents.h"

#include <algorithm>

namespace zun {

FormEncoder::~FormEncoder()
{
    for (FormField& field : m_fields) {
        for (vmk::string& value : field.m_values) {
            SecretText::Wipe(value);
        }
    }
}

void FormEncoder::Add(std::string_view name, std::string_view value)
{
    m_fields.push_back(FormField{vmk::string(name), {vmk::string(value)}, false});
}

void FormEncoder::AddList(std::string_view name, const vmk::vector<vmk::string>& values)
{
    m_fields.push_back(FormField{vmk::string(name), values, true});
}

vmk::string FormEncoder::Encode() const
{
    vmk::vector<const FormField*> sorted;
    for (const FormField& field : m_fields) {
        sorted.push_back(&field);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FormField* pA, const FormField* pB) { return pA->m_name < pB->m_name; });
    vmk::string body;
    for (const FormField* pField : sorted) {
        const vmk::string name =
            platform::URLComponents::PercentEncode(pField->m_isList ? pField->m_name + "[]" : pField->m_name);
        for (const vmk::string& value : pField->m_values) {
            if (!body.empty()) {
                body.push_back('&');
            }
            vmk::string encoded = platform::URLComponents::PercentEncode(value);
            body.append(name).append("=").append(encoded);
            SecretText::Wipe(encoded);
        }
    }
    return body;
}

} // namespace zun
