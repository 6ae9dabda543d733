/*
 * Shows the list of languages behind the grown-up check and applies the one picked. Open asks the
 * check, whose action calls ShowList on this component; each entry's button then calls Pick with
 * its index, and Pick stores the choice, switches the language and closes the list. Entry 0
 * follows the device and entry k is element k - 1 of lang::All(), a shift that ChosenEntry,
 * ShowList and Pick must keep alike.
 */
#include "game/ads/LanguageChoice.h"

#include "game/ads/BoxParts.h"

#include "game/ads/GrownUpCheck.h"
#include "game/ads/GrownUpsBox.h"
#include "platform/BackKey.h"
#include "platform/ClassBuilder.h"
#include "platform/Language.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Ui.h"

namespace cp {
using namespace box;
namespace {
constexpr Color kEntry{0.85f, 0.93f, 1, 1};
constexpr Color kChosen{1.0f, 0.86f, 0.55f, 1};
constexpr Vec2 kEntrySize{5.3f, 0.8f};

// The entry of the list that is chosen now: 0 while the device's language is followed.
int ChosenEntry(Runtime& rt) {
    if (!rt.settings().HasKey(lang::kSettingKey)) return 0;
    const lang::Language* l = lang::ById(rt.settings().GetInt(lang::kSettingKey));
    const auto& all = lang::All();
    // Compared by address, so a match needs ById to return an element of this same list. The
    // element at index 2 gives entry 3; when nothing matches, the result is 0, as if no language
    // were stored.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (l == &all[i]) return static_cast<int>(i) + 1;
    return 0;
}
} // namespace

const ClassInfo& LanguageChoice::Info() {
    static const ClassInfo info = ClassBuilder<LanguageChoice>("LanguageChoice")
                                      .method("Open", &LanguageChoice::Open)
                                      .method("Pick", &LanguageChoice::Pick)
                                      .method("Close", &LanguageChoice::Close)
                                      .build();
    return info;
}

void LanguageChoice::Open() {
    // Held by reference and looked up again once the check is passed, as the object may be gone by
    // then.
    ObjectRef self(&object());
    GrownUpCheck::Ask(
        [self] {
            if (SceneObject* o = self.get())
                if (auto* c = o->GetComponent<LanguageChoice>()) c->ShowList();
        },
        "language choice");
}

void LanguageChoice::ShowList() {
    Runtime& rt = object().runtime();
    // A list already up is removed first, so that two never lie over each other.
    for (SceneObject* old : rt.Named(kBoxName)) old->Destroy();
    SceneObject* root = rt.CreateObject(kBoxName);
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    root->AddComponent<GrownUpsBox>(); // no advert over it
    DimAndPanel(*root, "Language", {0, 0}, {12.4f, 9.0f});
    Label(*Child(*root, "LanguageTitle", {0, 3.65f}), "Language", 0.55f, {8, 0.8f});
    const auto& all = lang::All();
    const int chosen = ChosenEntry(rt);
    // Runs one step more than there are languages, because entry 0 is the device's.
    for (int i = 0; i <= static_cast<int>(all.size()); ++i) {
        // Two columns, filled row by row: i = 3 goes to the right at x = 2.8, in row 1 at y = 2.6
        // - 0.95 = 1.65.
        const Vec2 at{i % 2 == 0 ? -2.8f : 2.8f, 2.6f - 0.95f * static_cast<float>(i / 2)};
        const std::string name = i == 0 ? "LanguageDevice" : std::string("Language_") + all[static_cast<std::size_t>(i - 1)].code;
        SceneObject* entry = Child(*root, name, at);
        auto* img = entry->AddComponent<Image>();
        img->size = kEntrySize;
        img->color = i == chosen ? kChosen : kEntry;
        // Bound to the name of the object that carries this component, not to the list's root,
        // since Pick and Close are methods of this class.
        entry->AddComponent<Button>()->Bind(object().name(), &LanguageChoice::Pick, i);
        Label(*Child(*entry, name + "Text", {0, 0}), i == 0 ? "Same as this device" : all[static_cast<std::size_t>(i - 1)].name, 0.4f,
              {kEntrySize.x - 0.2f, 0.62f});
    }
    SceneObject* close = Child(*root, "LanguageClose", {5.6f, 3.9f});
    auto* img = close->AddComponent<Image>();
    img->sprite = "Shared/no";
    img->size = {1.3f, 1.3f};
    close->AddComponent<Button>()->Bind(object().name(), &LanguageChoice::Close);
    root->AddComponent<ClosesOnBack>()->button = close; // the back key closes the list as this button does
    Log("Language list shown");
}

void LanguageChoice::Pick(int entry) {
    Runtime& rt = object().runtime();
    const auto& all = lang::All();
    // An entry equal to the number of languages is valid: it is the last language of the list.
    if (entry < 0 || entry > static_cast<int>(all.size())) return;
    std::string code;
    if (entry == 0) {
        // Removed rather than set to the language matched below, because ChosenEntry takes a
        // missing key to mean that the device is followed.
        rt.settings().DeleteKey(lang::kSettingKey);
        code = lang::Match(lang::SystemPreferred()).code;
    } else {
        const lang::Language& l = all[static_cast<std::size_t>(entry - 1)];
        rt.settings().SetInt(lang::kSettingKey, l.id);
        code = l.code;
    }
    // The folder the language code already uses is kept; the runtime's own content folder serves
    // when none is set.
    lang::Use(code, lang::ContentDir().empty() ? rt.contentDir() : lang::ContentDir());
    // A page may still be fetching its letters (lang::Waiting): it is the one chosen.
    const std::string chosen = lang::Waiting().empty() ? std::string(lang::Current().code) : lang::Waiting();
    Log("Language chosen: " + std::string(entry == 0 ? "the device's, " : "") + chosen);
    Close();
}

void LanguageChoice::Close() {
    for (SceneObject* o : object().runtime().Named(kBoxName)) o->Destroy();
}

} // namespace cp
