#include "libs/hal/system/SystemServices.h"

namespace zun {

bool SystemServices::IsSupported()
{
    return false;
}

bool SystemServices::Init(SystemServices&, int64_t)
{
    return true;
}

void SystemServices::Update(SystemServices&)
{
}

SystemServices::CallbackHolder* SystemServices::GetCallbackHolder(SystemServices& services)
{
    return services.m_pCallbackHolder.get();
}

SystemServices::CallbackHolder* SystemServices::Connect(CallbackHolder* pHolder, int64_t)
{
    return pHolder;
}

SystemServices::Handle* SystemServices::GetHandle(SystemServices& services)
{
    return services.m_pHandle.get();
}

int32_t SystemServices::SendText(Handle*, const char*, bool, bool)
{
    return 0;
}

int32_t SystemServices::ShowText(Handle*, const char*, bool, bool)
{
    return 0;
}

int32_t SystemServices::Query()
{
    return 0;
}

} // namespace zun
