#include "backend/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "backend/sdl/SpriteComposer.h"
#include "platform/Log.h"

namespace cp::sdl {
namespace {

// Text drawn in the last few seconds stays; counters that change every frame do not pile up.
constexpr uint64_t kKeepFrames = 300;
constexpr std::size_t kMaxTextures = 512;
constexpr int kProbePointSize = 100;
constexpr int kMaxLineHeightPx = 1024;

} // namespace

const std::vector<std::filesystem::path>& TextCache::FontCandidates(bool bold) {
    static const std::vector<std::filesystem::path> boldFonts = {
        "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
        "/system/fonts/Roboto-Bold.ttf",
    };
    static const std::vector<std::filesystem::path> regularFonts = {
        "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
        "/system/fonts/Roboto-Regular.ttf",
    };
    return bold ? boldFonts : regularFonts;
}

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) LogWarning(std::string("text cannot be drawn: SDL_ttf did not start: ") + TTF_GetError());
}

TextCache::~TextCache() {
    for (auto& [key, e] : textures_) {
        SDL_DestroyTexture(e.tex.texture);
        SDL_FreeSurface(e.tex.premultiplied);
    }
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::Font(int lineHeightPx, bool bold) {
    if (!ttfReady_) return nullptr;
    if (auto it = fonts_.find({lineHeightPx, bold}); it != fonts_.end()) return it->second;
    if (!fontFile_.count(bold)) {
        // Either weight falls back on the other before giving up.
        std::vector<std::filesystem::path> tries = FontCandidates(bold);
        for (const auto& f : FontCandidates(!bold)) tries.push_back(f);
        for (const auto& f : tries) {
            if (TTF_Font* probe = TTF_OpenFont(f.c_str(), kProbePointSize)) {
                fontFile_[bold] = f;
                heightPerPoint_[bold] = static_cast<float>(TTF_FontHeight(probe)) / kProbePointSize;
                TTF_CloseFont(probe);
                break;
            }
        }
        if (!fontFile_.count(bold)) {
            if (!reportedNoFont_) LogWarning("text cannot be drawn: none of the fonts tried could be opened (install fonts-quicksand)");
            reportedNoFont_ = true;
            fontFile_[bold] = std::filesystem::path();
        }
    }
    const auto& file = fontFile_[bold];
    if (file.empty()) return nullptr;
    const int points = std::max(1, static_cast<int>(std::lround(lineHeightPx / heightPerPoint_[bold])));
    TTF_Font* font = TTF_OpenFont(file.c_str(), points);
    fonts_[{lineHeightPx, bold}] = font;
    return font;
}

TextTexture TextCache::Get(const std::string& text, int lineHeightPx, bool bold, int wrapWidthPx, TextAlign align) {
    if (text.empty() || lineHeightPx <= 0) return {};
    lineHeightPx = std::min(lineHeightPx, kMaxLineHeightPx);
    const Key key{text, lineHeightPx, bold, wrapWidthPx, static_cast<int>(align)};
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    TTF_Font* font = Font(lineHeightPx, bold);
    if (!font) return {};
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    int oneLineWidth = 0;
    TTF_SizeUTF8(font, text.c_str(), &oneLineWidth, nullptr);
    const bool multiline = text.find('\n') != std::string::npos;
    if ((wrapWidthPx > 0 && oneLineWidth > wrapWidthPx) || multiline) {
        TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                      : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                  : TTF_WRAPPED_ALIGN_CENTER);
        surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(std::max(wrapWidthPx, 0)));
    } else {
        surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    }
    if (!surface) return {};
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = argb;
        if (!surface) return {};
    }
    TextTexture t{SDL_CreateTextureFromSurface(renderer_, surface), SpriteComposer::Premultiplied(surface), surface->w, surface->h, nextId_++};
    SDL_FreeSurface(surface);
    if (!t.texture || !t.premultiplied) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        if (t.premultiplied) SDL_FreeSurface(t.premultiplied);
        return {};
    }
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    textures_[key] = {t, frame_};
    return t;
}

void TextCache::EndFrame() {
    ++frame_;
    if (textures_.size() <= kMaxTextures) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.tex.texture);
            SDL_FreeSurface(it->second.tex.premultiplied);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace cp::sdl
