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

void drawCrosshair(ImDrawList& dl, vec2 centre, float arm, float gap, float width, ImU32 col) {
    ImVec2 c(centre.x, centre.y);
    dl.AddLine({c.x - gap - arm, c.y}, {c.x - gap, c.y}, col, width);
    dl.AddLine({c.x + gap, c.y}, {c.x + gap + arm, c.y}, col, width);
    dl.AddLine({c.x, c.y - gap - arm}, {c.x, c.y - gap}, col, width);
    dl.AddLine({c.x, c.y + gap}, {c.x, c.y + gap + arm}, col, width);
}

// A side view of a rifle filling the rect: stock, body, barrel, magazine and grip.
void drawWeaponIcon(ImDrawList& dl, const PixelRect& r, ImU32 col) {
    auto at = [&](float x, float y) { return ImVec2(r.min.x + r.size.x * x, r.min.y + r.size.y * y); };
    dl.AddRectFilled(at(0.05f, 0.35f), at(0.25f, 0.60f), col, 2);
    dl.AddRectFilled(at(0.22f, 0.30f), at(0.70f, 0.55f), col, 2);
    dl.AddRectFilled(at(0.70f, 0.38f), at(0.97f, 0.46f), col);
    dl.AddRectFilled(at(0.45f, 0.55f), at(0.55f, 0.85f), col);
    dl.AddRectFilled(at(0.30f, 0.55f), at(0.38f, 0.78f), col);
}

// A padlock filling the rect: the shackle's arch over the body.
void drawLock(ImDrawList& dl, const PixelRect& r, ImU32 col, float scale) {
    const float w = r.size.x, h = r.size.y;
    const ImVec2 centre(r.min.x + w / 2, r.min.y + h * 0.45f);
    dl.PathArcTo(centre, w * 0.3f, 3.14159265f, 2 * 3.14159265f, 12);
    dl.PathStroke(col, 0, std::max(2.0f, 3 * scale));
    dl.AddLine({centre.x - w * 0.3f, centre.y}, {centre.x - w * 0.3f, r.min.y + h * 0.5f}, col, std::max(2.0f, 3 * scale));
    dl.AddLine({centre.x + w * 0.3f, centre.y}, {centre.x + w * 0.3f, r.min.y + h * 0.5f}, col, std::max(2.0f, 3 * scale));
    dl.AddRectFilled({r.min.x + w * 0.1f, r.min.y + h * 0.5f}, {r.min.x + w * 0.9f, r.min.y + h}, col, 3 * scale);
}

// Pictures are drawn from their names: the few the game uses get a shape of their own,
// anything else is a plain rectangle in its colour.
void drawImage(ImDrawList& dl, const Image& image, const PixelRect& r, float scale) {
    ImVec2 a = im(r.min), b = im(r.min + r.size);
    vec4 c = image.color;
    const std::string& sprite = image.sprite;
    if (sprite == "crosshair") {
        float arm = std::min(r.size.x, r.size.y) * 0.3f;
        drawCrosshair(dl, r.min + r.size * 0.5f, arm, arm * 0.5f, std::max(1.5f, 2 * scale), rgba(c));
        return;
    }
    if (sprite.starts_with("coins")) {
        float radius = std::min(r.size.x, r.size.y) * 0.45f;
        ImVec2 centre(r.min.x + r.size.x / 2, r.min.y + r.size.y / 2);
        dl.AddCircleFilled(centre, radius, rgba(c));
        dl.AddCircle(centre, radius * 0.7f, rgba({c.r * 0.6f, c.g * 0.6f, c.b * 0.6f, c.a}), 0, 2 * scale);
        return;
    }
    if (sprite.starts_with("weapon_")) {
        drawWeaponIcon(dl, r, rgba(c));
        return;
    }
    if (sprite == "lock") {
        drawLock(dl, r, rgba(c), scale);
        return;
    }
    if (sprite == "frame") {
        dl.AddRect(a, b, rgba(c), 6 * scale, 0, std::max(2.0f, 3 * scale));
        return;
    }
    float rounding = sprite == "button" || sprite == "panel" ? 6 * scale : 0;
    float fill = image.fillAmount();
    if (fill < 1) {
        // the empty part of a bar stays faintly visible, so the bar reads as a bar
        dl.AddRectFilled(a, b, rgba({c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, c.a * 0.6f}), rounding);
        if (fill > 0) dl.AddRectFilled(a, ImVec2(a.x + r.size.x * fill, b.y), rgba(c), rounding);
    } else {
        dl.AddRectFilled(a, b, rgba(c), rounding);
    }
    if (sprite == "button") dl.AddRect(a, b, rgba({0, 0, 0, 0.35f * c.a}), rounding, 0, std::max(1.0f, 2 * scale));
}

void drawItem(ImDrawList& dl, const UiItem& item, const Button* hovered, float scale) {
    const PixelRect& r = item.rect;
    ImVec2 a = im(r.min), b = im(r.min + r.size);
    if (item.image) {
        drawImage(dl, *item.image, r, scale);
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
        vec4 colour = item.text->color;
        if (item.button && !item.button->interactable) colour.a *= 0.45f;  // a locked button reads as locked
        centredText(dl, r, item.text->text, size, rgba(colour));
    }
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
    if (f.crosshair) drawCrosshair(dl, f.window * 0.5f, 12 * scale, 5 * scale, std::max(1.5f, 2 * scale), rgba({1, 1, 1, 0.9f}));
    drawBanners(dl, f.ads, f.window, scale);
    if (f.overlay) drawOverlay(dl, *f.overlay, f.window, f.mouse, scale);
}

}  // namespace sk::desktop
