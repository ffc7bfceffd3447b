#pragma once
// An integer kept within [min, max] (both inclusive): Set clamps into the
// range, SetDelayed refuses what lies outside it.

#include "projects/etclient/options/IntOption.h"

namespace zun {

class IntRangeOption : public TypedOption<int32_t> {
public:
    IntRangeOption(OptionStore& owner, const char* pName, uint32_t flags, int32_t initial, int32_t min,
                   int32_t max)
        : TypedOption<int32_t>(owner, pName, flags, initial), m_min(min), m_max(max)
    {
    }
    bool SetFromString(std::string_view text) override;
    vmk::string ToString() const override;
    vmk::string Describe(uint32_t colour) const override;
    bool IsValid(const int32_t& value) const override;
    bool Set(int32_t value, bool notify) override;

    int32_t GetMin() const { return m_min; }
    int32_t GetMax() const { return m_max; }
    int32_t Clamp(int32_t value) const { return value < m_min ? m_min : (value > m_max ? m_max : value); }

private:
    int32_t m_min;
    int32_t m_max;
};

} // namespace zun
