#include "app/desktop/ui_draw.h"

#include <algorithm>

#include <imgui.h>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace sk::desktop {

namespace {

ImU32 rgba(vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
ImVec2 im(vec2 v) { return {v.x, v.y}; }

void centredText(ImDrawList& dl, const PixelRect& r, const std::string& text, float size, ImU32 color) {
    if (text.empty()) return;
    ImFont* font = ImGui::GetFont();
    ImVec2 extent = font->CalcTextSizeA(size, r.size.x > 0 ? 1e6f : 0, 0, text.c_str());
    ImVec2 at(r.min.x + (r.size.x - extent.x) / 2, r.min.y + (r.size.y - extent.y) / 2);
    dl.AddText(font, size, at, color, text.c_str());
}

void drawItem(ImDrawList& dl, const UiItem& item, const Button* hovered, float scale) {
    const PixelRect& r = item.rect;
    ImVec2 a = im(r.min), b = im(r.min + r.size);
    if (item.image) {
        vec4 c = item.image->color;
        float fill = item.image->fillAmount();
        if (fill < 1) {
            // the empty part of a bar stays faintly visible, so the bar reads as a bar
            dl.AddRectFilled(a, b, rgba({c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, c.a * 0.6f}));
            dl.AddRectFilled(a, ImVec2(a.x + r.size.x * fill, b.y), rgba(c));
        } else {
            dl.AddRectFilled(a, b, rgba(c));
        }
    } else if (item.button) {
        dl.AddRectFilled(a, b, rgba({0.85f, 0.85f, 0.85f, 0.95f}), 4 * scale);
        dl.AddRect(a, b, rgba({0.3f, 0.3f, 0.3f, 1}), 4 * scale);
    }
    if (item.button) {
        if (!item.button->interactable) dl.AddRectFilled(a, b, rgba({0.2f, 0.2f, 0.2f, 0.45f}));
        else if (item.button == hovered) dl.AddRectFilled(a, b, rgba({1, 1, 1, 0.25f}));
    }
    if (item.text) {
        float size = static_cast<float>(std::max(item.text->fontSize, 6)) * scale;
        centredText(dl, r, item.text->text, size, rgba(item.text->color));
    }
}

void drawCrosshair(ImDrawList& dl, vec2 window, float scale) {
    ImVec2 c(window.x / 2, window.y / 2);
    float gap = 5 * scale, arm = 12 * scale, w = std::max(1.5f, 2 * scale);
    ImU32 col = rgba({1, 1, 1, 0.9f});
    dl.AddLine({c.x - gap - arm, c.y}, {c.x - gap, c.y}, col, w);
    dl.AddLine({c.x + gap, c.y}, {c.x + gap + arm, c.y}, col, w);
    dl.AddLine({c.x, c.y - gap - arm}, {c.x, c.y - gap}, col, w);
    dl.AddLine({c.x, c.y + gap}, {c.x, c.y + gap + arm}, col, w);
}

void drawBanners(ImDrawList& dl, const ads::VisibleAds& ads, vec2 window, float scale) {
    for (const ads::VisibleBanner& b : ads.banners) {
        PixelRect r = bannerRect(b.position, b.size, window);
        ImVec2 a = im(r.min), z = im(r.min + r.size);
        dl.AddRectFilled(a, z, rgba({0.96f, 0.93f, 0.70f, 0.95f}));
        dl.AddRect(a, z, rgba({0.45f, 0.40f, 0.20f, 1}), 0, 0, 2);
        std::string label = "AD  " + (b.label.empty() ? b.placement : b.label);
        centredText(dl, r, label, 13 * scale, rgba({0.25f, 0.22f, 0.10f, 1}));
    }
}

void drawOverlay(ImDrawList& dl, const AdOverlay& o, vec2 window, vec2 mouse, float scale) {
    dl.AddRectFilled({0, 0}, im(window), rgba({0, 0, 0, 0.75f}));
    ImVec2 a = im(o.panel.min), z = im(o.panel.min + o.panel.size);
    dl.AddRectFilled(a, z, rgba({0.20f, 0.22f, 0.30f, 1}), 8 * scale);
    dl.AddRect(a, z, rgba({0.9f, 0.8f, 0.3f, 1}), 8 * scale, 0, 3);
    PixelRect title{o.panel.min, {o.panel.size.x, o.panel.size.y * 0.6f}};
    centredText(dl, title, o.title, 30 * scale, rgba({1, 1, 1, 1}));
    for (const AdOverlayButton& b : o.buttons) {
        bool over = contains(b.rect, mouse);
        ImVec2 ba = im(b.rect.min), bz = im(b.rect.min + b.rect.size);
        dl.AddRectFilled(ba, bz, rgba(over ? vec4(0.95f, 0.85f, 0.35f, 1) : vec4(0.85f, 0.72f, 0.25f, 1)), 6 * scale);
        centredText(dl, b.rect, b.label, 20 * scale, rgba({0.1f, 0.1f, 0.1f, 1}));
    }
}

}  // namespace

void drawUi(const UiFrame& f) {
    const float scale = uiScale(f.window);
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    for (const UiItem& item : f.items) drawItem(dl, item, f.hovered, scale);
    if (f.crosshair) drawCrosshair(dl, f.window, scale);
    drawBanners(dl, f.ads, f.window, scale);
    if (f.overlay) drawOverlay(dl, *f.overlay, f.window, f.mouse, scale);
}

}  // namespace sk::desktop
