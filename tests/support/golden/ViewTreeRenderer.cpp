#include "tests/support/golden/ViewTreeRenderer.h"

#include "platform/coretext/fontmanager/FontManager.h"
#include "platform/uikit/app/Button.h"
#include "platform/uikit/app/ImageView.h"
#include "platform/uikit/app/Label.h"

#include <algorithm>
#include <cmath>

namespace zun::golden {

namespace {

struct Canvas {
    Image m_image;

    void Blend(int32_t x, int32_t y, const platform::Color& color, double coverage)
    {
        if (x < 0 || y < 0 || x >= static_cast<int32_t>(m_image.m_width) ||
            y >= static_cast<int32_t>(m_image.m_height)) {
            return;
        }
        const double alpha = std::clamp(color.alpha * coverage, 0.0, 1.0);
        uint8_t* pPixel = &m_image.m_rgba[(static_cast<size_t>(y) * m_image.m_width + static_cast<size_t>(x)) * 4];
        const double source[3] = {color.red, color.green, color.blue};
        for (int i = 0; i < 3; ++i) {
            const double blended = source[i] * 255.0 * alpha + pPixel[i] * (1.0 - alpha);
            pPixel[i] = static_cast<uint8_t>(std::lround(std::clamp(blended, 0.0, 255.0)));
        }
        pPixel[3] = 255;
    }

    void Fill(const platform::Rect& rect, const platform::Color& color)
    {
        const auto x0 = static_cast<int32_t>(std::lround(rect.origin.x));
        const auto y0 = static_cast<int32_t>(std::lround(rect.origin.y));
        const auto x1 = static_cast<int32_t>(std::lround(rect.origin.x + rect.size.width));
        const auto y1 = static_cast<int32_t>(std::lround(rect.origin.y + rect.size.height));
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                Blend(x, y, color, 1.0);
            }
        }
    }

    void DrawImage(const platform::Rect& rect, const platform::Image& image, double opacity)
    {
        if (image.m_width == 0 || image.m_height == 0 || rect.size.width <= 0 || rect.size.height <= 0) {
            return;
        }
        const auto x0 = static_cast<int32_t>(std::lround(rect.origin.x));
        const auto y0 = static_cast<int32_t>(std::lround(rect.origin.y));
        const auto width = static_cast<int32_t>(std::lround(rect.size.width));
        const auto height = static_cast<int32_t>(std::lround(rect.size.height));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const auto u = static_cast<uint32_t>(x * static_cast<int64_t>(image.m_width) / width);
                const auto v = static_cast<uint32_t>(y * static_cast<int64_t>(image.m_height) / height);
                const uint8_t* pTexel = &image.m_rgba[(static_cast<size_t>(v) * image.m_width + u) * 4];
                Blend(x0 + x, y0 + y,
                      platform::Color{pTexel[0] / 255.0, pTexel[1] / 255.0, pTexel[2] / 255.0, pTexel[3] / 255.0},
                      opacity);
            }
        }
    }

    void DrawRuns(const platform::Rect& rect, const vmk::vector<platform::TextRun>& runs,
                  platform::TextAlignment alignment, double opacity)
    {
        double width = 0.0;
        double ascent = 0.0;
        double descent = 0.0;
        for (const platform::TextRun& run : runs) {
            width += platform::FontManager::MeasureTextWidth(run.m_fontName, run.m_pointSize, run.m_text);
            double runAscent = 0.0;
            double runDescent = 0.0;
            platform::FontManager::GetLineMetrics(run.m_fontName, run.m_pointSize, runAscent, runDescent);
            ascent = std::max(ascent, runAscent);
            descent = std::max(descent, runDescent);
        }
        double x = alignment == platform::TextAlignment::CENTER ? rect.origin.x + (rect.size.width - width) / 2
                                                                : rect.origin.x;
        const double baseline = rect.origin.y + (rect.size.height - ascent - descent) / 2 + ascent;
        const auto width32 = static_cast<int32_t>(m_image.m_width);
        const auto height32 = static_cast<int32_t>(m_image.m_height);
        std::vector<uint8_t> mask(static_cast<size_t>(m_image.m_width) * m_image.m_height);
        for (const platform::TextRun& run : runs) {
            std::fill(mask.begin(), mask.end(), 0);
            platform::FontManager::DrawText(run.m_fontName, run.m_pointSize, run.m_text, x, baseline, mask.data(),
                                            width32, height32);
            const platform::Color color = run.m_color.value_or(platform::Color::White());
            // Clipped to the label, as the platform's labels are.
            const auto left = std::max<int32_t>(0, static_cast<int32_t>(std::floor(rect.origin.x)));
            const auto right = std::min<int32_t>(width32, static_cast<int32_t>(std::ceil(rect.origin.x + rect.size.width)));
            const auto top = std::max<int32_t>(0, static_cast<int32_t>(std::floor(rect.origin.y)));
            const auto bottom =
                std::min<int32_t>(height32, static_cast<int32_t>(std::ceil(rect.origin.y + rect.size.height)));
            for (int32_t py = top; py < bottom; ++py) {
                for (int32_t px = left; px < right; ++px) {
                    const uint8_t coverage = mask[static_cast<size_t>(py) * m_image.m_width + static_cast<size_t>(px)];
                    if (coverage != 0) {
                        Blend(px, py, color, coverage / 255.0 * opacity);
                    }
                }
            }
            x += platform::FontManager::MeasureTextWidth(run.m_fontName, run.m_pointSize, run.m_text);
        }
    }

    void DrawLabel(const platform::Rect& rect, const platform::Label& label, double opacity)
    {
        if (const auto& attributed = label.GetAttributedText()) {
            // Styled text: the first run's alignment stands for the line.
            const platform::TextAlignment alignment =
                attributed->m_runs.empty() ? label.GetAlignment() : attributed->m_runs[0].m_alignment;
            vmk::vector<platform::TextRun> runs = attributed->m_runs;
            for (platform::TextRun& run : runs) {
                if (!run.m_color) {
                    run.m_color = label.GetTextColor();
                }
            }
            DrawRuns(rect, runs, alignment, opacity);
            return;
        }
        platform::TextRun run;
        run.m_text = label.GetText();
        run.m_fontName = label.GetFontName();
        run.m_pointSize = label.GetFontSize();
        run.m_color = label.GetTextColor();
        DrawRuns(rect, {run}, label.GetAlignment(), opacity);
    }

    void Draw(const platform::View& view, platform::Point origin, double opacity)
    {
        if (view.IsHidden() || view.GetAlpha() <= 0.0) {
            return;
        }
        opacity *= view.GetAlpha();
        const platform::Rect frame{{origin.x + view.GetFrame().origin.x, origin.y + view.GetFrame().origin.y},
                                   view.GetFrame().size};
        if (const auto& color = view.GetBackgroundColor()) {
            platform::Color faded = *color;
            faded.alpha *= opacity;
            Fill(frame, faded);
        }
        if (const auto* pImageView = dynamic_cast<const platform::ImageView*>(&view); pImageView && pImageView->GetImage()) {
            DrawImage(frame, *pImageView->GetImage(), opacity);
        }
        if (const auto* pLabel = dynamic_cast<const platform::Label*>(&view)) {
            DrawLabel(frame, *pLabel, opacity);
        }
        if (const auto* pButton = dynamic_cast<const platform::Button*>(&view)) {
            DrawLabel(frame, pButton->GetTitleLabel(), opacity);
        }
        for (const vmk::shared_ptr<platform::View>& subview : view.GetSubviews()) {
            Draw(*subview, frame.origin, opacity);
        }
    }
};

} // namespace

Image RenderViewTree(const platform::View& root)
{
    Canvas canvas;
    canvas.m_image.m_width = static_cast<uint32_t>(std::max(0.0, std::round(root.GetFrame().size.width)));
    canvas.m_image.m_height = static_cast<uint32_t>(std::max(0.0, std::round(root.GetFrame().size.height)));
    canvas.m_image.m_rgba.assign(static_cast<size_t>(canvas.m_image.m_width) * canvas.m_image.m_height * 4, 0);
    for (size_t i = 3; i < canvas.m_image.m_rgba.size(); i += 4) {
        canvas.m_image.m_rgba[i] = 255;
    }
    canvas.Draw(root, platform::Point{-root.GetFrame().origin.x, -root.GetFrame().origin.y}, 1.0);
    return canvas.m_image;
}

} // namespace zun::golden
