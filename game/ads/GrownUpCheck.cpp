/*
 * Builds a keypad box over the scene and runs a stored action once the number shown in words has
 * been typed. Ask creates the box; Key collects digits and, at the third, passes, asks a new
 * number or locks. Wrong answers, the lock time and the draw count belong to the whole class, so
 * they outlive a single box. Update counts the lock down and reopens the keypad. Labels are found
 * by name among the box's direct children, so the names given in Build must match those used by
 * the other methods.
 */
#include "game/ads/GrownUpCheck.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

#include "game/ads/BoxParts.h"
#include "game/ads/GrownUpsBox.h"
#include "platform/BackKey.h"
#include "platform/ClassBuilder.h"
#include "platform/Language.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/Random.h"

namespace cp {
using namespace box;
namespace {
constexpr Color kKey{1.0f, 0.86f, 0.55f, 1};
constexpr int kLowest = 100, kHighest = 999;
const char* const kAsk = "For grown-ups: type this number";
const char* const kClosedAsk = "Two wrong answers: closed for now";
const char* const kWrongNote = "Not quite. Here is a new number.";
// The keys, left to right and top to bottom, as on a phone's keypad.
constexpr int kKeyOrder[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
constexpr Vec2 kKeySize{1.7f, 1.45f};
constexpr Vec2 kNoteAt{0, -3.05f}, kClosedNoteAt{0, -1.1f};
constexpr float kNoteSize = 0.4f, kClosedNoteSize = 0.7f;
// The number in words: its full size up to this many letters, smaller beyond so that the longest
// words of any language ("sembilan ratus sembilan puluh sembilan") keep to one line.
constexpr float kWordsSize = 0.72f;
constexpr int kWordsFullLength = 26;

int Letters(const std::string& s) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two bytes
    // of an accented e count as one letter. Spaces and hyphens count as well.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string KeyName(int digit) { return "GrownUpKey" + std::to_string(digit); }
} // namespace

const ClassInfo& GrownUpCheck::Info() {
    static const ClassInfo info = ClassBuilder<GrownUpCheck>("GrownUpCheck")
                                      .method("Key", &GrownUpCheck::Key)
                                      .method("Cancel", &GrownUpCheck::Cancel)
                                      .build();
    return info;
}

std::string GrownUpCheck::InWords(int n) { return lang::NumberInWords(n, "en"); }

float GrownUpCheck::WordsFontSize(const std::string& words) {
    // The 29 characters of "three hundred and forty-seven" give 0.72 * 26 / 29, about 0.65, while
    // 26 or fewer keep 0.72. The lower bound of 1 keeps an empty text from dividing by zero.
    return kWordsSize * std::min(1.0f, static_cast<float>(kWordsFullLength) / static_cast<float>(std::max(1, Letters(words))));
}

// Not negative: the starting value of -1 and a lock that has run out both give 0. A lock set at
// 100 s ends at 130 s, so at 112.5 s this returns 17.5.
double GrownUpCheck::LockSecondsLeft() { return std::max(0.0, static_cast<double>(lockedUntil) - Rt().time()); }

GrownUpCheck* GrownUpCheck::Current() {
    SceneObject* o = Rt().Find(kObjectName);
    return o ? o->GetComponent<GrownUpCheck>() : nullptr;
}

GrownUpCheck* GrownUpCheck::Ask(std::function<void()> onPass, const std::string& what) {
    // One check is up at a time; the replaced one drops its action without running it.
    if (GrownUpCheck* old = Current()) old->Close();
    Runtime& rt = Rt();
    SceneObject* root = rt.CreateObject(kObjectName);
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    root->AddComponent<GrownUpsBox>(); // no advert over it
    auto* check = root->AddComponent<GrownUpCheck>();
    check->onPass_ = std::move(onPass);
    check->what_ = what;
    check->Build();
    // A lock set in an earlier box still holds, so closing and reopening the check does not
    // shorten it. No number is drawn in that case; Update draws one when the lock ends.
    if (LockSecondsLeft() > 0) {
        check->ShowLocked(true);
    } else {
        check->NewNumber();
        check->ShowLocked(false);
    }
    Log("Grown-up check before " + what);
    return check;
}

// Creates the parts for both states, open and locked, once. The words, the entry and the note
// start empty and are filled by NewNumber, ShowEntry, ShowLocked and Update.
void GrownUpCheck::Build() {
    SceneObject& root = object();
    DimAndPanel(root, "GrownUp", {0, 0}, {11.6f, 8.8f});
    Label(*Child(root, "GrownUpAsk", {0, 3.5f}), kAsk, 0.42f, {9.4f, 0.6f});
    Label(*Child(root, "GrownUpWords", {0, 2.5f}), "", kWordsSize, {10.4f, 1.0f});
    Label(*Child(root, "GrownUpEntry", {0, 1.45f}), "", 0.9f, {4.0f, 1.1f});
    SceneObject* keys = Child(root, "GrownUpKeys", {0, 0});
    for (int i = 0; i < 10; ++i) {
        const int digit = kKeyOrder[i];
        // Two rows of five keys, the columns 1.95 apart: i = 7, which is the key 8, lands in
        // column 2 of the lower row, at x = 0 and y = -1.6.
        const Vec2 at{-3.9f + 1.95f * static_cast<float>(i % 5), i < 5 ? 0.05f : -1.6f};
        SceneObject* key = Child(*keys, KeyName(digit), at);
        auto* img = key->AddComponent<Image>();
        img->size = kKeySize;
        img->color = kKey;
        key->AddComponent<Button>()->Bind(kObjectName, &GrownUpCheck::Key, digit);
        Label(*Child(*key, KeyName(digit) + "Digit", {0, 0}), std::to_string(digit), 0.9f, kKeySize);
    }
    Label(*Child(root, "GrownUpNote", kNoteAt), "", kNoteSize, {10.4f, 1.0f}, false);
    // While closed: the grown-ups' shield of the menu, and the seconds left large under it.
    SceneObject* shield = Child(root, "GrownUpShield", {0, 1.1f});
    auto* shieldImage = shield->AddComponent<Image>();
    shieldImage->sprite = "Menu/privacy";
    shieldImage->size = {2.4f, 2.4f};
    shieldImage->raycastTarget = false;
    shield->SetActive(false);
    SceneObject* close = Child(root, "GrownUpClose", {5.15f, 3.75f});
    auto* img = close->AddComponent<Image>();
    img->sprite = "Shared/no";
    img->size = {1.4f, 1.4f};
    close->AddComponent<Button>()->Bind(kObjectName, &GrownUpCheck::Cancel);
    root.AddComponent<ClosesOnBack>()->button = close; // the back key closes the check as this button does
}

void GrownUpCheck::NewNumber() {
    // New at every opening and after every wrong answer, never the one just asked.
    const unsigned drawn = numbersDrawn = numbersDrawn + 1u;
    // The draw count goes into the seed beside the game time, so two draws within the same
    // millisecond do not start from the same seed.
    std::minstd_rand gen(static_cast<unsigned>(std::llround(Rt().time() * 1000)) * 2654435761u + drawn * 40503u + 7919u);
    // A new box starts with number 0, which is below the range, so its first draw is accepted at
    // once; the loop matters only after a wrong answer or a lock.
    const int previous = number;
    do number = UniformInt(gen, kLowest, kHighest); // the same number on every standard library
    while (number == previous);
    entry.clear();
    const std::string words = lang::NumberInWords(number); // in the player's language
    SetText("GrownUpWords", words);
    for (SceneObject* o : object().runtime().Named("GrownUpWords"))
        if (o->parent() == &object())
            if (auto* t = o->GetComponent<Text>())
                t->fontSize = WordsFontSize(words);
    ShowEntry();
}

void GrownUpCheck::ShowEntry() {
    std::string shown;
    // Typed digits come first and underscores fill the rest: an entry of "34" is shown as "3 4 _".
    for (int i = 0; i < kDigits; ++i) {
        if (i) shown += ' ';
        shown += i < static_cast<int>(entry.size()) ? entry[static_cast<std::size_t>(i)] : '_';
    }
    SetText("GrownUpEntry", shown);
}

void GrownUpCheck::ShowLocked(bool locked) {
    shownLocked_ = locked;
    // No countdown value equals -1, so the next Update of a locked check writes the note, whatever
    // was shown before.
    shownSeconds_ = -1;
    entry.clear();
    // The ten keys are children of GrownUpKeys, so that one name stands for the whole keypad here.
    // The shield is switched the opposite way to the other three.
    for (const char* name : {"GrownUpWords", "GrownUpEntry", "GrownUpKeys", "GrownUpShield"})
        for (SceneObject* o : object().runtime().Named(name))
            if (o->parent() == &object()) o->SetActive(std::string_view(name) == "GrownUpShield" ? locked : !locked);
    for (SceneObject* o : object().runtime().Named("GrownUpNote"))
        if (o->parent() == &object()) {
            const Vec2 at = locked ? kClosedNoteAt : kNoteAt;
            o->transform().SetLocalPosition({at.x, at.y, 0});
            if (auto* t = o->GetComponent<Text>()) {
                t->fontSize = locked ? kClosedNoteSize : kNoteSize;
                t->bold = locked;
            }
        }
    SetText("GrownUpAsk", locked ? kClosedAsk : kAsk);
    SetText("GrownUpNote", "");
    // Writes the seconds now instead of leaving the note empty until the next frame. The two
    // methods cannot call each other endlessly, as Update calls ShowLocked only with false.
    if (locked) Update();
}

// Names are looked up in the whole runtime; the parent test limits the change to this box when
// another object carries the same name.
void GrownUpCheck::SetText(const char* name, const std::string& text) {
    for (SceneObject* o : object().runtime().Named(name))
        if (o->parent() == &object())
            if (auto* t = o->GetComponent<Text>()) t->text = text;
}

void GrownUpCheck::Update() {
    if (!shownLocked_ || object().destroyed()) return;
    const double left = LockSecondsLeft();
    if (left <= 0) {
        // Open again: a new number and the keypad.
        NewNumber();
        ShowLocked(false);
        return;
    }
    // Rounded up, so 17.5 s left shows 18. The small subtraction keeps a rounding error just above
    // 17 from showing as 18.
    const int seconds = static_cast<int>(std::ceil(left - 1e-6));
    // Update runs again and again, but the note is translated and written only when the whole
    // second changes.
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    SetText("GrownUpNote", lang::TrNumber("Try again in %d s", seconds));
}

void GrownUpCheck::Key(int digit) {
    if (object().destroyed() || shownLocked_ || digit < 0 || digit > 9) return;
    entry += static_cast<char>('0' + digit);
    ShowEntry();
    if (static_cast<int>(entry.size()) < kDigits) return;
    // The entry holds exactly three digits here, so the conversion cannot fail. "047" becomes 47,
    // which lies below the range and counts as wrong.
    if (std::stoi(entry) == number) {
        wrongAnswers = 0;
        // Moved out first because Close clears onPass_; the action itself runs last, after the box
        // has been told to go.
        auto pass = std::move(onPass_);
        Close();
        Log("Grown-up check passed: " + what_);
        if (pass) pass();
        return;
    }
    // Cancel does not reset this count, so a wrong answer, a cancel and a wrong answer in a new
    // box also lock the check.
    wrongAnswers = wrongAnswers + 1;
    Log("Grown-up check not passed: no " + what_);
    if (wrongAnswers >= kWrongBeforeLock) {
        // Starting again from 0 gives two new tries once the lock has ended.
        wrongAnswers = 0;
        lockedUntil = object().runtime().time() + kLockSeconds;
        Log("Grown-up check closed for 30 s after two wrong answers");
        ShowLocked(true);
        return;
    }
    NewNumber();
    SetText("GrownUpNote", kWrongNote);
}

void GrownUpCheck::Cancel() {
    if (object().destroyed()) return;
    Log("Grown-up check closed: no " + what_);
    Close();
}

void GrownUpCheck::Close() {
    // Dropping the action here is what lets a cancelled or replaced check end without running it.
    onPass_ = nullptr;
    object().Destroy();
}

} // namespace cp
