#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/vmk/Containers.h"

namespace zun::tidemark {

namespace {

const VarpValueArray* g_pVarpValues = nullptr;

// Ids reported out of range: var-bits read through, and player variables
// named as selectors. Content names a bounded set of ids, so each once.
vmk::unordered_set<int32_t>& ReportedVarBitsOutOfRange()
{
    static vmk::unordered_set<int32_t> s_reported;
    return s_reported;
}

vmk::unordered_set<int32_t>& ReportedSelectorsOutOfRange()
{
    static vmk::unordered_set<int32_t> s_reported;
    return s_reported;
}

bool IsVarpId(int32_t id)
{
    return id >= 0 && id < VARP_VALUE_COUNT;
}

int32_t VarpValue(int32_t id)
{
    return g_pVarpValues != nullptr ? (*g_pVarpValues)[size_t(id)] : 0;
}

} // namespace

void SetVarpValues(const VarpValueArray* pValues)
{
    g_pVarpValues = pValues;
    ReportedVarBitsOutOfRange().clear();
    ReportedSelectorsOutOfRange().clear();
}

const VarpValueArray* GetVarpValues()
{
    return g_pVarpValues;
}

int32_t GetVarbitValue(int32_t id)
{
    const VarBitType::Field field = VarBitType::GetField(id);
    if (!IsVarpId(field.baseVar)) [[unlikely]] {
        if (ReportedVarBitsOutOfRange().insert(id).second) {
            ReportVarBitVariableOutOfRange(id, field.baseVar);
        }
        return 0;
    }
    return int32_t((uint32_t(VarpValue(field.baseVar)) >> field.shift) & field.mask);
}

int32_t SelectMultiVariant(int32_t multiVarBit, int32_t multiVarp, std::span<const int32_t> variants)
{
    if (variants.empty()) {
        return -1;
    }
    int32_t selector = -1;
    if (multiVarBit != -1) {
        selector = GetVarbitValue(multiVarBit);
    } else if (multiVarp != -1) {
        if (IsVarpId(multiVarp)) {
            selector = VarpValue(multiVarp);
        } else if (ReportedSelectorsOutOfRange().insert(multiVarp).second) {
            ReportSelectorVariableOutOfRange(multiVarp);
        }
    }
    const size_t last = variants.size() - 1;
    if (selector < 0 || size_t(selector) >= last) {
        return variants[last];
    }
    return variants[size_t(selector)];
}

} // namespace zun::tidemark
