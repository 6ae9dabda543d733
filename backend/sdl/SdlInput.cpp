/*
 * Folds mouse, finger and back-key events into one InputState, which Handle changes in place and
 * NextFrame copies out. Positions from both kinds of pointer end up in drawable pixels, using the
 * sizes last given to SetSizes, so those must be current before events are handled. A press also
 * leaves a pending mark that stays until NextFrame has reported it, whatever releases arrive in
 * between.
 */
#include "backend/sdl/SdlInput.h"

#include <SDL_touch.h>

namespace cp::sdl {

void SdlInput::SetSizes(int windowW, int windowH, int drawableW, int drawableH) {
    // A window size of zero or less becomes 1, so that FromWindow never divides by zero; a missing
    // drawable size falls back to the window's, which makes the scale 1.
    windowW_ = windowW > 0 ? windowW : 1;
    windowH_ = windowH > 0 ? windowH : 1;
    drawableW_ = drawableW > 0 ? drawableW : windowW_;
    drawableH_ = drawableH > 0 ? drawableH : windowH_;
}

Vec2 SdlInput::FromWindow(float x, float y) const {
    const float sx = static_cast<float>(drawableW_) / windowW_, sy = static_cast<float>(drawableH_) / windowH_;
    // With a window 400 high and a drawable 800 high, y = 0 gives 799 and y = 399 gives 799 - 798
    // = 1.
    return {x * sx, static_cast<float>(drawableH_ - 1) - y * sy};
}

Vec2 SdlInput::FromTouch(float nx, float ny) const {
    return {nx * drawableW_, static_cast<float>(drawableH_ - 1) - ny * drawableH_};
}

bool SdlInput::Handle(const SDL_Event& e) {
    auto press = [&](Vec2 at) {
        state_.pointer = at;
        state_.held = true;
        pressSeen_ = false;
    };
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        state_.pointer = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
        if (e.type == SDL_MOUSEBUTTONDOWN) press(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        else {
            state_.pointer = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            state_.held = false;
        }
        return true;
    case SDL_FINGERDOWN:
        if (fingerDown_) return false; // one finger is the pointer; others are ignored
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        press(FromTouch(e.tfinger.x, e.tfinger.y));
        return true;
    case SDL_FINGERMOTION:
        if (!fingerDown_ || e.tfinger.fingerId != finger_) return false;
        state_.pointer = FromTouch(e.tfinger.x, e.tfinger.y);
        return true;
    case SDL_FINGERUP:
        // Matching the id keeps the lifting of a second finger from releasing the pointer.
        if (!fingerDown_ || e.tfinger.fingerId != finger_) return false;
        fingerDown_ = false;
        state_.pointer = FromTouch(e.tfinger.x, e.tfinger.y);
        state_.held = false;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.keysym.sym != SDLK_ESCAPE && e.key.keysym.sym != SDLK_AC_BACK) return false;
        // A repeat is claimed but changes nothing: clearing backSeen_ again could show the key
        // held for a frame after its release.
        if (e.key.repeat) return true;
        state_.backHeld = e.type == SDL_KEYDOWN;
        if (state_.backHeld) backSeen_ = false;
        return true;
    default:
        return false;
    }
}

InputState SdlInput::NextFrame() {
    InputState out = state_;
    // After a down and an up between two frames, state_.held is already false; this frame reports
    // true and the next one false.
    if (!pressSeen_) out.held = true;
    if (!backSeen_) out.backHeld = true;
    pressSeen_ = backSeen_ = true;
    return out;
}

} // namespace cp::sdl
