#pragma once
// Stand-in for a collection view with a flow layout: cells made from
// registered nibs under reuse identifiers, asked of a data source and laid
// out in rows of the sizes its delegate gives. Every item has a cell once
// the data is loaded. Main thread only.

#include "libs/vmk/Containers.h"
#include "platform/uikit/app/View.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun::platform {

class CollectionView;

struct IndexPath {
    int64_t section = 0;
    int64_t row = 0;
};

class CollectionViewCell : public View {
public:
    explicit CollectionViewCell(const Rect& frame = Rect{}) : View(frame) {}
    const vmk::string& GetReuseIdentifier() const { return m_reuseIdentifier; }
    void SetReuseIdentifier(std::string_view identifier) { m_reuseIdentifier.assign(identifier); }

private:
    vmk::string m_reuseIdentifier;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int64_t numberOfSectionsInCollectionView(CollectionView& collectionView) = 0;
    virtual int64_t numberOfItemsInSection(CollectionView& collectionView, int64_t section) = 0;
    virtual vmk::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                                       IndexPath indexPath) = 0;
};

class CollectionViewDelegateFlowLayout {
public:
    virtual ~CollectionViewDelegateFlowLayout() = default;
    virtual Size sizeForItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) = 0;
    virtual bool shouldSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) = 0;
    virtual void didSelectItemAtIndexPath(CollectionView& collectionView, IndexPath indexPath) = 0;
};

class CollectionView : public View {
public:
    // What a nib makes: a new cell.
    using NibFactory = std::function<vmk::shared_ptr<CollectionViewCell>()>;
    static constexpr double ITEM_SPACING = 10.0;

    explicit CollectionView(const Rect& frame = Rect{}) : View(frame) {}

    void RegisterNib(std::string_view nibName, NibFactory factory, std::string_view reuseIdentifier);
    // The nib registered under the identifier, or empty.
    vmk::string GetRegisteredNibName(std::string_view reuseIdentifier) const;
    // A cell of the identifier's nib, reused when one is free; null when
    // nothing is registered under the identifier.
    vmk::shared_ptr<CollectionViewCell> DequeueReusableCell(std::string_view reuseIdentifier, IndexPath indexPath);

    // Not owned; null for none.
    void SetDataSource(CollectionViewDataSource* pDataSource) { m_pDataSource = pDataSource; }
    void SetDelegate(CollectionViewDelegateFlowLayout* pDelegate) { m_pDelegate = pDelegate; }
    CollectionViewDataSource* GetDataSource() const { return m_pDataSource; }
    CollectionViewDelegateFlowLayout* GetDelegate() const { return m_pDelegate; }
    // A new flow layout replaces the current one.
    void SetNewFlowLayout() { ++m_layoutGeneration; }
    uint32_t GetLayoutGeneration() const { return m_layoutGeneration; }
    void InvalidateLayout() { ++m_layoutInvalidations; }
    uint32_t GetLayoutInvalidationCount() const { return m_layoutInvalidations; }

    // Asks the data source for every cell again and lays them out in rows.
    void ReloadData();
    // The cells of the last load, in item order (one section).
    const vmk::vector<vmk::shared_ptr<CollectionViewCell>>& GetCells() const { return m_cells; }
    // What a person's tap on the item does.
    void SelectItem(IndexPath indexPath);

private:
    struct Registration {
        vmk::string m_reuseIdentifier;
        vmk::string m_nibName;
        NibFactory m_factory;
        vmk::vector<vmk::shared_ptr<CollectionViewCell>> m_free;
    };

    vmk::vector<Registration> m_registrations;
    vmk::vector<vmk::shared_ptr<CollectionViewCell>> m_cells;
    CollectionViewDataSource* m_pDataSource = nullptr;
    CollectionViewDelegateFlowLayout* m_pDelegate = nullptr;
    uint32_t m_layoutGeneration = 0;
    uint32_t m_layoutInvalidations = 0;
};

} // namespace zun::platform
