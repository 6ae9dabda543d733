#pragma once
// The idle hand. When a child has done nothing for `idleSeconds` while the stage waits for a
// move, a cartoon hand shows that move where it is to be made: a tap on the Next button once it
// can be pressed, a drag from the object a drag component waits on to its drop point, a turn
// round a wheel, a tap where a hint arrow points (or on a wobbling button), and otherwise a
// press and hold on `holdOn`. The next touch hides it; after another idle while it comes back.
//
// The hand only reads the stage: it lies on a canvas of its own whose pictures take no presses,
// starts no tween and changes nothing that the stage's objects show or the game reads. A scene
// gets it with one object: { "name": "IdleHint", "components": [ { "type": "IdleHint" } ] }.
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace cp {

class IdleHint : public Component {
    CP_COMPONENT(IdleHint)
public:
    float idleSeconds = 5;  // seconds without a touch before the hand shows
    std::string holdOn;     // what to press and hold when nothing else is waited for (the teat)
    std::string handSprite = "Shared/hand";
    std::string ringSprite = "Shared/hand-ring";
    std::string tubeSprite = "Shared/hold-tube";          // beside a hold: the tube that fills
    std::string tubeFillSprite = "Shared/hold-tube-fill"; // while the finger stays down

    // The move shown, in window pixels (origin bottom-left).
    struct Move {
        enum class Kind { None, Tap, Hold, Drag, Turn };
        Kind kind = Kind::None;
        const SceneObject* source = nullptr; // what the move is made on
        Vec2 from{}, to{};                   // a drag goes from -> to; the others act at `from`
        float radius = 0;                    // of a turn
    };

    static constexpr const char* kHand = "IdleHand"; // the object shown and hidden
    static constexpr int kSortingOrder = 900;        // above the scenes' canvases, below the go-home box
    static constexpr float kArrowReach = 0.3f;       // world units past an arrow's tip

    // The world point (z = 0) the hand taps for a shown hint arrow: a little past its tip, along
    // the way it points; false when the arrow is hidden.
    static bool ArrowTapPoint(const SceneObject& arrow, Vec3& at);

    void Start() override;
    // Every press, drag frame and release reaches here; the next Update hides the hand.
    void OnTouch(const PointerEvent& e) override;
    void Update() override;

    // The move the stage waits for now (None while it waits for nothing a hand can show).
    Move FindMove() const;
    bool showing() const;
    const Move& move() const { return move_; }

private:
    void Build();
    void Hide();
    void Draw(double t);
    void DrawTube(float full, float unit, float alpha);
    void PointOutTurn(const PointerEvent& e);
    SceneObject* TurnPiece() const;
    bool SameMove(const Move& a, const Move& b) const;

    ObjectRef hand_, picture_, ring_, tube_, tubeFill_;
    Move move_;
    double idleSince_ = 0;
    bool touched_ = false;
};

} // namespace cp
