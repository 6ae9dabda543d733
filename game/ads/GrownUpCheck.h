#pragma once
// A check that a grown-up is holding the device, put in front of every way out of the game (the
// store page) and of a change of the advertising answer: a sum with large digits and three
// answers to pick from. The right answer runs what was asked; a wrong one, or the close button,
// takes the child back to where they were, and nothing happens.
#include <array>
#include <functional>
#include <string>

#include "platform/Component.h"

namespace cp {

class GrownUpCheck : public Component {
    CP_COMPONENT(GrownUpCheck)
public:
    static constexpr const char* kObjectName = "GrownUpCheck";
    // Puts the check over the running scene (replacing one already up); `onPass` runs once, only
    // if a grown-up picks the right sum. `what` names the way out in the log.
    static GrownUpCheck* Ask(std::function<void()> onPass, const std::string& what);
    // The check up in the running scene, if any.
    static GrownUpCheck* Current();

    // Buttons: the answer at `choice` (0 to 2), and the close button.
    void Pick(int choice);
    void Cancel();

    int first = 0, second = 0;
    std::array<int, 3> choices{};
    int right = 0; // index of the right answer in `choices`

private:
    void Build();
    void Close();
    std::function<void()> onPass_;
    std::string what_;
};

} // namespace cp
