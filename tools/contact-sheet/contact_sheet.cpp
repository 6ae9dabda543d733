// contact-sheet CONTENT_SPRITES_DIR OUT.png [PIXELS_PER_WORLD_UNIT]
//
// Renders every SVG sprite under the sprites folder (recursively, sorted by resource path)
// into one PNG grid, each labelled with its resource path and its size in world units.
// All sprites share one scale so that their sizes can be compared as they will appear in
// the game; a sprite too big for its cell is shrunk and its label says so.
// Needs no window: run with SDL_VIDEODRIVER=offscreen.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Converts SVG sizes to world units: at 48 pixels per world unit, a sprite 150 SVG units wide is
// 1.5 world units and is drawn 72 pixels wide.
constexpr float kSvgUnitsPerWorldUnit = 100.0f;
constexpr float kDefaultPixelsPerWorldUnit = 48.0f;  // the shared scale of the sheet
constexpr int kMaxCellWidth = 520;             // wide backgrounds are shrunk to this
constexpr int kMaxCellHeight = 300;
constexpr int kSheetWidth = 2400;
constexpr int kPadding = 14;
constexpr int kLabelGap = 4;
constexpr const char* kFontPath = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
constexpr int kFontSize = 15;

// One sprite on its way to the sheet. The image stays null until the SVG loads, and cells still
// null are dropped before layout. The cell owns the surface only by convention: copies share the
// pointer, and main frees it at the end.
struct Cell {
    std::string path;       // resource path, e.g. "Mixing/water"
    SDL_Surface* image = nullptr;
    std::string label;
    // Both sizes include a trailing kPadding, so the layout can put cells edge to edge and still
    // leave a gap.
    int width = 0;          // cell size, image plus label
    int height = 0;
};

// A file that can't be opened gives an empty string, which svgSize then reports as size 0.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The width and height attributes of the root element, in SVG units (0 when missing).
void svgSize(const std::string& text, float& width, float& height) {
    width = height = 0;
    std::smatch root;
    // Later matches look only inside this opening tag, so the width of a nested shape is never
    // taken for the sprite's own.
    if (!std::regex_search(text, root, std::regex("<svg\\b[^>]*>"))) return;
    const std::string tag = root.str();
    std::smatch value;
    // The leading \s keeps stroke-width from matching. The closing quote must follow the number
    // directly, so "100px" or "50%" doesn't match and leaves 0.
    if (std::regex_search(tag, value, std::regex("\\swidth=\"([0-9.]+)\""))) width = std::stof(value[1]);
    if (std::regex_search(tag, value, std::regex("\\sheight=\"([0-9.]+)\""))) height = std::stof(value[1]);
}

std::string formatSize(float w, float h) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f x %.2f", w / kSvgUnitsPerWorldUnit, h / kSvgUnitsPerWorldUnit);
    return buffer;
}

// A soft checkerboard shows where a sprite is transparent.
void fillChecker(SDL_Surface* sheet, const SDL_Rect& area) {
    constexpr int kSquare = 12;
    for (int y = area.y; y < area.y + area.h; y += kSquare) {
        for (int x = area.x; x < area.x + area.w; x += kSquare) {
            // Squares are counted from the area's own corner, so each sprite's pattern starts with
            // a light square wherever it sits on the sheet.
            const bool dark = ((x - area.x) / kSquare + (y - area.y) / kSquare) % 2 != 0;
            // The last column and row are cut to the area: 30 pixels across gives squares of 12,
            // 12 and 6.
            SDL_Rect square{x, y, std::min(kSquare, area.x + area.w - x), std::min(kSquare, area.y + area.h - y)};
            SDL_FillRect(sheet, &square, dark ? SDL_MapRGB(sheet->format, 214, 218, 226)
                                              : SDL_MapRGB(sheet->format, 234, 237, 242));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: contact-sheet CONTENT_SPRITES_DIR OUT.png [PIXELS_PER_WORLD_UNIT]\n");
        return 2;
    }
    // A larger scale gives a close-up of one group when judging details.
    const float pixelsPerWorldUnit = argc == 4 ? std::max(1.0f, std::stof(argv[3])) : kDefaultPixelsPerWorldUnit;
    const fs::path root = argv[1];
    const char* outPath = argv[2];

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "TTF_Init failed: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* font = TTF_OpenFont(kFontPath, kFontSize);
    if (!font) {
        std::fprintf(stderr, "cannot open font %s: %s\n", kFontPath, TTF_GetError());
        return 1;
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
    }
    std::vector<Cell> cells;
    for (const auto& file : files) {
        Cell cell;
        // Turns ROOT/Mixing/water.svg into "Mixing/water". Only the last extension goes, so adding
        // ".svg" back below finds the same file.
        cell.path = fs::relative(file, root).replace_extension().generic_string();
        cells.push_back(std::move(cell));
    }
    // Directory iteration has no set order. Sorting makes the sheet repeatable and puts the
    // sprites of a folder next to each other, which the grouping in the layout relies on.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.path < b.path; });

    // A bad sprite is counted and skipped; the rest still reach the sheet, and the exit status
    // reports the failure at the end.
    int failures = 0;
    for (auto& cell : cells) {
        const fs::path file = root / (cell.path + ".svg");
        const std::string text = readFile(file);
        float w = 0, h = 0;
        svgSize(text, w, h);
        if (w <= 0 || h <= 0) {
            std::fprintf(stderr, "WARNING: %s has no width/height on its root element\n", file.c_str());
            ++failures;
            continue;
        }
        float scale = pixelsPerWorldUnit / kSvgUnitsPerWorldUnit;
        bool shrunk = false;
        // The cell limits grow with the scale, so a close-up doesn't shrink sprites that fit
        // before. At 96 pixels per unit, grow is 2 and the limits are 1040 x 600; the width also
        // stops at the sheet's inner width.
        const float grow = pixelsPerWorldUnit / kDefaultPixelsPerWorldUnit;
        const float maxWidth = std::min(kMaxCellWidth * grow, float(kSheetWidth - 2 * kPadding));
        const float maxHeight = kMaxCellHeight * grow;
        if (w * scale > maxWidth || h * scale > maxHeight) {
            // The smaller ratio fits both sides and keeps the proportions. At the default scale a
            // 2000 x 500 sprite would be 960 x 240; the ratios 0.26 and 0.6 give 0.26, so it
            // becomes 520 x 130.
            scale = std::min(maxWidth / w, maxHeight / h);
            shrunk = true;
        }
        // A very thin sprite could round to 0, which SDL_image takes as a request to pick that
        // side itself, hence the minimum of 1.
        const int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
        const int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
        // The stream reads straight from text without copying, so text must outlive the load. The
        // SVG is rasterised at its final size, which keeps edges sharp.
        SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
        cell.image = rw ? IMG_LoadSizedSVG_RW(rw, pw, ph) : nullptr;
        // The sized SVG loader leaves the stream open, so it is closed here whether or not the
        // load worked.
        if (rw) SDL_RWclose(rw);
        if (!cell.image) {
            std::fprintf(stderr, "WARNING: %s failed to load: %s\n", file.c_str(), IMG_GetError());
            ++failures;
            continue;
        }
        cell.label = cell.path + "  " + formatSize(w, h) + (shrunk ? " (shrunk)" : "");
        int tw = 0, th = 0;
        TTF_SizeUTF8(font, cell.label.c_str(), &tw, &th);
        // A small sprite often has a label wider than itself; the wider of the two sets the cell
        // so that neighbouring labels don't overlap.
        cell.width = std::max(cell.image->w, tw) + kPadding;
        cell.height = cell.image->h + kLabelGap + th + kPadding;
    }
    // This has to come before the layout, which keeps pointers into cells; erasing later would
    // shift the elements under them.
    std::erase_if(cells, [](const Cell& c) { return c.image == nullptr; });

    // Shelf layout: fill rows left to right, each row as tall as its tallest cell.
    struct Placed { const Cell* cell; int x, y, rowHeight; };
    std::vector<Placed> placed;
    int x = kPadding, y = kPadding, rowHeight = 0;
    size_t rowStart = 0;
    auto closeRow = [&]() {
        for (size_t i = rowStart; i < placed.size(); ++i) placed[i].rowHeight = rowHeight;
        rowStart = placed.size();
    };
    std::string group;
    for (const auto& cell : cells) {
        // A sprite directly in the root has no slash, so find gives npos and the whole name
        // becomes its group, putting it on a row of its own.
        const std::string cellGroup = cell.path.substr(0, cell.path.find('/'));
        const bool newGroup = !placed.empty() && cellGroup != group;
        // A cell that would cross the right edge starts a new row: after one 1200 wide, x is 1214,
        // and another would reach 2414. The x > kPadding test stops a cell wider than the sheet
        // from leaving an empty row behind.
        if (newGroup || (x + cell.width > kSheetWidth && x > kPadding)) {
            closeRow();
            // y moves by the finished row's height, so this must run before rowHeight is reset. A
            // new group gets 28 extra pixels above it.
            y += rowHeight + (newGroup ? kPadding * 2 : 0);
            x = kPadding;
            rowHeight = 0;
        }
        group = cellGroup;
        placed.push_back({&cell, x, y, 0});
        x += cell.width;
        rowHeight = std::max(rowHeight, cell.height);
    }
    closeRow();
    // rowHeight still holds the last row's height here, as closeRow doesn't reset it. With no
    // sprites the sheet is 14 + 0 + 14 = 28 pixels high.
    const int sheetHeight = y + rowHeight + kPadding;

    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, kSheetWidth, std::max(sheetHeight, 1), 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        std::fprintf(stderr, "cannot create the sheet: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 250, 250, 252));
    const SDL_Color ink{61, 44, 78, 255};
    for (const auto& p : placed) {
        SDL_Rect area{p.x, p.y, p.cell->image->w, p.cell->image->h};
        // The checkerboard goes down first, and blending then lets it show through the transparent
        // parts of the sprite.
        fillChecker(sheet, area);
        SDL_SetSurfaceBlendMode(p.cell->image, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(p.cell->image, nullptr, sheet, &area);
        if (SDL_Surface* label = TTF_RenderUTF8_Blended(font, p.cell->label.c_str(), ink)) {
            SDL_Rect where{p.x, p.y + p.cell->image->h + kLabelGap, label->w, label->h};
            SDL_BlitSurface(label, nullptr, sheet, &where);
            SDL_FreeSurface(label);
        }
    }
    if (IMG_SavePNG(sheet, outPath) != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", outPath, IMG_GetError());
        return 1;
    }
    std::printf("%zu sprites on %s (%d x %d)\n", placed.size(), outPath, kSheetWidth, sheetHeight);
    for (auto& cell : cells) SDL_FreeSurface(cell.image);
    SDL_FreeSurface(sheet);
    // The font must be closed before TTF_Quit shuts down the library it belongs to.
    TTF_CloseFont(font);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    if (failures > 0) std::fprintf(stderr, "WARNING: %d sprite(s) failed to load\n", failures);
    // The PNG is written even when some sprites failed, so a script has to check this status to
    // learn that the sheet is incomplete.
    return failures > 0 ? 1 : 0;
}
