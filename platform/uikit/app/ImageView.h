#pragma once
// Stand-in for an image view: an image, and an activity indicator shown
// while an image is on its way. Main thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/Image.h"
#include "platform/uikit/app/View.h"

namespace zun::platform {

class ImageView : public View {
public:
    explicit ImageView(const Rect& frame = Rect{}) : View(frame) {}

    const vmk::shared_ptr<const Image>& GetImage() const { return m_image; }
    void SetImage(vmk::shared_ptr<const Image> image) { m_image = std::move(image); }
    // The name of the image last set by name (a placeholder), empty when the
    // image came from elsewhere or none was found.
    const vmk::string& GetImageName() const { return m_imageName; }
    void SetImageName(std::string_view name) { m_imageName.assign(name.data(), name.size()); }

    bool IsActivityIndicatorShown() const { return m_activityIndicatorShown; }
    void SetActivityIndicatorShown(bool shown) { m_activityIndicatorShown = shown; }

private:
    vmk::shared_ptr<const Image> m_image;
    vmk::string m_imageName;
    bool m_activityIndicatorShown = false;
};

} // namespace zun::platform
