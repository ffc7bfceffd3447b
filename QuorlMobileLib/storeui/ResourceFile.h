#pragma once
// Reading a file of the resource bundle whole, up to a size the caller
// sets. Any thread.

#include "libs/vmk/Containers.h"

#include <optional>

namespace zun {

class ResourceFile {
public:
    // None when the file is missing, not a regular file or larger than
    // `maxBytes`.
    static std::optional<vmk::string> Read(const vmk::string& path, size_t maxBytes);
};

} // namespace zun
