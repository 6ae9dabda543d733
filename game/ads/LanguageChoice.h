#pragma once
// The grown-ups' choice of language, from the first box for grown-ups: behind the grown-up check,
// a list of the languages, each name written in its own language, and first "Same as this
// device". The choice is kept in the setting "lang" (platform/Language.h) and takes effect at
// once: the texts on screen and the next voices are in the new language. The close button
// leaves everything as it was.
#include "platform/Component.h"

namespace cp {

class LanguageChoice : public Component {
    CP_COMPONENT(LanguageChoice)
public:
    static constexpr const char* kBoxName = "LanguageBox";

    // Buttons: the box's "Language" button (asks the grown-up check first), an entry of the list
    // (0: the device's language, k: the k-th of lang::All()), and the list's close button.
    void Open();
    void Pick(int entry);
    void Close();

    // Puts the list over the running scene (the check has been passed).
    void ShowList();
};

} // namespace cp
