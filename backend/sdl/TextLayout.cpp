/*
 * Lays out a text that one font, or left-to-right setting alone, cannot cover. Letters decodes the
 * UTF-8 text and gives each letter a face and a direction, and its answer tells Render whether to
 * go on to LaidOut. LaidOut then breaks the letters into lines, cuts each line into measured
 * pieces, puts those in visual order and has Composed draw them onto one surface. The widths
 * measured in PiecesOf serve both the wrapping and the placing, so the fonts must be the same at
 * each step: all come from FaceFont at the same capped line height.
 */
#include "backend/sdl/TextSetter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>

#include "backend/sdl/SdlLibraries.h"
#include "backend/sdl/TextCache.h"

namespace cp::sdl {
namespace {

// Decodes the UTF-8 sequence at i, which must be inside s, and moves i past it: bytes C3 A9 give
// 0x03 << 6 | 0x29 = 0xE9 and move i by 2. A cut or broken sequence gives 0xFFFD and moves i by
// one byte, so a caller's loop always advances.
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
    // The digits 0660 to 0669 are left out because numbers run left to right inside Arabic text;
    // the comma, semicolon and question mark are left out because they are neutral.
    return (c >= 0x0600 && c <= 0x06FF && !(c >= 0x0660 && c <= 0x0669) && c != 0x060C && c != 0x061B && c != 0x061F) ||
           (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
// Spaces and punctuation: they take the direction of the letters round them.
bool IsNeutral(uint32_t c) {
    // ASCII digits count as strong letters, so a text that starts with a number is a left-to-right
    // text. A line break is neutral.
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

// Returns false both when the first font cannot be opened and when it can set the whole text from
// left to right. The out letters are valid in the second case too, which MissingGlyphs relies on.
bool TextSetter::Letters(const std::string& text, int lineHeightPx, bool bold, std::vector<Letter>& out, bool& rightToLeft) {
    out.clear();
    rightToLeft = false;
    TTF_Font* first = Font(lineHeightPx, bold);
    if (!first) return false;
    bool needed = false, strongSeen = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const uint32_t code = NextCode(text, i);
        // The direction is provisional for neutral letters until the next loop, and the face until
        // the last one.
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
        // At either end of the text its own direction stands in for the absent neighbour. For a
        // space between an Arabic and a Latin letter the two sides differ, so in a right-to-left
        // text the space goes right to left.
        const bool before = i > 0 ? out[i - 1].rightToLeft : rightToLeft;
        const bool after = j < out.size() ? out[j].rightToLeft : rightToLeft;
        for (std::size_t k = i; k < j; ++k) out[k].rightToLeft = before == after ? before : rightToLeft;
        i = j - 1;
    }
    const int faces = 1 + static_cast<int>(FallbackFaces().size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        Letter& l = out[i];
        // Line breaks keep face 0, so they never cause a layout by themselves.
        if (l.code == '\n') continue;
        auto provides = [&](int face) {
            TTF_Font* f = FaceFont(face, lineHeightPx, bold);
            return f && ttf_->GlyphIsProvided32(f, l.code);
        };
        // Spaces and punctuation stay in the font of the letter before, where it has them.
        if (i > 0 && IsNeutral(l.code) && out[i - 1].face >= 0 && out[i - 1].rightToLeft == l.rightToLeft &&
            out[i - 1].code != '\n' && provides(out[i - 1].face)) {
            // Staying in the same face keeps a phrase in one piece, so it is shaped whole instead
            // of being cut at each space.
            l.face = out[i - 1].face;
        } else {
            l.face = -1;
            for (int f = 0; f < faces && l.face < 0; ++f)
                if (provides(f)) l.face = f;
        }
        // A letter that no font has (face -1) also sends the text through the layout.
        needed = needed || l.face != 0 || l.rightToLeft;
    }
    return needed;
}

// A piece of one line in one font and one direction.
struct TextSetter::Piece {
    std::string text;
    int face;
    bool rightToLeft;
    int width = 0;
};

struct TextSetter::Drawn {
    // Owned by the entry until Composed has copied it and frees it.
    SDL_Surface* surface;
    int x, y; // in its line, whose first font's line starts at 0
};

namespace {
// A template because Piece is a private type of TextSetter, which a free function cannot name.
template <typename Pieces>
int WidthOf(const Pieces& pieces) {
    int w = 0;
    for (const auto& p : pieces) w += p.width;
    return w;
}

// Takes over s: it is either returned or freed after the conversion. Null passes through, and a
// failed conversion gives null.
SDL_Surface* InArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    return argb;
}

// The first and last rows of `s` with any ink; last -1 when there is none.
std::pair<int, int> InkedRows(const SDL_Surface* s) {
    int firstRow = s->h, lastRow = -1;
    for (int row = 0; row < s->h; ++row) {
        // The pitch is in bytes, so the row is found before the cast. The surface must be
        // ARGB8888, with alpha in the top eight bits.
        const auto* px = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + row * s->pitch);
        for (int col = 0; col < s->w; ++col)
            if (px[col] >> 24) {
                firstRow = std::min(firstRow, row);
                lastRow = row;
                break;
            }
    }
    return {firstRow, lastRow};
}
} // namespace

std::vector<TextSetter::Piece> TextSetter::PiecesOf(const TextRequest& r, const std::vector<Letter>& letters, std::size_t from,
                                                    std::size_t to) {
    const int lineHeightPx = std::min(r.lineHeightPx, kMaxLineHeightPx);
    std::vector<Piece> pieces;
    for (std::size_t i = from; i < to; ++i) {
        const Letter& l = letters[i];
        // Letters without a font go to the first one, which draws its own sign for a missing
        // glyph.
        const int face = l.face < 0 ? 0 : l.face;
        if (pieces.empty() || pieces.back().face != face || pieces.back().rightToLeft != l.rightToLeft)
            pieces.push_back({"", face, l.rightToLeft});
        pieces.back().text.append(r.text, l.at, l.length);
    }
    // Each piece is measured whole, since joining and kerning make its width differ from the sum
    // of its letters. It stays 0 when the face cannot be opened.
    for (Piece& p : pieces)
        if (TTF_Font* f = FaceFont(p.face, lineHeightPx, r.bold)) ttf_->SizeUtf8(f, p.text.c_str(), &p.width, nullptr);
    return pieces;
}

std::vector<TextSetter::Line> TextSetter::LinesOf(const TextRequest& r, const std::vector<Letter>& letters) {
    auto isSpace = [&](std::size_t i) { return letters[i].code == ' '; };
    // Lines: broken at spaces (left out at the break) and between Chinese signs.
    std::vector<Line> lines;
    std::size_t start = 0;
    // Reaching letters.size() is allowed so that a text ending in a line break gets an empty last
    // line, and an empty range still gives one line.
    while (start <= letters.size()) {
        while (start < letters.size() && isSpace(start)) ++start;
        // The line shows letters up to fits, without trailing spaces; the next one resumes from
        // end. With room for two letters, "aa bb" gives {0, 2}, resumes at 2, skips the space and
        // gives {3, 5}.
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
            const bool fitsHere = r.wrapWidthPx <= 0 || WidthOf(PiecesOf(r, letters, start, trimmed)) <= r.wrapWidthPx;
            // The first possible break is taken even when it is too wide, so a long word sticks
            // out past the wrap width rather than stopping the loop from advancing.
            if (fitsHere || !any) {
                fits = trimmed;
                end = i;
                any = true;
            }
            if (!fitsHere || hard || i == letters.size()) break;
        }
        lines.push_back({start, fits});
        // A line break is consumed here, so it never ends up in a piece.
        start = end < letters.size() && letters[end].code == '\n' ? end + 1 : end;
        if (end >= letters.size()) break;
    }
    return lines;
}

// A line's pieces from left to right: a right-to-left text's runs from the right, the pieces of a
// right-to-left run reversed (HarfBuzz sets each piece's own letters).
std::vector<TextSetter::Piece> TextSetter::InOrder(std::vector<Piece> pieces, bool rightToLeft) const {
    // Example: Arabic pieces A1 A2 followed by Latin L1 form the runs [A2 A1] and [L1]. A
    // left-to-right text shows A2 A1 L1, a right-to-left one L1 A2 A1.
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
    return ordered;
}

SDL_Surface* TextSetter::LaidOut(const TextRequest& r, const std::vector<Letter>& letters, bool rightToLeft) {
    std::vector<std::vector<Piece>> shown;
    int width = 1;
    for (auto [from, to] : LinesOf(r, letters)) {
        shown.push_back(InOrder(PiecesOf(r, letters, from, to), rightToLeft));
        // Lines are aligned within the widest line, not within the wrap width.
        width = std::max(width, WidthOf(shown.back()));
    }
    return Composed(r, shown, width);
}

// Every piece rendered, on one baseline with the first font's letters; a line is as tall as its
// first font's line, or more where letters of another font reach beyond it (the dots under an
// Arabic final yeh).
SDL_Surface* TextSetter::Composed(const TextRequest& r, const std::vector<std::vector<Piece>>& shown, int width) {
    const int lineHeightPx = std::min(r.lineHeightPx, kMaxLineHeightPx);
    // Font cannot be null here: Letters asked for the same size and weight and only leads to this
    // layout when it opened.
    const int ascent = ttf_->FontAscent(Font(lineHeightPx, r.bold));
    const SDL_Color white{255, 255, 255, 255};
    std::vector<std::vector<Drawn>> drawn(shown.size());
    std::vector<std::pair<int, int>> extent(shown.size(), {0, lineHeightPx}); // top and bottom of each line
    for (std::size_t line = 0; line < shown.size(); ++line) {
        const int w = WidthOf(shown[line]);
        int x = r.align == TextAlign::Left ? 0 : r.align == TextAlign::Right ? width - w : (width - w) / 2;
        for (const Piece& p : shown[line]) {
            TTF_Font* f = FaceFont(p.face, lineHeightPx, r.bold);
            if (SDL_Surface* piece = InArgb(f && !p.text.empty() ? ttf_->RenderUtf8Blended(f, p.text.c_str(), white) : nullptr)) {
                // Puts both baselines on the same row: with ascents of 30 and 36 the piece starts
                // at -6, above the line's top.
                const int y = ascent - ttf_->FontAscent(f);
                if (auto [firstRow, lastRow] = InkedRows(piece); lastRow >= 0) {
                    // Only inked rows stretch the line, so a fallback font's blank margins do not
                    // spread the lines apart. With y = -6 and ink from row 2 the top becomes -4.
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
    // The new surface starts fully transparent. If it cannot be made, the loop below still runs to
    // free the pieces.
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(1, height), 32, SDL_PIXELFORMAT_ARGB8888);
    int lineTop = 0;
    for (std::size_t line = 0; line < shown.size(); ++line) {
        for (const Drawn& d : drawn[line]) {
            if (out) {
                // Moves the line's topmost row to lineTop. With a top of -4 and y = -6 the piece
                // lands at -2, and the two rows clipped away hold no ink.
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
            // Sets only the colour bits and leaves alpha as blended, so clear pixels turn white
            // too but stay invisible.
            auto* px = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + row * out->pitch);
            for (int col = 0; col < out->w; ++col) px[col] |= 0x00FFFFFFu;
        }
    return out;
}

} // namespace cp::sdl
