#pragma once
// Where the location records read the client's variables when a variable
// picks their variant: the value of a variable, and the value of a
// bit-field variable. The scene passes one (it may pass none); the
// variable store is one.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class VarBitType;
class VarType;
class VarValue;

class VarValueSource {
public:
    virtual ~VarValueSource() = default;
    virtual const VarValue& GetValue(const vmk::shared_ptr<VarType>& type) const = 0;
    virtual int32_t GetBitValue(const vmk::shared_ptr<VarBitType>& bitType) const = 0;
};

} // namespace zun::game
