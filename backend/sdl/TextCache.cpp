#include "backend/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/SdlLibraries.h"
#include "platform/Log.h"

namespace cp::sdl {
namespace {

// Text drawn in the last few seconds stays; counters that change every frame do not pile up.
constexpr uint64_t kKeepFrames = 300;
constexpr std::size_t kMaxTextures = 512;
constexpr int kProbePointSize = 100;
constexpr int kMaxLineHeightPx = 1024;
// Texts kept on disk are at most this large a side (a line of text across a large screen, a
// paragraph down it); larger ones are made at each start. A kept entry that says it is larger
// was not written by us: refused, and the text made again.
constexpr int kMaxKeptTextSide = 4096;
// SDL_ttf is started and stopped, and fonts opened and closed, by one thread at a time: caches on
// several threads (a scene's texts made aside while the drawing thread renders its own) share its
// one FreeType library.
std::mutex gFontMutex;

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

TextCache::TextCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk) : renderer_(renderer), disk_(std::move(disk)) {}

bool TextCache::StartTtf() {
    if (ttfTried_) return ttf_ != nullptr;
    ttfTried_ = true;
    const TextLibrary* ttf = TextLib(); // says once in the log when it cannot be had
    if (!ttf) return false;
    std::lock_guard<std::mutex> lock(gFontMutex); // its start is counted, not under a lock of its own
    if (ttf->Init() != 0) {
        LogWarning(std::string("text cannot be drawn: SDL_ttf did not start: ") + TTF_GetError());
        return false;
    }
    ttf_ = ttf;
    return true;
}

TextCache::~TextCache() {
    for (auto* entries : {&textures_, &prepared_})
        for (auto& [key, e] : *entries) Free(e);
    if (!ttf_) return;
    std::lock_guard<std::mutex> lock(gFontMutex);
    for (auto& [key, font] : fonts_)
        if (font) ttf_->CloseFont(font);
    ttf_->Quit();
}

void TextCache::Free(Entry& e) {
    if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    SDL_FreeSurface(e.tex.premultiplied);
    SDL_FreeSurface(e.straight);
    e = {};
}

TextCache::KeyView TextCache::KeyOf(const TextRequest& r) {
    return {r.text, std::min(r.lineHeightPx, kMaxLineHeightPx), r.bold, r.wrapWidthPx, static_cast<int>(r.align)};
}

TTF_Font* TextCache::Font(int lineHeightPx, bool bold) {
    if (!StartTtf()) return nullptr; // the library is opened by the first text not found on disk
    if (auto it = fonts_.find({lineHeightPx, bold}); it != fonts_.end()) return it->second;
    std::lock_guard<std::mutex> lock(gFontMutex);
    if (!fontFile_.count(bold)) {
        // Either weight falls back on the other before giving up.
        std::vector<std::filesystem::path> tries = FontCandidates(bold);
        for (const auto& f : FontCandidates(!bold)) tries.push_back(f);
        for (const auto& f : tries) {
            if (TTF_Font* probe = ttf_->OpenFont(f.c_str(), kProbePointSize)) {
                fontFile_[bold] = f;
                heightPerPoint_[bold] = static_cast<float>(ttf_->FontHeight(probe)) / kProbePointSize;
                ttf_->CloseFont(probe);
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
    TTF_Font* font = ttf_->OpenFont(file.c_str(), points);
    // Unhinted outlines: the game's text is large and round, and renders three times faster.
    if (font) ttf_->SetFontHinting(font, TTF_HINTING_NONE);
    fonts_[{lineHeightPx, bold}] = font;
    return font;
}

SDL_Surface* TextCache::Render(const TextRequest& r) {
    const int lineHeightPx = std::min(r.lineHeightPx, kMaxLineHeightPx);
    TTF_Font* font = Font(lineHeightPx, r.bold);
    if (!font) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    int oneLineWidth = 0;
    ttf_->SizeUtf8(font, r.text.c_str(), &oneLineWidth, nullptr);
    const bool multiline = r.text.find('\n') != std::string::npos;
    if ((r.wrapWidthPx > 0 && oneLineWidth > r.wrapWidthPx) || multiline) {
        ttf_->SetFontWrappedAlign(font, r.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                          : r.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                        : TTF_WRAPPED_ALIGN_CENTER);
        surface = ttf_->RenderUtf8BlendedWrapped(font, r.text.c_str(), white, static_cast<Uint32>(std::max(r.wrapWidthPx, 0)));
    } else {
        surface = ttf_->RenderUtf8Blended(font, r.text.c_str(), white);
    }
    if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = argb;
    }
    return surface;
}

uint64_t TextCache::DiskKey(const TextRequest& r) {
    auto font = diskFont_.find(r.bold);
    if (font == diskFont_.end()) {
        // The file that Font() opens: the first candidate there is, either weight.
        std::vector<std::filesystem::path> tries = FontCandidates(r.bold);
        for (const auto& f : FontCandidates(!r.bold)) tries.push_back(f);
        std::string id;
        for (const auto& f : tries) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(f, ec);
            if (!ec) {
                id = f.string() + ":" + std::to_string(size);
                break;
            }
        }
        font = diskFont_.emplace(r.bold, id).first;
    }
    const KeyView k = KeyOf(r);
    std::string text = "text 1\n" + font->second + "\n" + std::to_string(std::get<1>(k)) + " " + std::to_string(std::get<2>(k)) + " " +
                       std::to_string(std::get<3>(k)) + " " + std::to_string(std::get<4>(k)) + "\n" + r.text;
    return RasterDiskCache::Hash(text);
}

TextCache::Entry TextCache::Made(const TextRequest& r) {
    ++made_;
    Entry e;
    const uint64_t key = disk_ && disk_->enabled() ? DiskKey(r) : 0;
    if (key) e.straight = disk_->LoadAnySize(key, kMaxKeptTextSide);
    if (key)
        if (std::string w = disk_->TakeWarning(); !w.empty()) LogWarning(w);
    if (!e.straight) {
        e.straight = Render(r);
        if (e.straight && key && e.straight->w <= kMaxKeptTextSide && e.straight->h <= kMaxKeptTextSide) disk_->StoreAnySize(key, e.straight);
    }
    if (!e.straight) return e;
    e.tex.premultiplied = Premultiplied(e.straight);
    e.tex.width = e.straight->w;
    e.tex.height = e.straight->h;
    return e;
}

void TextCache::Prepare(const std::vector<TextRequest>& requests) {
    for (const TextRequest& r : requests) {
        if (r.text.empty() || r.lineHeightPx <= 0) continue;
        const KeyView key = KeyOf(r);
        if (textures_.count(key) || prepared_.count(key)) continue;
        Entry e = Made(r);
        if (!e.straight) continue;
        if (keepPrepared_ && e.tex.premultiplied) {
            e.tex.id = nextId_++;
            e.lastUsed = frame_;
            textures_.emplace(Key(key), e);
        } else {
            prepared_[Key(key)] = e;
        }
    }
}

TextTexture TextCache::Get(const TextRequest& request) {
    if (request.text.empty() || request.lineHeightPx <= 0) return {};
    const KeyView key = KeyOf(request);
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        Entry e;
        if (auto ready = prepared_.find(key); ready != prepared_.end()) {
            e = ready->second;
            prepared_.erase(ready);
        } else {
            e = Made(request);
            if (!e.straight) return {};
        }
        if (!e.tex.premultiplied) {
            Free(e);
            return {};
        }
        e.tex.id = nextId_++;
        it = textures_.emplace(Key(key), e).first;
    }
    Entry& e = it->second;
    e.lastUsed = frame_;
    if (texturesWanted_ && !e.tex.texture && !Texture(e.tex)) return {};
    return e.tex;
}

SDL_Texture* TextCache::Texture(const TextTexture& text) {
    for (auto& [key, e] : textures_) {
        if (e.tex.id != text.id) continue;
        if (!e.tex.texture && e.straight) {
            e.tex.texture = SDL_CreateTextureFromSurface(renderer_, e.straight);
            if (e.tex.texture) {
                SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(e.tex.texture, SDL_ScaleModeLinear);
            }
        }
        return e.tex.texture;
    }
    return nullptr;
}

bool TextCache::Has(const TextRequest& r) const { return r.text.empty() || r.lineHeightPx <= 0 || textures_.count(KeyOf(r)); }

bool TextCache::AnyMissing(const std::vector<TextRequest>& requests) const {
    for (const TextRequest& r : requests)
        if (!r.text.empty() && r.lineHeightPx > 0 && !textures_.count(KeyOf(r))) return true;
    return false;
}

void TextCache::Adopt(TextCache& early, bool kept) {
    for (auto& [key, e] : early.prepared_) {
        if (textures_.count(key) || prepared_.count(key) || (kept && !e.tex.premultiplied)) {
            Free(e);
        } else if (kept) {
            e.tex.id = nextId_++;
            e.lastUsed = frame_;
            textures_.emplace(key, e);
        } else {
            prepared_[key] = e;
        }
    }
    early.prepared_.clear();
}

void TextCache::EndFrame() {
    ++frame_;
    for (auto& [key, e] : prepared_) Free(e); // asked for in the frame they were made for, or not at all
    prepared_.clear();
    if (textures_.size() <= kMaxTextures) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            Free(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace cp::sdl
