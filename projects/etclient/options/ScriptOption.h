#pragma once
// An option exposed to client scripts under a fixed number. Scripts read
// and write integers: a switch reads 1 or 0 and is set true by 1 only; the
// range kind clamps; the quality and timestamp kinds ignore values they do
// not take. A member of its store, pointing at one of the store's options.

#include <cstdint>

namespace zun {

class IOption;
class BoolOption;
class IntOption;
class IntRangeOption;
class UIQualityOption;
class ChoiceOption;
template <typename T>
class TypedOption;

class ScriptOption {
public:
    ScriptOption(int32_t id, BoolOption& target);
    ScriptOption(int32_t id, IntOption& target);
    ScriptOption(int32_t id, IntRangeOption& target);
    ScriptOption(int32_t id, UIQualityOption& target);
    ScriptOption(int32_t id, ChoiceOption& target);
    virtual ~ScriptOption();
    ScriptOption(const ScriptOption&) = delete;
    ScriptOption& operator=(const ScriptOption&) = delete;

    virtual void SetValue(int32_t value);
    virtual int32_t GetValue() const;

    int32_t GetId() const { return m_id; }
    IOption& GetTarget() const { return m_target; }

private:
    enum class Kind : uint8_t { SWITCH, INTEGER, QUALITY, CHOICE };

    int32_t m_id;
    IOption& m_target;
    Kind m_kind;
    TypedOption<bool>* m_pSwitch = nullptr;
    TypedOption<int32_t>* m_pInteger = nullptr;
};

} // namespace zun
