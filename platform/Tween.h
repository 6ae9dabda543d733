#pragma once
// The tween service: move, rotate, scale and colour tweens over a time or at a speed, after a
// delay, along an easing curve, looping or not, with a completion call by method name.
// Stepped once a frame in game time. Rules:
// - start values are read when the delay has run out;
// - only the named axes change;
// - a tween of the same kind on the same object replaces the running one when it starts (the old
//   one stops where it is, without its callback); an identical one is dropped instead;
// - loops wait `delay` again before each cycle and never end.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Callback.h"
#include "platform/Easing.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace cp {

enum class TweenKind : uint8_t { Move, Rotate, Scale, Color };
enum class LoopType : uint8_t { None, Loop, PingPong };
enum class TweenSpace : uint8_t { Local, World };

// Axis masks for moves and scales.
constexpr uint8_t kAxisX = 1, kAxisY = 2, kAxisZ = 4;

// What a tween does, built in one expression and started on an object:
//
//   StartTween("Truck", TweenSpec::Move({kDriveOnX, 0}).Over(3).After(0.5f).Eased(Ease::Linear)
//                           .Then(&Final::FinalBtn, object()));
//   StartTween(object(), TweenSpec::Rotate(-1080).In(TweenSpace::World).AtSpeed(45).Looping(LoopType::Loop));
//
// Moves and scales change x and y unless other axes are given; rotations change the angle about z.
struct TweenSpec {
    TweenKind kind = TweenKind::Move;
    TweenSpace space = TweenSpace::Local;
    Vec3 to{};            // move/scale target; rotation: to.z is the angle about z
    uint8_t axes = kAxisX | kAxisY;
    Color toColor{};      // colour tweens
    bool alphaOnly = false;  // colour tweens: change alpha only
    float time = 0;       // seconds, when bySpeed is false
    float speed = 0;      // units per second, when bySpeed is true
    bool bySpeed = false;
    float delay = 0;
    Ease ease = Ease::Linear;
    LoopType loop = LoopType::None;
    Callback callback;    // called by name on callbackObject when the tween ends; none by default
    ObjectRef callbackObject;

    bool SameArguments(const TweenSpec& o) const;

    static TweenSpec Move(Vec3 to, uint8_t axes = kAxisX | kAxisY) { return Make(TweenKind::Move, to, axes); }
    static TweenSpec Rotate(float angleZ) { return Make(TweenKind::Rotate, {0, 0, angleZ}, kAxisZ); }
    static TweenSpec Scale(Vec3 to, uint8_t axes = kAxisX | kAxisY) { return Make(TweenKind::Scale, to, axes); }
    // The tints of the object and its descendants: only their alpha, or the whole colour.
    static TweenSpec Fade(float alpha) {
        TweenSpec s = Make(TweenKind::Color, {}, 0);
        s.toColor = {1, 1, 1, alpha};
        s.alphaOnly = true;
        return s;
    }
    static TweenSpec Tint(Color to) {
        TweenSpec s = Make(TweenKind::Color, {}, 0);
        s.toColor = to;
        return s;
    }
    TweenSpec& In(TweenSpace s) { space = s; return *this; }
    TweenSpec& Over(float seconds) { time = seconds; bySpeed = false; return *this; }
    TweenSpec& AtSpeed(float unitsPerSecond) { speed = unitsPerSecond; bySpeed = true; return *this; }
    TweenSpec& After(float seconds) { delay = seconds; return *this; }
    TweenSpec& Eased(Ease e) { ease = e; return *this; }
    TweenSpec& Looping(LoopType l) { loop = l; return *this; }
    // `method`, named by member (&Milking::textB), on every component of `on` that has it.
    TweenSpec& Then(Callback method, SceneObject* on) { callback = method; callbackObject = on; return *this; }
    TweenSpec& Then(Callback method, SceneObject& on) { return Then(method, &on); }

private:
    static TweenSpec Make(TweenKind k, Vec3 target, uint8_t mask) {
        TweenSpec s;
        s.kind = k;
        s.to = target;
        s.axes = mask;
        return s;
    }
};

class Runtime;

// Tweens live by value in one array, in the order they were asked for. A tween reaches its
// object through a plain pointer: the object's own record (SceneObject::TweenLinks) says whether
// its tweens were stopped, which one of each kind runs and how many there are, and the runtime
// drops the tweens of destroyed objects before it frees them (DropDestroyed).
class TweenService {
public:
    explicit TweenService(Runtime& rt) : rt_(rt) {}
    // Starts a tween on `target`; returns its id (0 when the request is refused).
    uint64_t Start(SceneObject& target, TweenSpec request);
    // Stops every tween of the object (pending ones too) where it is, with no callback.
    void StopAll(SceneObject& target);
    // Advances every tween to game time `now`.
    void Step(double now);
    // Tweens not yet over (pending, running or looping).
    std::size_t count() const { return live_; }
    std::size_t CountFor(const SceneObject& target) const;
    bool IsRunning(uint64_t id) const;
    // An object with tweens is destroyed: before it is freed, DropDestroyed (which the runtime
    // calls before freeing objects) forgets its tweens.
    void NoteDestroyed();
    void DropDestroyed();

    // Where the rotation tween from `current` (0 <= current < 360) to `target` ends: the shorter
    // way round, adjusted once.
    static float AdjustRotationTarget(float current, float target);
    // Whole cycles a loop runs, with one callback each, in one step at most; beyond that it
    // skips ahead to game time without calling back.
    static constexpr int kMaxCyclesPerStep = 64;

private:
    struct Tint {
        std::shared_ptr<Component> component; // checked for removal before every use
        Color* color;                          // the tint in it (a sprite's own material's)
        Color from;
    };
    // What a step reads, one cache line an entry; the rest lives in `Cold` at the same index.
    struct Hot {
        SceneObject* target;
        double begin;          // when the current cycle starts moving (its delay over)
        float duration = 0;
        float perSecond = 0;   // 1 / duration
        uint32_t epoch;        // the object's stop epoch when asked for
        TweenKind kind;
        uint8_t ease;
        TweenSpace space;
        uint8_t axes;
        bool started = false;  // start values read
        bool forward = true;   // pingPong direction
        bool dead = false;
        bool forgotten = false; // dead, and its object freed or about to be
        bool flat = true;      // rotation: no x or y angle to keep
        // Moves and scales: where from and to. Rotations: the angles about z in from.z and end.z,
        // and in the other four floats the local rotation last set, to see others' changes
        // (Written, SetWritten).
        Vec3 from{}, end{};
    };
    static Quat Written(const Hot& h) { return {h.from.x, h.from.y, h.end.x, h.end.y}; }
    static void SetWritten(Hot& h, Quat q) {
        h.from.x = q.x;
        h.from.y = q.y;
        h.end.x = q.z;
        h.end.y = q.w;
    }
    struct Cold {
        uint64_t id;
        double cycleStart;     // when the current cycle's delay began
        Quat tilt{};           // rotation: the x and y angles kept
        TweenSpec request;
        std::vector<Tint> tints; // colour tweens
    };
    bool Begin(std::size_t index, SceneObject& obj);
    void Apply(std::size_t index, SceneObject& obj, float eased);
    void Turn(std::size_t index, Transform& tr, float eased);
    void Kill(std::size_t index);
    // Ends the cycles of tween `index` that are over by `now`, calling back after each; false
    // when the tween is over (or stopped by a callback).
    bool FinishCycles(std::size_t index, double now);
    // Packing the arrays while stepping: entry `index` moves down to `write`.
    void MoveDown(std::size_t index, std::size_t write);
    static void KeepTilt(Hot& h, Cold& c, Vec3 angles);
    static void CollectTints(SceneObject& o, std::vector<Tint>& out);

    Runtime& rt_;
    std::vector<Hot> hot_;
    std::vector<Cold> cold_;
    std::size_t live_ = 0;
    bool stepping_ = false;
    bool dropPending_ = false;
    uint64_t nextId_ = 1;
};

// Starts `tween` on `target` in the running runtime; returns the tween's id.
uint64_t StartTween(SceneObject& target, const TweenSpec& tween);
// Starts `tween` on the active object named `name`; a missing or inactive one is reported in one
// log line naming `who` (the asking operation) and nothing is started (the id is 0).
uint64_t StartTween(const std::string& name, const TweenSpec& tween, const std::string& who = "tween");

} // namespace cp
