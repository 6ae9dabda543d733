/*
 * Shrinks a requested window size to the display and switches fullscreen on and off. The switch
 * asks at each entry whether a window manager is present: if so SDL does the work, otherwise the
 * window is stretched over the display and its old rectangle kept in the toggle object for the way
 * back.
 */
#include "backend/sdl/WindowPlacement.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"

namespace cp::sdl {

void FitWithin(int usableW, int usableH, int& w, int& h) {
    if (usableW <= 0 || usableH <= 0 || w <= 0 || h <= 0) return;
    // Taken before either side changes, so both steps use the requested ratio. For 1280x723 in a
    // usable 1280x720, roomH is 680 and the result 1204x680.
    const double shape = static_cast<double>(w) / h;
    const int roomH = std::max(1, usableH - kTitleBarRoom);
    if (h > roomH) {
        h = roomH;
        w = static_cast<int>(std::lround(h * shape));
    }
    // Runs second because narrowing only lowers the height further, so the height limit still
    // holds.
    if (w > usableW) {
        w = usableW;
        h = static_cast<int>(std::lround(w / shape));
    }
}

void FitToUsableArea(int display, int& w, int& h) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    const int askedW = w, askedH = h;
    FitWithin(usable.w, usable.h, w, h);
    if (w != askedW || h != askedH)
        Log("window: " + std::to_string(w) + "x" + std::to_string(h) + " to fit the screen's " + std::to_string(usable.w) + "x" +
            std::to_string(usable.h));
}

bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // The X library SDL itself opened; its functions are looked up, not linked.
    static void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using SelectionOwner = Window (*)(Display*, Atom);
    using DefaultScreenOf = int (*)(Display*);
    static auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
    static auto owner = reinterpret_cast<SelectionOwner>(SDL_LoadFunction(xlib, "XGetSelectionOwner"));
    static auto screen = reinterpret_cast<DefaultScreenOf>(SDL_LoadFunction(xlib, "XDefaultScreen"));
    if (!intern || !owner || !screen) return true;
    Display* display = info.info.x11.display;
    // Screen 0 gives "WM_S0"; no owner means no window manager is running.
    const std::string selection = "WM_S" + std::to_string(screen(display));
    return owner(display, intern(display, selection.c_str(), False)) != None;
#else
    (void)window;
    return true;
#endif
}

void FullscreenToggle::Toggle(SDL_Window* window) {
    // Tested first because SDL's fullscreen flags do not show a window that was stretched by hand.
    if (own_) { // back to the window it was
        own_ = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
        return;
    }
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        SDL_SetWindowFullscreen(window, 0);
        return;
    }
    if (HasWindowManager(window)) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect screen{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetDisplayBounds(display, &screen) != 0) return;
    // Saved before the border and size change, and only once the display's bounds are known, so a
    // failed query leaves the window and own_ untouched.
    SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
    own_ = true;
    Log("window: fullscreen by itself (no window manager)");
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
}

} // namespace cp::sdl
