#pragma once
// A check that a grown-up is holding the device, put in front of every way out of the game (the
// store page, the rating) and of every advertising answer: a three-digit number written in words
// in the player's language ("three hundred and forty-seven", "trois cent quarante-sept"), typed on a keypad of large keys. A reader does it in a few
// seconds; a child who cannot read guesses one number in 900. The number is new at each opening
// and after each wrong answer; after two wrong answers the check stays closed for 30 s of game
// time and says so, with the seconds left. The right answer runs what was asked; the close
// button, always there, takes the child back to where they were, and nothing happens.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/SharedState.h"

namespace cp {

class GrownUpCheck : public Component {
    CP_COMPONENT(GrownUpCheck)
public:
    static constexpr const char* kObjectName = "GrownUpCheck";
    static constexpr int kDigits = 3;          // numbers from 100 to 999
    static constexpr int kWrongBeforeLock = 2; // wrong answers in a row that close the check
    static constexpr double kLockSeconds = 30;

    // Puts the check over the running scene (replacing one already up); `onPass` runs once, only
    // if a grown-up types the number. `what` names what it guards in the log.
    static GrownUpCheck* Ask(std::function<void()> onPass, const std::string& what);
    // The check up in the running scene, if any.
    static GrownUpCheck* Current();
    // `n` (0 to 999) in English words: "three hundred and forty-seven".
    static std::string InWords(int n);
    // The size the number's words are written at: smaller for long words, so that they keep to
    // one line in every language.
    static float WordsFontSize(const std::string& words);
    // Game seconds until the check opens again after two wrong answers (0 when it is open).
    static double LockSecondsLeft();

    // Buttons: a key of the keypad, and the close button.
    void Key(int digit);
    void Cancel();

    void Update() override;

    int number = 0;    // the number asked for
    std::string entry; // the digits typed so far
    bool locked() const { return shownLocked_; }

private:
    void Build();
    void NewNumber();
    void ShowEntry();
    // The keypad and the number, or the note that the check is closed for now.
    void ShowLocked(bool locked);
    void SetText(const char* name, const std::string& text);
    void Close();

    std::function<void()> onPass_;
    std::string what_;
    bool shownLocked_ = false;
    int shownSeconds_ = -1;

    static inline ClassWide<int> wrongAnswers{0};     // in a row, since the last pass or lock
    static inline ClassWide<double> lockedUntil{-1.0}; // game time
    static inline ClassWide<unsigned> numbersDrawn{0u};
};

} // namespace cp
