#include "libs/game/kestrel5/scene/entities/ActiveModelList.h"

#include "libs/graphics/kestrel7/model/Model.h"

namespace zun::game {

ActiveModelList& ActiveModelList::GetSingleton()
{
    static ActiveModelList s_list;
    return s_list;
}

void ActiveModelList::Add(const vmk::shared_ptr<graphics::Model>& model, uint32_t frame)
{
    if (frame != m_frame) {
        m_models.clear();
        m_frame = frame;
    }
    m_models.push_back(model);
}

void ActiveModelList::Clear()
{
    m_models.clear();
}

} // namespace zun::game
