// SDL events to the runtime's input: one pointer whether mouse or finger, pixels from the
// bottom-left, and quick taps never lost between frames.
#include <vector>

#include <gtest/gtest.h>

#include "backend/sdl/SdlInput.h"

namespace cp::sdl {
namespace {

// Feeds hand-made SDL events to an SdlInput, frame by frame, and compares the state it gives for
// each frame with a table. The helpers zero an event and fill in a few fields, so no window or
// event queue is needed. One SdlInput lives through all frames of a case, so a frame's result also
// depends on the frames before it.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, and motion and button events lay out their fields differently, so the
    // position must be written through the member that fits the type.
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// Positions are fractions of the window from 0 to 1, as SDL reports touches, not pixels.
SDL_Event Finger(Uint32 type, float nx, float ny, SDL_FingerID id = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

// The events that arrive before one NextFrame call, and the state expected from it. An empty list
// checks what carries over.
struct Frame {
    std::vector<SDL_Event> events;
    bool held, back;
    Vec2 pointer;
};

struct InputCase {
    const char* name;
    // The two sizes differ on a high-density display: mouse events come in window units, the
    // pointer is expected in drawable pixels.
    int windowW, windowH, drawableW, drawableH;
    std::vector<Frame> frames;
};

class InputFrames : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputFrames, GiveThePointerAndBackKeyPerFrame) {
    const InputCase& c = GetParam();
    SdlInput input;
    input.SetSizes(c.windowW, c.windowH, c.drawableW, c.drawableH);
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        for (const SDL_Event& e : c.frames[i].events) input.Handle(e);
        // Called once per frame, after all its events: a press and release handled before it still
        // read as held here, and as released in the next frame.
        const InputState s = input.NextFrame();
        EXPECT_EQ(s.held, c.frames[i].held) << "frame " << i;
        EXPECT_EQ(s.backHeld, c.frames[i].back) << "frame " << i;
        EXPECT_NEAR(s.pointer.x, c.frames[i].pointer.x, 1e-3) << "frame " << i;
        EXPECT_NEAR(s.pointer.y, c.frames[i].pointer.y, 1e-3) << "frame " << i;
    }
}

// The expected y is height - 1 - y: in a 723-high window 20 becomes 702 and the bottom row, 722,
// becomes 0. A finger at (0.5, 0.25) of 1280 x 720 is at (640, 180), so y is 539; the mouse event
// SDL makes from that touch, at 600, must not move it. With a drawable twice the window's size,
// 100 becomes 200, and y is 720 - 1 - 200 = 519.
INSTANTIATE_TEST_SUITE_P(
    Events, InputFrames,
    ::testing::Values(
        InputCase{"mouse_press_drag_release", 1280, 723, 1280, 723,
                  {{{Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)}, true, false, {10, 702}},
                   {{Mouse(SDL_MOUSEMOTION, 30, 722)}, true, false, {30, 0}},
                   {{Mouse(SDL_MOUSEBUTTONUP, 30, 722)}, false, false, {30, 0}}}},
        InputCase{"touch_and_its_synthesised_mouse_count_once", 1280, 720, 1280, 720,
                  {{{Finger(SDL_FINGERDOWN, 0.5f, 0.25f), Mouse(SDL_MOUSEBUTTONDOWN, 600, 100, SDL_TOUCH_MOUSEID)}, true, false, {640, 539}},
                   {{Finger(SDL_FINGERUP, 0.5f, 0.25f)}, false, false, {640, 539}},
                   {{Mouse(SDL_MOUSEBUTTONUP, 600, 100, SDL_TOUCH_MOUSEID)}, false, false, {640, 539}}}},
        InputCase{"a_tap_within_one_frame_is_held_for_that_frame", 1280, 723, 1280, 723,
                  {{{Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), Mouse(SDL_MOUSEBUTTONUP, 100, 100)}, true, false, {100, 622}},
                   {{}, false, false, {100, 622}}}},
        InputCase{"high_density_window_reports_drawable_pixels", 640, 360, 1280, 720,
                  {{{Mouse(SDL_MOUSEBUTTONDOWN, 100, 100)}, true, false, {200, 519}}}},
        InputCase{"a_second_finger_is_ignored", 1000, 1000, 1000, 1000,
                  {{{Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 1), Finger(SDL_FINGERDOWN, 0.9f, 0.9f, 2)}, true, false, {100, 899}},
                   {{Finger(SDL_FINGERUP, 0.9f, 0.9f, 2), Finger(SDL_FINGERMOTION, 0.2f, 0.1f, 1)}, true, false, {200, 899}},
                   {{Finger(SDL_FINGERUP, 0.2f, 0.1f, 1)}, false, false, {200, 899}}}},
        InputCase{"escape_and_android_back_are_the_back_key", 1280, 723, 1280, 723,
                  {{{Key(SDL_KEYDOWN, SDLK_ESCAPE)}, false, true, {0, 0}},
                   {{Key(SDL_KEYUP, SDLK_ESCAPE)}, false, false, {0, 0}},
                   {{Key(SDL_KEYDOWN, SDLK_AC_BACK), Key(SDL_KEYUP, SDLK_AC_BACK)}, false, true, {0, 0}},
                   {{}, false, false, {0, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cp::sdl
