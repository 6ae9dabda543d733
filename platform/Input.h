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

// The frame's input snapshot. Game code reads the back key and the cursor here; the pointer
// reaches it only as a PointerEvent (platform/PointerRouter.h), so nothing converts it twice.
class Input {
public:
    bool BackHeld() const { return now_.backHeld; }
    bool cursorVisible() const { return cursorVisible_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

    void BeginFrame(const InputState& state) { before_ = now_; now_ = state; }
    const InputState& state() const { return now_; }
    bool wasHeld() const { return before_.held; } // the pointer was down in the frame before

private:
    InputState now_, before_;
    bool cursorVisible_ = true;
};

} // namespace cp
