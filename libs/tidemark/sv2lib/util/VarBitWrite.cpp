#include "libs/tidemark/sv2lib/util/VarBitWrite.h"

#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

namespace zun::tidemark {

bool WriteVarBit(VarpValueArray& variables, int32_t varBitId, int32_t value)
{
    if (varBitId < 0) {
        WarnInterface("var-bit write to id %d: no such var-bit", varBitId);
        return false;
    }
    const VarBitType& varBit = VarBitType::GetRef(varBitId);
    if (!varBit.IsValid()) {
        WarnInterface("var-bit write to id %d: bits %d to %d are no field; ignored", varBitId, varBit.lowBit,
                      varBit.highBit);
        return false;
    }
    if (varBit.baseVar < 0 || varBit.baseVar >= VARP_VALUE_COUNT) {
        WarnInterface("var-bit write to id %d: variable %d is outside the player variables; ignored", varBitId,
                      varBit.baseVar);
        return false;
    }
    const uint32_t mask = VarBitType::GetMask(varBit.highBit - varBit.lowBit);
    // Compared as a signed number: a field of all 32 bits takes every value
    // but the negative ones.
    const bool fits = value >= 0 && int64_t(value) <= int64_t(mask);
    int32_t& variable = variables[size_t(varBit.baseVar)];
    variable = varBit.Write(variable, fits ? value : 0);
    return true;
}

} // namespace zun::tidemark
