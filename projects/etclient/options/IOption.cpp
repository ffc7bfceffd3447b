#include "projects/etclient/options/IOption.h"

#include "libs/vmk/Assert.h"
#include "projects/etclient/options/OptionStore.h"

#include <cstdio>

namespace zun {

IOption::IOption(OptionStore& owner, const char* pName, uint32_t flags)
    : m_owner(owner), m_pName(pName), m_flags(flags)
{
    ZUN_ASSERT_MSG(pName != nullptr, "pName");
    owner.AddOption(this);
}

IOption::~IOption() = default;

vmk::string IOption::Describe(uint32_t colour) const
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%06x", colour & 0xFFFFFFu);
    vmk::string text(m_pName);
    text += " <col=";
    text += prefix;
    text += ">";
    text += ToString();
    text += "</col>";
    return text;
}

void IOption::MarkOwnerDirty()
{
    m_owner.MarkDirty(*this);
}

} // namespace zun
