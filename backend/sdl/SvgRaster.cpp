#include "backend/sdl/SvgRaster.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "backend/sdl/SdlLibraries.h"
#include "backend/sdl/WorkerPool.h"

namespace cp::sdl {
namespace {

// The number an attribute holds (plain, or in px); false when it is anything else.
bool SvgNumber(const std::string& text, double& v) {
    std::string t = text;
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "px") == 0) t.resize(t.size() - 2);
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end && end != t.c_str() && *end == '\0' && std::isfinite(v);
}

// The rows [top, bottom] (in the root's units) that a simple shape may touch: a circle, an
// ellipse or a rectangle with plain coordinates, nothing that moves or styles it from elsewhere
// (a transform, a style, a class, an id another element may use), its stroke included. False
// when it is not such a shape.
bool ShapeRows(std::string_view name, const std::vector<std::pair<std::string, std::string>>& attributes, double& top, double& bottom) {
    double y = 0, extent = 0, stroke = 0;
    bool haveY = false, haveExtent = false, stroked = false;
    for (const auto& [key, value] : attributes) {
        if (key == "transform" || key == "style" || key == "class" || key == "id" || key == "filter" || key == "clip-path" || key == "mask")
            return false;
        if (key == "stroke") stroked = value != "none";
        else if (key == "stroke-width" && !SvgNumber(value, stroke)) return false;
        else if ((name == "rect" && key == "y") || (name != "rect" && key == "cy")) {
            if (!(haveY = SvgNumber(value, y))) return false;
        } else if ((name == "rect" && key == "height") || (name == "circle" && key == "r") || (name == "ellipse" && key == "ry")) {
            if (!(haveExtent = SvgNumber(value, extent))) return false;
        }
    }
    if (!haveExtent || !(extent >= 0)) return false;
    if (name == "rect") {
        top = haveY ? y : 0;
        bottom = top + extent;
    } else {
        if (!haveY) y = 0;
        top = y - extent;
        bottom = y + extent;
    }
    const double margin = stroked ? (stroke > 0 ? stroke : 1.0) : 0.0; // the whole width: joins may reach past half of it
    top -= margin;
    bottom += margin;
    return true;
}

// The box that is stretched over the pixels: the viewBox, or the picture's own size (plain
// numbers or px only); false when neither is there to read.
bool StretchedBox(const std::string& viewBox, const std::string& width, const std::string& height, double (&box)[4]) {
    if (!viewBox.empty()) {
        const char* at = viewBox.c_str();
        for (double& v : box) {
            while (*at == ' ' || *at == ',' || *at == '\t' || *at == '\n' || *at == '\r') ++at;
            char* end = nullptr;
            v = std::strtod(at, &end);
            if (end == at || !std::isfinite(v)) return false;
            at = end;
        }
    } else {
        if (!SvgNumber(width, box[2])) box[2] = 0;
        if (!SvgNumber(height, box[3])) box[3] = 0;
    }
    return box[2] > 0 && box[3] > 0;
}

} // namespace

std::string WithoutShapesOutside(const std::string& body, double fromY, double toY) {
    std::string out;
    out.reserve(body.size());
    int depth = 0;
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t open = body.find('<', at);
        if (open == std::string::npos) break;
        if (body.compare(open, 4, "<!--") == 0 || body.compare(open, 9, "<![CDATA[") == 0) {
            const bool comment = body[open + 1] == '!' && body[open + 2] == '-';
            const std::size_t close = body.find(comment ? "-->" : "]]>", open);
            if (close == std::string::npos) return body;
            out.append(body, at, close + 3 - at);
            at = close + 3;
            continue;
        }
        // The tag's end, past quoted values.
        std::size_t end = open + 1;
        char quote = 0;
        for (; end < body.size(); ++end) {
            if (quote) {
                if (body[end] == quote) quote = 0;
            } else if (body[end] == '"' || body[end] == '\'') {
                quote = body[end];
            } else if (body[end] == '>') {
                break;
            }
        }
        if (end >= body.size()) return body;
        const bool closing = body[open + 1] == '/';
        const bool selfClosing = body[end - 1] == '/';
        const bool special = body[open + 1] == '?' || body[open + 1] == '!';
        if (closing) {
            --depth;
        } else if (!special && !selfClosing) {
            ++depth;
        } else if (!special && depth == 0) {
            // A childless element of the root's own: dropped when it is a simple shape wholly
            // outside the rows.
            std::size_t i = open + 1;
            while (i < end && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/') ++i;
            const std::string_view name(body.data() + open + 1, i - open - 1);
            if (name == "circle" || name == "ellipse" || name == "rect") {
                std::vector<std::pair<std::string, std::string>> attributes;
                bool readable = true;
                while (readable) {
                    while (i < end && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
                    if (i >= end || body[i] == '/') break;
                    const std::size_t eq = body.find('=', i);
                    if (eq == std::string::npos || eq >= end || eq + 1 >= end || (body[eq + 1] != '"' && body[eq + 1] != '\'')) {
                        readable = false;
                        break;
                    }
                    const std::size_t valueEnd = body.find(body[eq + 1], eq + 2);
                    if (valueEnd == std::string::npos || valueEnd >= end) {
                        readable = false;
                        break;
                    }
                    std::string key = body.substr(i, eq - i);
                    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
                    attributes.emplace_back(std::move(key), body.substr(eq + 2, valueEnd - eq - 2));
                    i = valueEnd + 1;
                }
                double top = 0, bottom = 0;
                if (readable && ShapeRows(name, attributes, top, bottom) && (bottom < fromY || top > toY)) {
                    out.append(body, at, open - at);
                    at = end + 1;
                    if (at < body.size() && body[at] == '\n') ++at;
                    continue;
                }
            }
        }
        out.append(body, at, end + 1 - at);
        at = end + 1;
        if (depth < 0) break; // the root's own end: the rest is copied as it is
    }
    out.append(body, at, std::string::npos);
    return out;
}

std::string SvgAtSize(const std::string& svg, int w, int h, int fromRow, int toRow) {
    if (toRow < 0) toRow = h;
    if (w <= 0 || h <= 0 || fromRow < 0 || toRow > h || fromRow >= toRow) return {};
    // The root element: the first "<svg" tag (a declaration, comments and a doctype may come first).
    std::size_t open = std::string::npos;
    for (std::size_t at = 0; (at = svg.find('<', at)) != std::string::npos; ++at) {
        if (svg.compare(at, 4, "<!--") == 0) {
            at = svg.find("-->", at);
            if (at == std::string::npos) return {};
            continue;
        }
        if (svg.compare(at, 4, "<svg") == 0 && at + 4 < svg.size() && (std::isspace(static_cast<unsigned char>(svg[at + 4])) || svg[at + 4] == '>' || svg[at + 4] == '/')) {
            open = at;
            break;
        }
        if (svg.compare(at, 2, "<?") != 0 && svg.compare(at, 2, "<!") != 0) return {}; // another element first
    }
    if (open == std::string::npos) return {};
    // Its attributes, up to the tag's end.
    struct Attribute {
        std::string name, value;
    };
    std::vector<Attribute> attributes;
    std::size_t i = open + 4;
    auto space = [&] {
        while (i < svg.size() && std::isspace(static_cast<unsigned char>(svg[i]))) ++i;
    };
    for (;;) {
        space();
        if (i >= svg.size()) return {};
        if (svg[i] == '>' || svg[i] == '/') break;
        const std::size_t nameFrom = i;
        while (i < svg.size() && !std::isspace(static_cast<unsigned char>(svg[i])) && svg[i] != '=' && svg[i] != '>' && svg[i] != '/') ++i;
        Attribute a{svg.substr(nameFrom, i - nameFrom), {}};
        space();
        if (i >= svg.size() || svg[i] != '=') return {};
        ++i;
        space();
        if (i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) return {};
        const char quote = svg[i++];
        const std::size_t close = svg.find(quote, i);
        if (close == std::string::npos || a.name.empty()) return {};
        a.value = svg.substr(i, close - i);
        i = close + 1;
        attributes.push_back(std::move(a));
    }
    std::string width, height, viewBox;
    std::string tag = "<svg";
    for (const Attribute& a : attributes) {
        if (a.name == "width") width = a.value;
        else if (a.name == "height") height = a.value;
        else if (a.name == "viewBox") viewBox = a.value;
        else if (a.name != "preserveAspectRatio") tag += " " + a.name + "=\"" + a.value + "\"";
    }
    double box[4] = {0, 0, 0, 0};
    if (!StretchedBox(viewBox, width, height, box)) return {};
    // A band of rows: the same stretch, the box cut to them.
    const double unitsPerRow = box[3] / h;
    char text[256];
    std::snprintf(text, sizeof text, " viewBox=\"%.17g %.17g %.17g %.17g\" width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", box[0],
                  box[1] + fromRow * unitsPerRow, box[2], (toRow - fromRow) * unitsPerRow, w, toRow - fromRow);
    if (fromRow == 0 && toRow == h) return svg.substr(0, open) + tag + text + svg.substr(i);
    // The rasteriser goes through every shape for every row, so a band leaves out the simple
    // shapes that cannot touch its rows (two rows of margin for their soft edges).
    const double pad = 2 * unitsPerRow;
    return svg.substr(0, open) + tag + text +
           WithoutShapesOutside(svg.substr(i), box[1] + fromRow * unitsPerRow - pad, box[1] + toRow * unitsPerRow + pad);
}

SDL_Surface* RasteriseSvg(const std::string& text, int w, int h) {
    const ImageLibrary* image = ImageLib(); // opened by the first raster not found on disk
    if (!image) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    SDL_Surface* s = rw ? image->LoadSizedSvg(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    return s;
}

SDL_Surface* RasteriseInBands(const std::string& svg, int w, int h) {
    const int bands = std::min(static_cast<int>(WorkerPool::Shared().lanes()), h / kMinBandRows);
    if (bands < 2 || static_cast<long long>(w) * h < kBandFromPixels) return nullptr;
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!whole) return nullptr;
    std::atomic<bool> failed{false};
    WorkerPool::Shared().ForEach(static_cast<std::size_t>(bands), [&](std::size_t i) {
        const int from = static_cast<int>(static_cast<long long>(h) * static_cast<int>(i) / bands);
        const int to = static_cast<int>(static_cast<long long>(h) * (static_cast<int>(i) + 1) / bands);
        SDL_Surface* band = RasteriseSvg(SvgAtSize(svg, w, h, from, to), w, to - from);
        if (!band || band->w != w || band->h != to - from || band->format->format != whole->format->format) {
            failed = true;
        } else {
            for (int y = 0; y < band->h; ++y)
                std::memcpy(static_cast<Uint8*>(whole->pixels) + static_cast<std::size_t>(from + y) * whole->pitch,
                            static_cast<const Uint8*>(band->pixels) + static_cast<std::size_t>(y) * band->pitch, static_cast<std::size_t>(w) * 4);
        }
        if (band) SDL_FreeSurface(band);
    });
    if (failed) {
        SDL_FreeSurface(whole);
        return nullptr;
    }
    return whole;
}

} // namespace cp::sdl
