#pragma once
// Small components that only tests use: they record what the runtime calls.
#include <string>
#include <vector>

#include "game/presentation/TweenHelper.h"
#include "platform/Component.h"
#include "platform/PointerEvent.h"

namespace cp::test {

// Records its hooks and the methods called on it by name into a shared journal.
class Probe : public Component {
    CP_COMPONENT(Probe)
public:
    static std::vector<std::string>& Journal();
    std::string tag = "probe";
    int lastArgument = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { ++updates; }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnPointerDown(const PointerEvent&) override { Note("OnPointerDown"); }
    void OnPointerDrag(const PointerEvent&) override { ++drags; }
    void OnPointerUp(const PointerEvent&) override { Note("OnPointerUp"); }
    // Every pointer event, as a listener sees it (OnTouch), and how many reached OnPointer.
    struct Seen {
        PointerPhase phase;
        Vec3 world;
        bool hasWorld;
        std::string ui, collider, held; // names, empty for none
        bool taken;
    };
    std::vector<Seen> seen;
    int acted = 0;
    void OnTouch(const PointerEvent& e) override;
    bool OnPointer(const PointerEvent&) override {
        ++acted;
        return false;
    }
    void Ping() { Note("Ping"); }
    void Pick(int n) { lastArgument = n; Note("Pick " + std::to_string(n)); }
    void Note(const std::string& what) { Journal().push_back(tag + "." + what); }
    int updates = 0, drags = 0;
};

// Starts a move on "target" when it starts, and a second one `secondAt` seconds later.
class TweenProbe : public Component {
    CP_COMPONENT(TweenProbe)
public:
    std::string target;
    float x = 0, y = 0, time = 1, delay = 0;
    float secondAt = -1, x2 = 0, y2 = 0;
    void Start() override;
    void Update() override;
    void Arrived();
    void SecondArrived();
    void Clicked();

private:
    TweenHelper Tween;
    bool secondStarted_ = false;
    double startedAt_ = 0;
};

void RegisterFixtureComponents();

} // namespace cp::test
