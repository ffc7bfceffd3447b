#pragma once
// URL-encoded form bodies as the HTTP client writes them: the members in
// ascending order of their names, each name and value percent-encoded
// (everything outside the unreserved characters), pairs joined with '&'. A
// list member becomes one pair per element, in list order, under its name
// followed by "[]" (percent-encoded, "%5B%5D").

#include "libs/vmk/Containers.h"

#include <string_view>

namespace zun {

struct FormField {
    vmk::string m_name;
    vmk::vector<vmk::string> m_values;
    bool m_isList = false;
};

class FormEncoder {
public:
    void Add(std::string_view name, std::string_view value);
    void AddList(std::string_view name, const vmk::vector<vmk::string>& values);
    // The body; wiped with the encoder, as its values may be tokens.
    vmk::string Encode() const;
    ~FormEncoder();

private:
    vmk::vector<FormField> m_fields;
};

} // namespace zun
