// The objects' pictures: the lit model drawn in software into a 36 x 32
// sprite, with the inner pictures of notes, discardable copies and markers,
// outlines, shadow and corner text; and the stack count's text.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/OffscreenSoftwarePixToolkit.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjPictureCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/text/ClientText.h"
#include "libs/vmk/SmallContainers.h"

#include <algorithm>
#include <charconv>

namespace zun::tidemark {

namespace {

constexpr uint32_t TEXT_COLOUR = 0xFFFF00;
constexpr int32_t TEXT_SHADOW = 1;
constexpr uint32_t OUTLINE_INNER_COLOUR = 0xFF000000;
constexpr uint32_t OUTLINE_OUTER_COLOUR = 0xFFFFFFFF;
constexpr int32_t NOTE_INNER_COUNT = 10;

ObjPictureCache& PictureCache()
{
    static ObjPictureCache s_cache{ObjType::PICTURE_CACHE_SIZE};
    return s_cache;
}

// The pictures' own drawing toolkit; no other code draws with it.
OffscreenSoftwarePixToolkit& PictureToolkit()
{
    static OffscreenSoftwarePixToolkit s_toolkit;
    return s_toolkit;
}

// The ids whose pictures are being drawn, innermost last: a template chain
// that comes back to one of them (or runs deeper than the record chains can)
// is drawn without its inner picture instead of recursing.
vmk::small_vector<int32_t, ObjType::MAX_TEMPLATE_DEPTH>& PicturesInProgress()
{
    static vmk::small_vector<int32_t, ObjType::MAX_TEMPLATE_DEPTH> s_ids;
    return s_ids;
}

class PictureInProgress {
public:
    explicit PictureInProgress(int32_t id) { PicturesInProgress().push_back(id); }
    ~PictureInProgress() { PicturesInProgress().pop_back(); }
    PictureInProgress(const PictureInProgress&) = delete;
    PictureInProgress& operator=(const PictureInProgress&) = delete;
};

bool MayDrawInner(int32_t linkId)
{
    const auto& ids = PicturesInProgress();
    return ids.size() < ObjType::MAX_TEMPLATE_DEPTH && std::find(ids.begin(), ids.end(), linkId) == ids.end();
}

void BindToolkit(const Sprite32& sprite)
{
    OffscreenSoftwarePixToolkit& toolkit = PictureToolkit();
    toolkit.GetPix2D().SetBuffer(sprite.GetSharedPixels(), ObjType::PICTURE_WIDTH, ObjType::PICTURE_HEIGHT);
    toolkit.GetSoftwareRasteriser3D().SetTarget(sprite.GetSharedPixels(), ObjType::PICTURE_WIDTH,
                                                ObjType::PICTURE_HEIGHT);
}

// Every drawn pixel made opaque, its colour scaled by its own alpha (a /
// 256). An opaque pixel is left as it is: scaling by 255 / 256 would darken
// the outlines and shadows by one step.
void FlattenAlpha(Sprite32& sprite)
{
    uint32_t* pPixels = sprite.GetPixels();
    const int32_t count = ObjType::PICTURE_WIDTH * ObjType::PICTURE_HEIGHT;
    for (int32_t i = 0; pPixels != nullptr && i < count; ++i) {
        const uint32_t pixel = pPixels[i];
        if (pixel == 0 || (pixel >> 24) == 0xFF) {
            continue;
        }
        const uint32_t alpha = pixel >> 24;
        const uint32_t r = ((pixel >> 16) & 0xFF) * alpha >> 8;
        const uint32_t g = ((pixel >> 8) & 0xFF) * alpha >> 8;
        const uint32_t b = (pixel & 0xFF) * alpha >> 8;
        pPixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void AppendNumber(vmk::string& text, int32_t value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    text.append(digits, result.ptr);
}

} // namespace

void ObjType::ClearPictureCache()
{
    PictureCache().Clear();
}

vmk::string ObjType::FormatCount(int32_t count)
{
    vmk::string text;
    if (count < 100000) {
        text = "<col=ffff00>";
        AppendNumber(text, count);
    } else if (count < 10000000) {
        text = "<col=ffffff>";
        AppendNumber(text, count / 1000);
        text.append(StackSuffixThousands);
    } else {
        text = "<col=00ff80>";
        AppendNumber(text, count / 1000000);
        text.append(StackSuffixMillions);
    }
    text.append("</col>");
    return text;
}

vmk::shared_ptr<Sprite32> ObjType::GetPicture(int32_t id, int32_t count, int32_t outline, uint32_t shadowColour,
                                              int32_t textMode, bool inner, std::string_view label)
{
    ObjPictureKey key{id, outline, textMode, count, shadowColour, vmk::string(label)};
    if (!inner) {
        if (vmk::shared_ptr<Sprite32> cached = PictureCache().Find(key)) {
            return cached;
        }
    }
    vmk::shared_ptr<ObjType> record = Get(id);
    if (count >= 2) {
        record = GetCountVariant(record, count);
    }
    vmk::shared_ptr<ModelLit> model = record->GetModel(1);
    if (model == nullptr) {
        return nullptr;
    }

    // The inner picture is finished before the toolkit is bound to this
    // one: the toolkit draws one picture at a time.
    vmk::shared_ptr<Sprite32> innerPicture;
    {
        PictureInProgress progress(id);
        int32_t linkId = -1;
        if (record->noteTemplateId != -1) {
            linkId = record->noteLinkId;
        } else if (record->discardableTemplateId != -1) {
            linkId = record->discardableLinkId;
        } else if (record->markerTemplateId != -1) {
            linkId = record->markerLinkId;
        }
        if (linkId != -1 && !MayDrawInner(linkId)) {
            ReportObjPictureCycle(id);
        } else if (record->noteTemplateId != -1) {
            innerPicture = GetPicture(linkId, NOTE_INNER_COUNT, OUTLINE_BLACK, 0, 0, true, {});
        } else if (record->discardableTemplateId != -1) {
            innerPicture = GetPicture(linkId, count, outline, shadowColour, 0, false, {});
        } else if (record->markerTemplateId != -1) {
            innerPicture = GetPicture(linkId, count, 0, 0, 0, false, {});
        }
        if (linkId != -1 && innerPicture == nullptr && MayDrawInner(linkId)) {
            return nullptr;
        }
    }

    auto picture = vmk::make_shared<Sprite32>(PICTURE_WIDTH, PICTURE_HEIGHT);
    OffscreenSoftwarePixToolkit& toolkit = PictureToolkit();
    Pix2D& pix2D = toolkit.GetPix2D();
    SoftwareRasteriser3D& rasteriser = toolkit.GetSoftwareRasteriser3D();
    BindToolkit(*picture);
    rasteriser.ApplyClipRect();
    rasteriser.SetCentre(16, 16);
    rasteriser.SetBlending(false);

    if (record->markerTemplateId != -1 && innerPicture != nullptr) {
        pix2D.DrawSprite(*innerPicture, 0, 0);
    }
    int64_t zoom = record->viewZoom;
    if (inner) {
        zoom = int64_t(double(zoom) * 1.5);
    } else if (outline == OUTLINE_BLACK_AND_WHITE) {
        zoom = int64_t(double(zoom) * 1.04);
    }
    model->CalculateBounds();
    const int64_t height = std::max(model->m_height, 0);
    // Angles come from content: masked to the tables. The products are
    // 64-bit: a zoom past 32,767 would overflow 32 bits.
    const int32_t angleX = record->viewAngleX & Trig::MASK;
    const int64_t sine = Trig::GetSinTable()[angleX];
    const int64_t cosine = Trig::GetCosTable()[angleX];
    const int32_t y = int32_t((sine * zoom >> 16) + height / 2 + record->viewOffsetY);
    const int32_t z = int32_t((cosine * zoom >> 16) + record->viewOffsetY);
    toolkit.GetSceneDrawer().GetModelDrawer().DrawModel(*model, 0, record->viewAngleY & Trig::MASK,
                                                         record->viewAngleZ & Trig::MASK, angleX,
                                                         record->viewOffsetX, y, z);
    if (record->discardableTemplateId != -1 && record->noteTemplateId == -1 && innerPicture != nullptr) {
        pix2D.DrawSprite(*innerPicture, 0, 0);
    }
    if (outline >= OUTLINE_BLACK) {
        picture->AddOutline(OUTLINE_INNER_COLOUR);
    }
    if (outline >= OUTLINE_BLACK_AND_WHITE) {
        picture->AddOutline(OUTLINE_OUTER_COLOUR);
    }
    if (shadowColour != 0) {
        picture->AddShadow(shadowColour);
    }
    BindToolkit(*picture);
    if (record->noteTemplateId != -1 && innerPicture != nullptr) {
        pix2D.DrawSprite(*innerPicture, 0, 0);
    }
    const PixFont* pFont = GetCountFont().get();
    if (pFont != nullptr && (textMode == TEXT_COUNT || textMode == TEXT_LABEL)) {
        const vmk::string text = textMode == TEXT_COUNT ? FormatCount(count) : vmk::string(label);
        pFont->DrawStringWrapped(text, 0, -1, PICTURE_WIDTH, PICTURE_HEIGHT, TEXT_COLOUR, TEXT_SHADOW,
                                 PixFont::ALIGN_LEFT, PixFont::ALIGN_TOP, 0, pix2D);
    }
    FlattenAlpha(*picture);
    if (!inner) {
        PictureCache().Put(key, picture);
    }
    return picture;
}

} // namespace zun::tidemark
