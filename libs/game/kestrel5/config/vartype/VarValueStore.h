#pragma once
// The current values of the game's typed variables, by variable id: what
// the game server sends with its type and what scripts read. A variable
// without an entry has its type's default value; reading never makes an
// entry, and entries are never removed (the whole store is dropped).
// Bit-field variables are read and written as their bit range of the
// INTEGER value of their base variable, held in the same store.
//
// The server-message handling writes entries through Entry and the script
// machine reads through FindValue; the virtual operations serve callers that
// hold the variable types. Logic thread only: no lock.
//
// Values come from the server: a bit-field read of a base variable that
// holds no INTEGER reads 0, and a write to one is refused (fitted false);
// a bit-field variable whose base variable did not resolve reads 0 and
// takes no write. Null type pointers are bugs of ours (fatal).

#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/game/kestrel5/config/vartype/VarValueSource.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class VarBitType;
class VarType;

class VarValueStore : public VarValueSource {
public:
    VarValueStore();
    ~VarValueStore() override;
    VarValueStore(const VarValueStore&) = delete;
    VarValueStore& operator=(const VarValueStore&) = delete;

    // The entry of the variable's id, else its type's default.
    const VarValue& GetValue(const vmk::shared_ptr<VarType>& type) const override;
    // Makes the entry when there is none, then copies the value in.
    virtual void SetValue(const vmk::shared_ptr<VarType>& type, const VarValue& value);
    int32_t GetBitValue(const vmk::shared_ptr<VarBitType>& bitType) const override;
    // Places the value into the base variable's bit range and stores the
    // result as INTEGER, also when the value does not fit (the entry then
    // holds the former value). *pFitted (when given) says whether it fitted.
    virtual void SetBitValue(const vmk::shared_ptr<VarBitType>& bitType, int32_t value, bool* pFitted);

    // A copy of the id's entry, or the empty value.
    VarValue FindValue(int32_t id) const;
    // The id's entry, made (empty) when there is none.
    VarValue& Entry(int32_t id) { return m_values[id]; }
    uint64_t GetEntryCount() const { return m_values.size(); }

private:
    vmk::unordered_map<int32_t, VarValue> m_values;
};

} // namespace zun::game
