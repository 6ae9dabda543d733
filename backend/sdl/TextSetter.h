#pragma once
// Sets a text in white pixels with SDL2_ttf (opened by the first text set, SdlLibraries.h): the
// fonts at each line height, and the layout of a text whose letters need more than one font.
//
// Every letter is set in Quicksand when it has it; the letters of other scripts in the Noto font
// of their script (Cyrillic, Arabic, Devanagari, Chinese: FallbackFaces), letter by letter. A
// text that needs them is laid out here (TextLayout.cpp): runs of one font and one direction,
// each shaped by HarfBuzz through SDL_ttf (Arabic joined and set right to left), lines broken at
// spaces and between Chinese signs, and the runs of a right-to-left text placed from the right.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace cp::sdl {

struct TextLibrary;
struct TextRequest;

class TextSetter {
public:
    // Taller lines are set at this height.
    static constexpr int kMaxLineHeightPx = 1024;

    TextSetter() = default;
    ~TextSetter();
    TextSetter(const TextSetter&) = delete;
    TextSetter& operator=(const TextSetter&) = delete;

    // The text in white, ARGB8888 with straight alpha; nullptr when it cannot be drawn.
    SDL_Surface* Render(const TextRequest& r);
    // The letters of `text` that no font has (drawn as boxes or left out); -1 when no font opens.
    int MissingGlyphs(const std::string& text, bool bold);

    // The fonts tried, in order, for bold and regular text.
    static const std::vector<std::filesystem::path>& FontCandidates(bool bold);
    // The fonts for the scripts the first font lacks, tried in order after it, letter by letter.
    struct FallbackFace {
        const char* family; // file "FAMILY-Bold.ttf" or .otf, in the game's font folders or the system's
        const char* script; // ISO 15924, for HarfBuzz
        bool rightToLeft;
        float scale;        // its letters' size beside Quicksand's at the same line height
    };
    static const std::vector<FallbackFace>& FallbackFaces();
    // The file of a fallback face of that weight; empty when there is none.
    static std::filesystem::path FallbackFile(const FallbackFace& face, bool bold);
    // Font files came in (a page's font of a script, fetched after its start): every setter opens
    // its fallback faces again before its next text. Counts the times it was called.
    static void FontFilesChanged();
    static unsigned FontFilesSeen();

private:
    bool StartTtf(); // false when text cannot be rendered (said once)
    TTF_Font* Font(int lineHeightPx, bool bold);
    // Face 0 is Font's; face k the fallback k - 1 (nullptr when it cannot be opened).
    TTF_Font* FaceFont(int face, int lineHeightPx, bool bold);

    // Which face each letter is set in, and whether the text needs more than the first font or
    // runs right to left (then it is laid out by LaidOut rather than by SDL_ttf alone).
    struct Letter {
        uint32_t code;
        std::size_t at, length; // its bytes in the text
        int face;               // -1: no font has it
        bool rightToLeft;       // its resolved direction
    };
    bool Letters(const std::string& text, int lineHeightPx, bool bold, std::vector<Letter>& out, bool& rightToLeft);
    SDL_Surface* LaidOut(const TextRequest& r, const std::vector<Letter>& letters, bool rightToLeft);

    // The layout's steps (TextLayout.cpp).
    struct Piece; // a piece of one line in one font and one direction
    struct Drawn; // a rendered piece and where it goes in its line
    using Line = std::pair<std::size_t, std::size_t>; // its letters, from and to
    std::vector<Piece> PiecesOf(const TextRequest& r, const std::vector<Letter>& letters, std::size_t from, std::size_t to);
    std::vector<Line> LinesOf(const TextRequest& r, const std::vector<Letter>& letters);
    std::vector<Piece> InOrder(std::vector<Piece> pieces, bool rightToLeft) const;
    SDL_Surface* Composed(const TextRequest& r, const std::vector<std::vector<Piece>>& shown, int width);

    const TextLibrary* ttf_ = nullptr; // once started
    bool ttfTried_ = false;
    bool reportedNoFont_ = false;
    unsigned fontFiles_ = 0; // FontFilesSeen() when faceFonts_ were opened
    void ForgetFacesIfChanged();
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<std::tuple<int, int, bool>, TTF_Font*> faceFonts_; // face, line height, bold
    std::map<bool, std::filesystem::path> fontFile_;
    std::map<bool, float> heightPerPoint_; // line height in pixels per point of size
};

} // namespace cp::sdl
