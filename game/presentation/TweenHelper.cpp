/*
 * Turns one-line calls into tweens or immediate changes on objects found by name. Each tween
 * method builds a TweenSpec and hands it to Start, which finds the object through Target and
 * starts the tween. The immediate methods use Target as well, and those that colour or sort pass
 * its result through Renderer. The method's own name travels along as the operation, to head the
 * warning and to keep its key apart from those of other operations. No object is remembered
 * between calls.
 */
#include "game/presentation/TweenHelper.h"

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {
// The key joins operation and name, as in "Scales Lock", so an object missing for both Scales and
// Clr is named once for each.
SceneObject* TweenHelper::Target(const std::string& name, const char* operation) {
    SceneObject* o = Find(name);
    if (!o) lookup_.ReportOnce(std::string(operation) + " " + name, std::string(operation) + ": no active object named \"" + name + "\"; nothing done");
    return o;
}

// With no target the spec is dropped along with its completion callback, so a step that waits for
// that callback does not follow.
void TweenHelper::Start(const std::string& name, const TweenSpec& tween, const char* operation) {
    if (SceneObject* o = Target(name, operation)) StartTween(*o, tween);
}

// Takes null so that Target's result can be passed straight in; Target has already reported that
// case.
SpriteRenderer* TweenHelper::Renderer(SceneObject* o, const char* operation) {
    if (!o) return nullptr;
    auto* r = o->GetComponent<SpriteRenderer>();
    // The added " renderer" keeps this key apart from the one Target uses for a missing object.
    if (!r)
        lookup_.ReportOnce(std::string(operation) + " " + o->name() + " renderer",
                           std::string(operation) + ": \"" + o->name() + "\" has no sprite renderer; nothing done");
    return r;
}

void TweenHelper::Moves(const std::string& name, float x, float y, float time, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Move({x, y}).Over(time).After(delay).Eased(e).Then(cb, obj), "Moves");
}
// Takes a speed instead of a time, so a longer way takes longer. The target point is in world
// space, which Moves does not ask for.
void TweenHelper::MovesSpeed(const std::string& name, float x, float y, float speed, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Move({x, y}).In(TweenSpace::World).AtSpeed(speed).After(delay).Eased(e).Then(cb, obj), "MovesSpeed");
}
void TweenHelper::MovesLoop(const std::string& name, float x, float y, float time, float delay, EasingEffect e, loopEffect l, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Move({x, y}).In(TweenSpace::World).Over(time).After(delay).Eased(e).Looping(l).Then(cb, obj), "MovesLoop");
}
// Asks for world space, while RotationsSpeed and RotationsLoop leave the spec's default space.
void TweenHelper::Rotations(const std::string& name, float z, float time, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Rotate(z).In(TweenSpace::World).Over(time).After(delay).Eased(e).Then(cb, obj), "Rotations");
}
void TweenHelper::RotationsSpeed(const std::string& name, float z, float speed, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Rotate(z).AtSpeed(speed).After(delay).Eased(e).Then(cb, obj), "RotationsSpeed");
}
// The third argument is a speed here, whereas MovesLoop and ScalesLoop take a time in that place.
void TweenHelper::RotationsLoop(const std::string& name, float z, float speed, float delay, EasingEffect e, loopEffect l, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Rotate(z).AtSpeed(speed).After(delay).Eased(e).Looping(l).Then(cb, obj), "RotationsLoop");
}
// Chained calls add up their delays: the selection screen's card grows to 1.18 with 0.1 + 0.4 s,
// then its callback scales it back to 1 with 0.15 + 0.35 s, about one second in all.
void TweenHelper::Scales(const std::string& name, float x, float y, float time, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Scale({x, y}).Over(time).After(delay).Eased(e).Then(cb, obj), "Scales");
}
void TweenHelper::ScalesSpeed(const std::string& name, float x, float y, float speed, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Scale({x, y}).AtSpeed(speed).After(delay).Eased(e).Then(cb, obj), "ScalesSpeed");
}
void TweenHelper::ScalesLoop(const std::string& name, float x, float y, float time, float delay, EasingEffect e, loopEffect l, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Scale({x, y}).Over(time).After(delay).Eased(e).Looping(l).Then(cb, obj), "ScalesLoop");
}
// Only the object is checked here; unlike Clr, this does not look for a sprite renderer first.
void TweenHelper::FadeSlow(const std::string& name, float alpha, float time, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Fade(alpha).Over(time).After(delay).Eased(e).Then(cb, obj), "FadeSlow");
}
// The four channels go into the tint unscaled, not divided by 255 as in ClrIngredients.
void TweenHelper::ClrSlow(const std::string& name, float r, float g, float b, float a, float time, float delay, EasingEffect e, Callback cb, SceneObject* obj) {
    Start(name, TweenSpec::Tint({r, g, b, a}).Over(time).After(delay).Eased(e).Then(cb, obj), "ClrSlow");
}

// Sets z to 0 as well, whatever depth the object had under its parent.
void TweenHelper::LocalPosition(const std::string& name, float x, float y) {
    if (auto* o = Target(name, "LocalPosition")) o->transform().SetLocalPosition({x, y, 0});
}
void TweenHelper::LocalRotation(const std::string& name, float x, float y, float z) {
    if (auto* o = Target(name, "LocalRotation")) o->transform().SetLocalEulerAngles({x, y, z});
}
void TweenHelper::EulerAngleRotation(const std::string& name, float x, float y, float z) {
    if (auto* o = Target(name, "EulerAngleRotation")) o->transform().SetEulerAngles({x, y, z});
}
void TweenHelper::LocalScale(const std::string& name, float x, float y) {
    if (auto* o = Target(name, "LocalScale")) o->transform().SetLocalScale({x, y, 0});
}

// Replaces the whole colour, so an earlier tint is lost and the sprite turns white at the given
// alpha.
void TweenHelper::Clr(const std::string& name, float a) {
    if (auto* r = Renderer(Target(name, "Clr"), "Clr")) r->color = {1, 1, 1, a};
}
// Does the same as Clr; only the operation named in the warning differs.
void TweenHelper::ClrRendrer(const std::string& name, float a) {
    if (auto* r = Renderer(Target(name, "ClrRendrer"), "ClrRendrer")) r->color = {1, 1, 1, a};
}
// Changes the material's colour and leaves the renderer's own colour, which Clr sets, as it is.
void TweenHelper::ClrRendrerMaterial(const std::string& name, float a) {
    if (auto* r = Renderer(Target(name, "ClrRendrerMaterial"), "ClrRendrerMaterial")) r->material().color = {1, 1, 1, a};
}
// Takes all four values on a 0 to 255 scale, alpha included: 255, 51, 0, 255 becomes 1, 0.2, 0, 1.
// An alpha of 1 would be almost invisible here.
void TweenHelper::ClrIngredients(const std::string& name, float c1, float c2, float c3, float a) {
    if (auto* r = Renderer(Target(name, "ClrIngredients"), "ClrIngredients")) r->color = {c1 / 255, c2 / 255, c3 / 255, a / 255};
}
// Sets the order of this one renderer only; children keep theirs, unlike with SceneLookup's
// SortWithContent.
void TweenHelper::SortingOrders(const std::string& name, int order) {
    if (auto* r = Renderer(Target(name, "SortingOrders"), "SortingOrders")) r->sortingOrder = order;
}

} // namespace cp
