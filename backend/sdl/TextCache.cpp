#include "backend/sdl/TextCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/RasterDiskCache.h"
#include "platform/Log.h"

namespace cp::sdl {
namespace {

// Text drawn in the last few seconds stays; counters that change every frame do not pile up.
constexpr uint64_t kKeepFrames = 300;
constexpr std::size_t kMaxTextures = 512;
// Texts kept on disk are at most this large a side (a line of text across a large screen, a
// paragraph down it); larger ones are made at each start. A kept entry that says it is larger
// was not written by us: refused, and the text made again.
constexpr int kMaxKeptTextSide = 4096;

} // namespace

TextCache::TextCache(SDL_Renderer* renderer, std::shared_ptr<RasterDiskCache> disk) : renderer_(renderer), disk_(std::move(disk)) {}

TextCache::~TextCache() {
    for (auto* entries : {&textures_, &prepared_})
        for (auto& [key, e] : *entries) Free(e);
}

// Entries are copied as plain pointers, so just one copy may be freed. Resetting it makes a second
// call harmless.
void TextCache::Free(Entry& e) {
    if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    SDL_FreeSurface(e.tex.premultiplied);
    SDL_FreeSurface(e.straight);
    e = {};
}

TextCache::KeyView TextCache::KeyOf(const TextRequest& r) {
    return {r.text, std::min(r.lineHeightPx, TextSetter::kMaxLineHeightPx), r.bold, r.wrapWidthPx, static_cast<int>(r.align)};
}

int TextCache::MissingGlyphs(const std::string& text, bool bold) { return setter_.MissingGlyphs(text, bold); }

uint64_t TextCache::DiskKey(const TextRequest& r) {
    auto font = diskFont_.find(r.bold);
    if (font == diskFont_.end()) {
        // The file that Font() opens: the first candidate there is, either weight.
        std::vector<std::filesystem::path> tries = TextSetter::FontCandidates(r.bold);
        for (const auto& f : TextSetter::FontCandidates(!r.bold)) tries.push_back(f);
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
    std::string fonts = font->second;
    if (std::any_of(r.text.begin(), r.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Letters beyond ASCII may be set in the fallback fonts, and laid out here.
        if (diskFallbacksSeen_ != TextSetter::FontFilesSeen()) { // a page's fonts came in
            diskFallbacksSeen_ = TextSetter::FontFilesSeen();
            diskFallbacks_.clear();
        }
        auto fallbacks = diskFallbacks_.find(r.bold);
        if (fallbacks == diskFallbacks_.end()) {
            std::string id = "layout 2";
            for (const TextSetter::FallbackFace& f : TextSetter::FallbackFaces()) {
                const auto file = TextSetter::FallbackFile(f, r.bold);
                std::error_code ec;
                id += " " + file.string() + ":" + std::to_string(file.empty() ? 0 : std::filesystem::file_size(file, ec));
            }
            fallbacks = diskFallbacks_.emplace(r.bold, id).first;
        }
        fonts += " " + fallbacks->second;
    }
    std::string text = "text 1\n" + fonts + "\n" + std::to_string(std::get<1>(k)) + " " + std::to_string(std::get<2>(k)) + " " +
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
        e.straight = setter_.Render(r);
        if (e.straight && key && e.straight->w <= kMaxKeptTextSide && e.straight->h <= kMaxKeptTextSide) disk_->StoreAnySize(key, e.straight);
    }
    if (!e.straight) return e;
    e.tex.width = e.straight->w;
    e.tex.height = e.straight->h;
    if (!texturesWanted_) {
        // Composed only: held once, premultiplied in place (Texture makes the straight pixels
        // again in the rare case they are asked for).
        PremultiplyInPlace(e.straight);
        e.tex.premultiplied = std::exchange(e.straight, nullptr);
        return e;
    }
    e.tex.premultiplied = Premultiplied(e.straight);
    return e;
}

void TextCache::Prepare(const std::vector<TextRequest>& requests) {
    for (const TextRequest& r : requests) {
        if (r.text.empty() || r.lineHeightPx <= 0) continue;
        const KeyView key = KeyOf(r);
        if (textures_.count(key) || prepared_.count(key)) continue;
        Entry e = Made(r);
        if (!e.straight && !e.tex.premultiplied) continue;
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
            if (!e.straight && !e.tex.premultiplied) return {};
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
        if (!e.tex.texture && !e.straight) {
            // Held premultiplied only: the straight pixels made again (from the disk or the fonts).
            const auto& [words, lineHeight, bold, wrap, align] = key;
            const bool wanted = std::exchange(texturesWanted_, true);
            Entry again = Made(TextRequest{words, lineHeight, bold, wrap, static_cast<TextAlign>(align)});
            texturesWanted_ = wanted;
            e.straight = std::exchange(again.straight, nullptr);
            Free(again);
        }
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

// A request with nothing to draw counts as present. Prepared entries do not count until Get has
// moved them.
bool TextCache::Has(const TextRequest& r) const { return r.text.empty() || r.lineHeightPx <= 0 || textures_.count(KeyOf(r)); }

bool TextCache::AnyMissing(const std::vector<TextRequest>& requests) const {
    for (const TextRequest& r : requests)
        if (!r.text.empty() && r.lineHeightPx > 0 && !textures_.count(KeyOf(r))) return true;
    return false;
}

// Takes over what `early` has prepared, not its entries in use. Neither cache is locked, so no
// other thread may be using `early` meanwhile.
void TextCache::Adopt(TextCache& early, bool kept) {
    for (auto& [key, e] : early.prepared_) {
        if (textures_.count(key) || prepared_.count(key) || (kept && !e.tex.premultiplied)) {
            Free(e);
        } else if (kept) {
            // Ids are counted per cache, so an adopted entry needs a new one from here.
            e.tex.id = nextId_++;
            e.lastUsed = frame_;
            textures_.emplace(key, e);
        } else {
            prepared_[key] = e;
        }
    }
    // Each entry has been freed or now belongs to this cache, so the map is emptied without
    // freeing anything.
    early.prepared_.clear();
}

void TextCache::EndFrame() {
    ++frame_;
    for (auto& [key, e] : prepared_) Free(e); // asked for in the frame they were made for, or not at all
    prepared_.clear();
    // Up to the threshold nothing is dropped, however long unused.
    if (textures_.size() <= kMaxTextures) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // Above it, in frame 1000 a text last used in frame 699 goes and one from frame 700 stays.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            Free(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace cp::sdl
