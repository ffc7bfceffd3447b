#include "projects/etclient/options/ScriptOption.h"

#include "projects/etclient/options/BoolOption.h"
#include "projects/etclient/options/ChoiceOption.h"
#include "projects/etclient/options/IntOption.h"
#include "projects/etclient/options/IntRangeOption.h"
#include "projects/etclient/options/UIQualityOption.h"

namespace zun {

ScriptOption::ScriptOption(int32_t id, BoolOption& target)
    : m_id(id), m_target(target), m_kind(Kind::SWITCH), m_pSwitch(&target)
{
}

ScriptOption::ScriptOption(int32_t id, IntOption& target)
    : m_id(id), m_target(target), m_kind(Kind::INTEGER), m_pInteger(&target)
{
}

ScriptOption::ScriptOption(int32_t id, IntRangeOption& target)
    : m_id(id), m_target(target), m_kind(Kind::INTEGER), m_pInteger(&target)
{
}

ScriptOption::ScriptOption(int32_t id, UIQualityOption& target)
    : m_id(id), m_target(target), m_kind(Kind::QUALITY), m_pInteger(&target)
{
}

ScriptOption::ScriptOption(int32_t id, ChoiceOption& target)
    : m_id(id), m_target(target), m_kind(Kind::CHOICE), m_pInteger(&target)
{
}

ScriptOption::~ScriptOption() = default;

void ScriptOption::SetValue(int32_t value)
{
    switch (m_kind) {
    case Kind::SWITCH:
        m_pSwitch->Set(value == 1, true);
        break;
    case Kind::INTEGER:
        m_pInteger->Set(value, true);
        break;
    case Kind::QUALITY:
        if (value >= 0 && value <= 2) {
            m_pInteger->Set(value, true);
        }
        break;
    case Kind::CHOICE:
        if (value == 0 || value == 1) {
            m_pInteger->Set(value, true);
        }
        break;
    }
}

int32_t ScriptOption::GetValue() const
{
    if (m_kind == Kind::SWITCH) {
        return m_pSwitch->GetValue() ? 1 : 0;
    }
    return m_pInteger->GetValue();
}

} // namespace zun
