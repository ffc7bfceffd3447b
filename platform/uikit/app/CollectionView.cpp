#include "platform/uikit/app/CollectionView.h"

#include <algorithm>

namespace zun::platform {

void CollectionView::RegisterNib(std::string_view nibName, NibFactory factory, std::string_view reuseIdentifier)
{
    for (Registration& registration : m_registrations) {
        if (registration.m_reuseIdentifier == reuseIdentifier) {
            registration.m_nibName.assign(nibName);
            registration.m_factory = std::move(factory);
            registration.m_free.clear();
            return;
        }
    }
    m_registrations.push_back(Registration{vmk::string(reuseIdentifier), vmk::string(nibName), std::move(factory), {}});
}

vmk::string CollectionView::GetRegisteredNibName(std::string_view reuseIdentifier) const
{
    for (const Registration& registration : m_registrations) {
        if (registration.m_reuseIdentifier == reuseIdentifier) {
            return registration.m_nibName;
        }
    }
    return {};
}

vmk::shared_ptr<CollectionViewCell> CollectionView::DequeueReusableCell(std::string_view reuseIdentifier,
                                                                        IndexPath /*indexPath*/)
{
    for (Registration& registration : m_registrations) {
        if (registration.m_reuseIdentifier != reuseIdentifier) {
            continue;
        }
        if (!registration.m_free.empty()) {
            vmk::shared_ptr<CollectionViewCell> cell = registration.m_free.back();
            registration.m_free.pop_back();
            return cell;
        }
        vmk::shared_ptr<CollectionViewCell> cell = registration.m_factory ? registration.m_factory() : nullptr;
        if (cell) {
            cell->SetReuseIdentifier(reuseIdentifier);
        }
        return cell;
    }
    return nullptr;
}

void CollectionView::ReloadData()
{
    for (const vmk::shared_ptr<CollectionViewCell>& cell : m_cells) {
        cell->RemoveFromSuperview();
        for (Registration& registration : m_registrations) {
            if (registration.m_reuseIdentifier == cell->GetReuseIdentifier()) {
                registration.m_free.push_back(cell);
            }
        }
    }
    m_cells.clear();
    if (m_pDataSource == nullptr || m_pDataSource->numberOfSectionsInCollectionView(*this) < 1) {
        return;
    }
    const int64_t count = m_pDataSource->numberOfItemsInSection(*this, 0);
    const double width = GetFrame().size.width;
    Point origin;
    double rowHeight = 0.0;
    for (int64_t row = 0; row < count; ++row) {
        const IndexPath indexPath{0, row};
        vmk::shared_ptr<CollectionViewCell> cell = m_pDataSource->cellForItemAtIndexPath(*this, indexPath);
        if (!cell) {
            continue;
        }
        const Size size = m_pDelegate != nullptr ? m_pDelegate->sizeForItemAtIndexPath(*this, indexPath)
                                                 : cell->GetFrame().size;
        if (origin.x > 0.0 && origin.x + size.width > width) {
            origin.x = 0.0;
            origin.y += rowHeight + ITEM_SPACING;
            rowHeight = 0.0;
        }
        cell->SetFrame(Rect{origin, size});
        origin.x += size.width + ITEM_SPACING;
        rowHeight = std::max(rowHeight, size.height);
        AddSubview(cell);
        m_cells.push_back(cell);
    }
}

void CollectionView::SelectItem(IndexPath indexPath)
{
    if (m_pDelegate != nullptr && m_pDelegate->shouldSelectItemAtIndexPath(*this, indexPath)) {
        m_pDelegate->didSelectItemAtIndexPath(*this, indexPath);
    }
}

} // namespace zun::platform
