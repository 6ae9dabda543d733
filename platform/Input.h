#pragma once
// What the player does this frame, as the back end reports it. Pointer positions are in window
// pixels with the origin at the bottom-left corner, y going up (the same way as world y).
#include "platform/Math.h"

namespace cp {

struct InputState {
    Vec2 pointer;         // pixels
    bool held = false;    // the pointer (mouse button or finger) is down
    bool backHeld = false; // the back key (Escape, Android back) is down
};

class Input {
public:
    Vec2 mousePosition() const { return now_.pointer; }
    bool GetMouseButton() const { return now_.held; }
    bool GetMouseButtonDown() const { return now_.held && !before_.held; }
    bool GetMouseButtonUp() const { return !now_.held && before_.held; }
    bool BackHeld() const { return now_.backHeld; }
    bool cursorVisible() const { return cursorVisible_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

    void BeginFrame(const InputState& state) { before_ = now_; now_ = state; }
    const InputState& state() const { return now_; }

private:
    InputState now_, before_;
    bool cursorVisible_ = true;
};

} // namespace cp
