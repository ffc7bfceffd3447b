#include "platform/uikit/app/Touch.h"

#include "platform/uikit/app/View.h"

namespace zun::platform {

Point Touch::LocationInView(const View& view) const
{
    return view.ConvertFromWindow(m_locationInWindow);
}

} // namespace zun::platform
