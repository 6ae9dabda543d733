#pragma once
// Where the window goes: its first size fits the screen's usable area (the picture's shape
// kept, room left for a title bar), and fullscreen works where no window manager does it (a
// bare X server: SDL's request goes unanswered and the window keeps its place and size, so the
// picture would be drawn for a screen it does not cover).
#include <SDL.h>

namespace cp::sdl {

// Room kept under the usable area's height for a window manager's title bar and frame.
inline constexpr int kTitleBarRoom = 40;

// Shrinks w x h, keeping its shape, to fit a usable area of usableW x usableH with room for a
// title bar; never grows it. A usable area that is unknown (0) changes nothing.
void FitWithin(int usableW, int usableH, int& w, int& h);
// The same for the usable area of `display` (SDL_GetDisplayUsableBounds).
void FitToUsableArea(int display, int& w, int& h);

// Whether a window manager looks after `window` (on X11: one owns the screen's WM_Sn
// selection; every other system has one).
bool HasWindowManager(SDL_Window* window);

// F11: SDL's fullscreen where a window manager carries it out; else the window itself made
// borderless and put over the whole display, and given back its place and size after.
class FullscreenToggle {
public:
    void Toggle(SDL_Window* window);
    bool coveringByItself() const { return own_; }

private:
    bool own_ = false;
    SDL_Rect windowed_{};
};

} // namespace cp::sdl
