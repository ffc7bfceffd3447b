#pragma once
// The process-wide registry of named debug-primitive collectors. The debug
// layer registers its collectors (the default one under the empty name)
// before drawing starts; drawing code looks one up by name and skips its
// debug drawing when the lookup answers null, so an unknown name is no
// error. The registry does not own the collectors: whoever registers one
// removes it before destroying it.
//
// Names are ordered byte by byte (a prefix sorts first). Sixteen collectors
// fit without a heap allocation; names of up to 63 bytes are kept inline,
// longer ones on the heap. A mutex guards the registry, so registration may
// come from any thread.

#include <string_view>

namespace zun::graphics {

class DebugPrimitiveCollector;

class DebugPrimitiveCollectorBasic {
public:
    // False (and nothing changed) for a null collector or a name in use.
    static bool RegisterCollector(std::string_view name, DebugPrimitiveCollector* collector);
    // False when no collector has that name.
    static bool UnregisterCollector(std::string_view name);
    // The collector registered under `name`, or null.
    static DebugPrimitiveCollector* GetCollector(std::string_view name);

    DebugPrimitiveCollectorBasic() = delete;
};

} // namespace zun::graphics
