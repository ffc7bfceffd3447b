// The configuration document comes from the web service as it stands: any
// bytes, line ends, section headers, params and messages.

#include "libs/tidemark/quorl3/javapal/LoaderConfig.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::tidemark::LoaderConfig loader("");
    loader.ParseText(std::string_view(reinterpret_cast<const char*>(pData), size));
    // Every line lands in one of the sections; touch what the client reads.
    size_t total = loader.GetUniversal().m_values.size() + loader.GetUniversal().m_params.size();
    for (const auto& section : loader.GetSections()) {
        total += section.m_name.size() + section.m_values.size() + section.m_messages.size();
    }
    for (const auto& language : loader.GetLanguages()) {
        total += language.m_text.size();
    }
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
