#pragma once
// The walkthrough runner: plays a script of pointer and key actions against the real frame loop
// on a fixed frame time, like a child would, and checks what should be true on the way.
//
//   wait SECONDS | frames N
//   press X Y | press NAME | move X Y | move NAME | release        (world coordinates or an object)
//   tap NAME | tap X Y | drag NAME X Y [SECONDS] | drag NAME TARGET [SECONDS] | back
//   tapnumber NAME PREFIX              (taps PREFIX + each digit of the number NAME's text shows)
//   expect scene N
//   expect NAME PROPERTY VALUE...      (see docs/WALKTHROUGHS.md for the properties)
//   expect NAME absent                 (no object of that name, active or not)
//   expect log "TEXT" | expect nolog "TEXT"
//   expect sound CLIP | expect nosound [CLIP]   (a clip started in the last frame run, or none)
//   expect setting KEY VALUE|absent
//   expect sound on|off                (the sound device muted or not)
//   screenshot FILE
//   restart                            (the game starts again on the same data folder)
//   # comment
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace cp {

class Runtime;
class SoundLog;

// Where a place written in a line points now, in the window's pixels (y up, as the pointer has
// them): the words from `at` on are `X Y` (world coordinates), `AdClose` (the close button of the
// full-screen advert open now) or the NAME of an active object (the centre of what is drawn);
// `used` says how many words the place took. Every pointer line (press, move, tap, drag, turn)
// finds its places so; the page's walk player asks the running page the same way.
bool PlaceInWindow(Runtime& rt, const std::vector<std::string>& words, std::size_t at, Vec2& pixel, std::size_t& used,
                   std::string& error);
// The digits a `tapnumber` line taps: the number the text of the active object `name` shows.
bool DigitsShown(Runtime& rt, const std::string& name, std::string& digits, std::string& error);
// The window's pixels to one world unit of the main camera (a `turn`'s radius).
bool PixelsPerWorldUnit(Runtime& rt, float& pixels, std::string& error);

class Walkthrough {
public:
    using Screenshot = std::function<bool(Runtime&, const std::filesystem::path&, std::string& error)>;
    Walkthrough(Runtime& rt, double fps, Screenshot screenshot = {});
    ~Walkthrough();

    // Runs the script from the line after `afterLine`; false at the first failed step, with
    // failure() saying which and why. When the game quits (AppServices::Quit) the script ends
    // there, as the app would.
    bool RunFile(const std::filesystem::path& script, int afterLine = 0);
    bool RunText(const std::string& text, const std::string& label, int afterLine = 0);
    const std::string& failure() const { return failure_; }
    int stepsRun() const { return steps_; }

    // A `restart` line ends the run with restartAfter() set to its line number: the front end
    // ends this game, starts a new one as the program would start again (same options, same
    // data folder, a fresh log) and runs the rest of the script on it. A runner that does not
    // allow restarts fails at such a line.
    void AllowRestart() { restartAllowed_ = true; }
    int restartAfter() const { return restartAfter_; }

    // Runs `n` frames with the current input.
    void Frames(int n);
    // Called after every frame (a benchmark draws and times each one).
    void SetAfterFrame(std::function<void(Runtime&)> afterFrame) { afterFrame_ = std::move(afterFrame); }

private:
    bool Step(const std::vector<std::string>& words, std::string& error);
    bool TapNumber(const std::vector<std::string>& words, std::string& error);
    bool Drag(const std::vector<std::string>& words, std::string& error);
    bool Turn(const std::vector<std::string>& words, std::string& error);
    // Presses at `from`, moves along `at(k)` for k up to 1 over `seconds`, releases.
    void Stroke(Vec2 from, double seconds, const std::function<Vec2(double)>& at);
    void Release();

    Runtime& rt_;
    std::shared_ptr<SoundLog> sounds_; // the runtime's sound device for the run, noting every start
    double dt_;
    Screenshot screenshot_;
    std::function<void(Runtime&)> afterFrame_;
    InputState input_;
    std::string failure_;
    std::filesystem::path baseDir_;
    int steps_ = 0;
    bool restartAllowed_ = false;
    int restartAfter_ = 0;
};

} // namespace cp
