#include "backend/sdl/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"

namespace cp::sdl {

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer), textures_(renderer), texts_(renderer) {}

void Renderer::Draw(Runtime& rt) { Draw(BuildDrawList(rt)); }

void Renderer::Draw(const DrawList& list) {
    stats_ = {};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    // The view: whole pixels, so that the bars and the background never overlap.
    const Viewport& vp = list.viewport;
    const int x0 = static_cast<int>(std::lround(vp.x));
    const int x1 = static_cast<int>(std::lround(vp.x + vp.width));
    const int top = h - static_cast<int>(std::lround(vp.y + vp.height));
    const int bottom = h - static_cast<int>(std::lround(vp.y));
    const SDL_Rect view{x0, top, x1 - x0, bottom - top};
    const SDL_Color bg = ToSdlColor(list.clearColor);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer_, &view);
    SDL_RenderSetClipRect(renderer_, &view);

    const ViewMapping worldView = ViewMapping::For(list, h, false);
    for (const DrawItem& item : list.world) item.kind == DrawItem::Kind::Text ? DrawText(item, worldView) : DrawSprite(item, worldView);
    const ViewMapping uiView = ViewMapping::For(list, h, true);
    for (const DrawItem& item : list.ui) item.kind == DrawItem::Kind::Text ? DrawText(item, uiView) : DrawSprite(item, uiView);

    SDL_RenderSetClipRect(renderer_, nullptr);
    textures_.EndFrame();
    texts_.EndFrame();
}

void Renderer::DrawSprite(const DrawItem& item, const ViewMapping& view) {
    const SpriteInfo* info = item.info;
    if (!info || item.color.a <= 0 || info->widthUnits <= 0 || info->heightUnits <= 0) {
        ++stats_.skipped;
        return;
    }
    // Pixels per SVG unit the texture needs to look crisp here.
    const Vec2 scale = ItemPixelScale(item, view);
    float needed;
    if (item.sliced) {
        needed = std::max(scale.x, scale.y) / kSpriteUnitsPerWorldUnit; // the corners keep their size
    } else {
        needed = std::max(scale.x * std::fabs(item.size.x) / info->widthUnits, scale.y * std::fabs(item.size.y) / info->heightUnits);
    }
    if (!(needed > 0)) {
        ++stats_.skipped;
        return;
    }
    SDL_Texture* texture = textures_.Get(*info, needed);
    if (!texture) {
        ++stats_.skipped;
        return;
    }
    const float borders[4] = {info->borderLeft / kSpriteUnitsPerWorldUnit, info->borderTop / kSpriteUnitsPerWorldUnit,
                              info->borderRight / kSpriteUnitsPerWorldUnit, info->borderBottom / kSpriteUnitsPerWorldUnit};
    batch_.clear();
    AppendPatches(item, SpritePatches(item, {info->worldWidth(), info->worldHeight()}, borders), view, batch_);
    Submit(texture);
    ++stats_.sprites;
}

void Renderer::DrawText(const DrawItem& item, const ViewMapping& view) {
    if (item.text.empty() || item.color.a <= 0) return;
    const Vec2 scale = ItemPixelScale(item, view);
    if (!(scale.x > 0) || !(scale.y > 0)) return;
    const int lineHeight = static_cast<int>(std::lround(item.fontSize * scale.y));
    const int wrapWidth = static_cast<int>(std::floor(std::fabs(item.size.x) * scale.x));
    TextTexture t = texts_.Get(item.text, lineHeight, item.bold, wrapWidth, item.align);
    if (!t.texture) {
        ++stats_.skipped;
        return;
    }
    // The text keeps its rendered size; it is placed in the item's rectangle by its alignment
    // and centred vertically.
    const float w = t.width / scale.x, h = t.height / scale.y;
    const float halfW = std::fabs(item.size.x) / 2;
    const float left = item.align == TextAlign::Left ? -halfW : item.align == TextAlign::Right ? halfW - w : -w / 2;
    DrawItem placed = item;
    placed.flipX = placed.flipY = false;
    const Patch patch{left, -h / 2, left + w, h / 2, 0, 1, 1, 0};
    batch_.clear();
    AppendPatches(placed, {patch}, view, batch_);
    Submit(t.texture);
    ++stats_.texts;
}

void Renderer::Submit(SDL_Texture* texture) {
    if (batch_.indices.empty()) return;
    SDL_RenderGeometry(renderer_, texture, batch_.vertices.data(), static_cast<int>(batch_.vertices.size()),
                       batch_.indices.data(), static_cast<int>(batch_.indices.size()));
    stats_.triangles += static_cast<int>(batch_.indices.size() / 3);
}

} // namespace cp::sdl
