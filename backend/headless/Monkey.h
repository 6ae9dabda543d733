#pragma once
// The random-input player: a child who presses, drags and lets go anywhere, presses the back key,
// sends the game to the background and back, on a frame rate that changes as it plays, in every
// scene the content holds. Everything it does follows from its seed, so a run that breaks the
// game can be played again exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace cp {

class Runtime;

struct MonkeyOptions {
    uint64_t seed = 1;
    long long events = 10000;
    // Every this many events the frame is also drawn (0: never), through `draw`.
    int drawEvery = 0;
    // Print each event as it is played (to find the one that breaks the game).
    bool trace = false;
};

class Monkey {
public:
    // `start` makes a fresh game with its first scene loaded (again after the game quits, with
    // the same data folder); `enterScene` is called before the monkey jumps to a scene of its
    // choice, for state that a child would have set on the way; `draw` draws the frame.
    using Start = std::function<std::unique_ptr<Runtime>()>;
    using EnterScene = std::function<void(Runtime&, std::mt19937_64&)>;
    using Draw = std::function<void(Runtime&)>;
    Monkey(MonkeyOptions options, Start start, EnterScene enterScene = {}, Draw draw = {});

    // Plays every event; false when no game could be started.
    bool Run();
    // One line: events, frames, game time, scenes seen, restarts, warnings and errors logged.
    std::string Summary() const;

private:
    void Event();
    void Frames(int n);
    void Press(bool onSomething);
    void Drag();
    void Background();
    void JumpToScene();
    void Restart();
    bool PointOnSomething(float& x, float& y);
    void Trace(const std::string& what);

    MonkeyOptions options_;
    Start start_;
    EnterScene enterScene_;
    Draw draw_;
    std::mt19937_64 random_;
    std::unique_ptr<Runtime> rt_;
    std::set<int> scenes_;     // scene files of the content, by build index
    std::set<int> seen_;       // scenes that ran
    float pointerX_ = 0, pointerY_ = 0;
    bool held_ = false;
    double dt_ = 1.0 / 60;
    long long event_ = 0, frames_ = 0, restarts_ = 0;
    double gameTime_ = 0;
};

} // namespace cp
