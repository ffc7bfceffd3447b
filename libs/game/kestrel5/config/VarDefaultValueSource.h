#pragma once
// What supplies a variable's default value. A variable type takes the source
// its list hands over when it is made: the list's ConfigProvider for the
// engine's lists, none for the client's (the variable type then falls back
// to its script type's default).

namespace zun::game {

class VarType;
class VarValue;

class VarDefaultValueSource {
public:
    virtual ~VarDefaultValueSource() = default;
    virtual const VarValue& GetVarDefaultValue(const VarType& type) const = 0;
};

} // namespace zun::game
