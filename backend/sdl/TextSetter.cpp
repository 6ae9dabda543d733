#include "backend/sdl/TextSetter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "backend/sdl/SdlLibraries.h"
#include "backend/sdl/TextCache.h"
#include "platform/Language.h"
#include "platform/Log.h"

namespace cp::sdl {
namespace {

constexpr int kProbePointSize = 100;
// SDL_ttf is started and stopped, and fonts opened and closed, by one thread at a time: caches on
// several threads (a scene's texts made aside while the drawing thread renders its own) share its
// one FreeType library.
std::mutex gFontMutex;
std::atomic<unsigned> gFontFiles{0};

} // namespace

const std::vector<std::filesystem::path>& TextSetter::FontCandidates(bool bold) {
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

const std::vector<TextSetter::FallbackFace>& TextSetter::FallbackFaces() {
    static const std::vector<FallbackFace> faces = {
        {"NotoSans", "Cyrl", false, 1.0f},           // Cyrillic (Russian), and Latin letters Quicksand lacks
        {"NotoSansArabic", "Arab", true, 1.05f},
        {"NotoSansDevanagari", "Deva", false, 0.95f},
        {"NotoSansSC", "Hani", false, 0.92f},        // Chinese, simplified
    };
    return faces;
}

std::filesystem::path TextSetter::FallbackFile(const FallbackFace& face, bool bold) {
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
    // Last, a page's fonts cut to the letters of the languages' names (its whole font of a
    // script comes with the language that needs it, into content/fonts).
    if (!lang::ContentDir().empty()) tries.push_back(lang::ContentDir() / "fonts" / "names");
    for (const auto& dir : tries)
        for (const char* ext : {".ttf", ".otf"}) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(dir / (name + ext), ec)) return dir / (name + ext);
        }
    return {};
}

void TextSetter::FontFilesChanged() { ++gFontFiles; }
unsigned TextSetter::FontFilesSeen() { return gFontFiles.load(); }

void TextSetter::ForgetFacesIfChanged() {
    const unsigned now = gFontFiles.load();
    if (now == fontFiles_) return;
    fontFiles_ = now;
    if (!ttf_) return;
    std::lock_guard<std::mutex> lock(gFontMutex);
    for (auto& [key, font] : faceFonts_)
        if (font) ttf_->CloseFont(font);
    faceFonts_.clear();
}

bool TextSetter::StartTtf() {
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

TextSetter::~TextSetter() {
    if (!ttf_) return;
    std::lock_guard<std::mutex> lock(gFontMutex);
    for (auto& [key, font] : fonts_)
        if (font) ttf_->CloseFont(font);
    for (auto& [key, font] : faceFonts_)
        if (font) ttf_->CloseFont(font);
    ttf_->Quit();
}

TTF_Font* TextSetter::Font(int lineHeightPx, bool bold) {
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

TTF_Font* TextSetter::FaceFont(int face, int lineHeightPx, bool bold) {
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

int TextSetter::MissingGlyphs(const std::string& text, bool bold) {
    ForgetFacesIfChanged();
    std::vector<Letter> letters;
    bool rtl = false;
    if (!Font(32, bold)) return -1;
    Letters(text, 32, bold, letters, rtl);
    int missing = 0;
    for (const Letter& l : letters) missing += l.face < 0 && l.code != '\n';
    return missing;
}

SDL_Surface* TextSetter::Render(const TextRequest& r) {
    ForgetFacesIfChanged();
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

} // namespace cp::sdl
