#include "backend/sdl/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/SdlLibraries.h"
#include "platform/Language.h"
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

const std::vector<TextCache::FallbackFace>& TextCache::FallbackFaces() {
    static const std::vector<FallbackFace> faces = {
        {"NotoSans", "Cyrl", false, 1.0f},           // Cyrillic (Russian), and Latin letters Quicksand lacks
        {"NotoSansArabic", "Arab", true, 1.05f},
        {"NotoSansDevanagari", "Deva", false, 0.95f},
        {"NotoSansSC", "Hani", false, 0.92f},        // Chinese, simplified
    };
    return faces;
}

std::filesystem::path TextCache::FallbackFile(const FallbackFace& face, bool bold) {
    // The game's own cut fonts (tools/fonts.cmake) first: beside the content, in the build tree,
    // installed, then the system's whole Noto fonts.
    static const std::vector<std::filesystem::path> dirs = {
#ifdef CHILLY_BUILD_FONTS
        CHILLY_BUILD_FONTS,
#endif
#ifdef CHILLY_INSTALLED_FONTS
        CHILLY_INSTALLED_FONTS,
#endif
        "/usr/share/fonts/truetype/noto",
    };
    const std::string name = std::string(face.family) + (bold ? "-Bold" : "-Regular");
    // A package that carries only the content folder (a browser's) may put them in content/fonts.
    std::vector<std::filesystem::path> tries;
    if (!lang::ContentDir().empty()) tries.push_back(lang::ContentDir() / "fonts");
    tries.insert(tries.end(), dirs.begin(), dirs.end());
    for (const auto& dir : tries)
        for (const char* ext : {".ttf", ".otf"}) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(dir / (name + ext), ec)) return dir / (name + ext);
        }
    return {};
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
    for (auto& [key, font] : faceFonts_)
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

TTF_Font* TextCache::FaceFont(int face, int lineHeightPx, bool bold) {
    TTF_Font* first = Font(lineHeightPx, bold);
    if (face == 0 || !first) return first;
    const auto key = std::make_tuple(face, lineHeightPx, bold);
    if (auto it = faceFonts_.find(key); it != faceFonts_.end()) return it->second;
    std::lock_guard<std::mutex> lock(gFontMutex);
    const FallbackFace& f = FallbackFaces()[static_cast<std::size_t>(face - 1)];
    TTF_Font* font = nullptr;
    const std::filesystem::path file = FallbackFile(f, bold);
    if (!file.empty()) {
        // The same size of letters as the first font's (its points), not the same line height:
        // Noto's lines are taller, for the marks above and below.
        const int points = std::max(1, static_cast<int>(std::lround(lineHeightPx / heightPerPoint_[bold] * f.scale)));
        font = ttf_->OpenFont(file.c_str(), points);
        if (font) {
            ttf_->SetFontHinting(font, TTF_HINTING_NONE);
            ttf_->SetFontScriptName(font, f.script);
            ttf_->SetFontDirection(font, f.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        }
    }
    faceFonts_[key] = font;
    return font;
}

namespace {

uint32_t NextCode(const std::string& s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    uint32_t code = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n; ++k) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        code = code << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(n);
    return code;
}

bool IsArabic(uint32_t c) {
    return (c >= 0x0600 && c <= 0x06FF && !(c >= 0x0660 && c <= 0x0669) && c != 0x060C && c != 0x061B && c != 0x061F) ||
           (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
// Spaces and punctuation: they take the direction of the letters round them.
bool IsNeutral(uint32_t c) {
    if (c < 0x80) return !std::isalnum(static_cast<int>(c));
    return c == 0x00A0 || c == 0x00AB || c == 0x00BB || (c >= 0x2000 && c <= 0x206F) || c == 0x060C || c == 0x061B ||
           c == 0x061F || c == 0x06D4 || c == 0x0964 || c == 0x0965 || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20);
}
bool IsCjk(uint32_t c) { return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF); }
// Chinese punctuation that never starts a line, and that never ends one.
bool NoLineStart(uint32_t c) {
    return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF01 || c == 0xFF1F || c == 0xFF1A || c == 0xFF1B ||
           c == 0x201D || c == 0xFF09 || c == 0x300D;
}
bool NoLineEnd(uint32_t c) { return c == 0x201C || c == 0xFF08 || c == 0x300C; }

} // namespace

bool TextCache::Letters(const std::string& text, int lineHeightPx, bool bold, std::vector<Letter>& out, bool& rightToLeft) {
    out.clear();
    rightToLeft = false;
    TTF_Font* first = Font(lineHeightPx, bold);
    if (!first) return false;
    bool needed = false, strongSeen = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const uint32_t code = NextCode(text, i);
        out.push_back({code, at, i - at, 0, IsArabic(code)});
        if (!strongSeen && !IsNeutral(code)) {
            strongSeen = true;
            rightToLeft = IsArabic(code); // the first strong letter sets the text's direction
        }
    }
    // A neutral letter between two of one direction takes theirs, otherwise the text's.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!IsNeutral(out[i].code)) continue;
        std::size_t j = i;
        while (j < out.size() && IsNeutral(out[j].code)) ++j;
        const bool before = i > 0 ? out[i - 1].rightToLeft : rightToLeft;
        const bool after = j < out.size() ? out[j].rightToLeft : rightToLeft;
        for (std::size_t k = i; k < j; ++k) out[k].rightToLeft = before == after ? before : rightToLeft;
        i = j - 1;
    }
    const int faces = 1 + static_cast<int>(FallbackFaces().size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        Letter& l = out[i];
        if (l.code == '\n') continue;
        auto provides = [&](int face) {
            TTF_Font* f = FaceFont(face, lineHeightPx, bold);
            return f && ttf_->GlyphIsProvided32(f, l.code);
        };
        // Spaces and punctuation stay in the font of the letter before, where it has them.
        if (i > 0 && IsNeutral(l.code) && out[i - 1].face >= 0 && out[i - 1].rightToLeft == l.rightToLeft &&
            out[i - 1].code != '\n' && provides(out[i - 1].face)) {
            l.face = out[i - 1].face;
        } else {
            l.face = -1;
            for (int f = 0; f < faces && l.face < 0; ++f)
                if (provides(f)) l.face = f;
        }
        needed = needed || l.face != 0 || l.rightToLeft;
    }
    return needed;
}

int TextCache::MissingGlyphs(const std::string& text, bool bold) {
    std::vector<Letter> letters;
    bool rtl = false;
    if (!Font(32, bold)) return -1;
    Letters(text, 32, bold, letters, rtl);
    int missing = 0;
    for (const Letter& l : letters) missing += l.face < 0 && l.code != '\n';
    return missing;
}

SDL_Surface* TextCache::LaidOut(const TextRequest& r, const std::vector<Letter>& letters, bool rightToLeft) {
    const int lineHeightPx = std::min(r.lineHeightPx, kMaxLineHeightPx);
    TTF_Font* first = Font(lineHeightPx, r.bold);
    const SDL_Color white{255, 255, 255, 255};
    // A piece of one line in one font and one direction.
    struct Piece {
        std::string text;
        int face;
        bool rightToLeft;
        int width = 0;
    };
    auto piecesOf = [&](std::size_t from, std::size_t to) {
        std::vector<Piece> pieces;
        for (std::size_t i = from; i < to; ++i) {
            const Letter& l = letters[i];
            const int face = l.face < 0 ? 0 : l.face;
            if (pieces.empty() || pieces.back().face != face || pieces.back().rightToLeft != l.rightToLeft)
                pieces.push_back({"", face, l.rightToLeft});
            pieces.back().text.append(r.text, l.at, l.length);
        }
        for (Piece& p : pieces)
            if (TTF_Font* f = FaceFont(p.face, lineHeightPx, r.bold)) ttf_->SizeUtf8(f, p.text.c_str(), &p.width, nullptr);
        return pieces;
    };
    auto widthOf = [](const std::vector<Piece>& pieces) {
        int w = 0;
        for (const Piece& p : pieces) w += p.width;
        return w;
    };
    auto isSpace = [&](std::size_t i) { return letters[i].code == ' '; };
    // Lines: broken at spaces (left out at the break) and between Chinese signs.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    while (start <= letters.size()) {
        while (start < letters.size() && isSpace(start)) ++start;
        std::size_t end = start, fits = start;
        bool any = false;
        for (std::size_t i = start; i <= letters.size(); ++i) {
            const bool hard = i < letters.size() && letters[i].code == '\n';
            const bool breakable = i == letters.size() || hard || isSpace(i) ||
                                   (i > start && (IsCjk(letters[i].code) || IsCjk(letters[i - 1].code)) &&
                                    !NoLineStart(letters[i].code) && !NoLineEnd(letters[i - 1].code) && !isSpace(i - 1));
            if (!breakable) continue;
            std::size_t trimmed = i;
            while (trimmed > start && isSpace(trimmed - 1)) --trimmed;
            const bool fitsHere = r.wrapWidthPx <= 0 || widthOf(piecesOf(start, trimmed)) <= r.wrapWidthPx;
            if (fitsHere || !any) {
                fits = trimmed;
                end = i;
                any = true;
            }
            if (!fitsHere || hard || i == letters.size()) break;
        }
        lines.push_back({start, fits});
        start = end < letters.size() && letters[end].code == '\n' ? end + 1 : end;
        if (end >= letters.size()) break;
    }
    // Each line's pieces from left to right: a right-to-left text's runs from the right, the
    // pieces of a right-to-left run reversed (HarfBuzz sets each piece's own letters).
    std::vector<std::vector<Piece>> shown;
    int width = 1;
    for (auto [from, to] : lines) {
        std::vector<Piece> pieces = piecesOf(from, to);
        std::vector<Piece> ordered;
        std::size_t i = 0;
        std::vector<std::vector<Piece>> runs;
        while (i < pieces.size()) {
            std::vector<Piece> run;
            const bool rtl = pieces[i].rightToLeft;
            while (i < pieces.size() && pieces[i].rightToLeft == rtl) run.push_back(std::move(pieces[i++]));
            if (rtl) std::reverse(run.begin(), run.end());
            runs.push_back(std::move(run));
        }
        if (rightToLeft) std::reverse(runs.begin(), runs.end());
        for (auto& run : runs)
            for (auto& p : run) ordered.push_back(std::move(p));
        width = std::max(width, widthOf(ordered));
        shown.push_back(std::move(ordered));
    }
    // Every piece rendered, on one baseline with the first font's letters; a line is as tall as
    // its first font's line, or more where letters of another font reach beyond it (the dots
    // under an Arabic final yeh).
    const int ascent = ttf_->FontAscent(first);
    struct Drawn {
        SDL_Surface* surface;
        int x, y; // in its line, whose first font's line starts at 0
    };
    std::vector<std::vector<Drawn>> drawn(shown.size());
    std::vector<std::pair<int, int>> extent(shown.size(), {0, lineHeightPx}); // top and bottom of each line
    for (std::size_t line = 0; line < shown.size(); ++line) {
        const int w = widthOf(shown[line]);
        int x = r.align == TextAlign::Left ? 0 : r.align == TextAlign::Right ? width - w : (width - w) / 2;
        for (const Piece& p : shown[line]) {
            TTF_Font* f = FaceFont(p.face, lineHeightPx, r.bold);
            SDL_Surface* piece = f && !p.text.empty() ? ttf_->RenderUtf8Blended(f, p.text.c_str(), white) : nullptr;
            if (piece && piece->format->format != SDL_PIXELFORMAT_ARGB8888) {
                SDL_Surface* argb = SDL_ConvertSurfaceFormat(piece, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(piece);
                piece = argb;
            }
            if (piece) {
                const int y = ascent - ttf_->FontAscent(f);
                // Its inked rows.
                int firstRow = piece->h, lastRow = -1;
                for (int row = 0; row < piece->h; ++row) {
                    const auto* px = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(piece->pixels) + row * piece->pitch);
                    for (int col = 0; col < piece->w; ++col)
                        if (px[col] >> 24) {
                            firstRow = std::min(firstRow, row);
                            lastRow = row;
                            break;
                        }
                }
                if (lastRow >= 0) {
                    extent[line].first = std::min(extent[line].first, y + firstRow);
                    extent[line].second = std::max(extent[line].second, y + lastRow + 1);
                }
                drawn[line].push_back({piece, x, y});
            }
            x += p.width;
        }
    }
    int height = 0;
    for (auto [top, bottom] : extent) height += bottom - top;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    int lineTop = 0;
    for (std::size_t line = 0; line < shown.size(); ++line) {
        for (const Drawn& d : drawn[line]) {
            if (out) {
                SDL_Rect to{d.x, lineTop - extent[line].first + d.y, d.surface->w, d.surface->h};
                SDL_SetSurfaceBlendMode(d.surface, SDL_BLENDMODE_BLEND); // pieces may touch: over, not instead
                SDL_BlitSurface(d.surface, nullptr, out, &to);
            }
            SDL_FreeSurface(d.surface);
        }
        lineTop += extent[line].second - extent[line].first;
    }
    // White throughout, as SDL_ttf renders it (blending over the clear surface darkened the edges).
    if (out)
        for (int row = 0; row < out->h; ++row) {
            auto* px = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + row * out->pitch);
            for (int col = 0; col < out->w; ++col) px[col] |= 0x00FFFFFFu;
        }
    return out;
}

SDL_Surface* TextCache::Render(const TextRequest& r) {
    const int lineHeightPx = std::min(r.lineHeightPx, kMaxLineHeightPx);
    TTF_Font* font = Font(lineHeightPx, r.bold);
    if (!font) return nullptr;
    if (std::any_of(r.text.begin(), r.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        std::vector<Letter> letters;
        bool rightToLeft = false;
        if (Letters(r.text, lineHeightPx, r.bold, letters, rightToLeft)) return LaidOut(r, letters, rightToLeft);
    }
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
    std::string fonts = font->second;
    if (std::any_of(r.text.begin(), r.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Letters beyond ASCII may be set in the fallback fonts, and laid out here.
        auto fallbacks = diskFallbacks_.find(r.bold);
        if (fallbacks == diskFallbacks_.end()) {
            std::string id = "layout 2";
            for (const FallbackFace& f : FallbackFaces()) {
                const auto file = FallbackFile(f, r.bold);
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
