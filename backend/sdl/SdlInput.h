#pragma once
// Turns SDL events into the runtime's input state: the mouse or one finger as the pointer (a
// touch and the mouse event SDL makes from it count once), Escape and the Android back key as
// the back key. Pixels are drawable pixels with the origin bottom-left, y up.
#include <SDL_events.h>

#include "platform/Input.h"

namespace cp::sdl {

class SdlInput {
public:
    // The window's size in screen coordinates and its drawable size in pixels (they differ on
    // high-density displays).
    void SetSizes(int windowW, int windowH, int drawableW, int drawableH);
    // True when the event was pointer or back-key input.
    bool Handle(const SDL_Event& e);
    // The state for the next frame. A press released before any frame saw it is still reported
    // as held for one frame, so that a quick tap is never lost.
    InputState NextFrame();

private:
    Vec2 FromWindow(float x, float y) const;
    Vec2 FromTouch(float nx, float ny) const;

    InputState state_;
    bool pressSeen_ = true, backSeen_ = true; // the last press has been reported by NextFrame
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    int windowW_ = 1, windowH_ = 1, drawableW_ = 1, drawableH_ = 1;
};

} // namespace cp::sdl
