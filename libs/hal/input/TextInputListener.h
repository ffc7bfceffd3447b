#pragma once
// Receives the whole text of the keyboard's field after every change, with
// the cursor position in UTF-16 units of that text.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class TextInputListener {
public:
    virtual ~TextInputListener() = default;

    virtual void OnTextChanged(const vmk::string& text, int32_t cursor) = 0;
};

} // namespace zun
