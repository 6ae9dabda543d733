// The runtime's kept lists of live components (CollectActiveComponents, LiveComponents<T>,
// LiveOrder): after every kind of change to a scene's structure they must say what a fresh walk
// of the scene says, in the same order, or components would be missed or called after they went.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ClassBuilder.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::Probe;

namespace {

// What a fresh walk says: the live components, the colliders among them, the objects in order.
struct Walk {
    std::vector<Component*> all, colliders;
    std::vector<SceneObject*> objects;
};

Walk FreshWalk(Runtime& rt) {
    Walk w;
    rt.ForEachObject([&](SceneObject& o) {
        w.objects.push_back(&o);
        for (auto& c : o.components()) {
            if (c->removed()) continue;
            w.all.push_back(c.get());
            if (dynamic_cast<BoxCollider2D*>(c.get())) w.colliders.push_back(c.get());
        }
    }, true);
    return w;
}

// Every object made so far, live or not, to ask LiveOrder of.
struct Kitchen {
    test::TestRuntime t;
    std::vector<ObjectRef> made; // empty once destroyed
    SceneObject *tray, *cup, *lid, *shelf, *box;

    Kitchen() {
        tray = Make("Tray");
        tray->AddComponent<Probe>();
        cup = Make("Cup", tray);
        cup->AddComponent<Probe>();
        cup->AddComponent<BoxCollider2D>();
        lid = Make("Lid", cup);
        lid->AddComponent<BoxCollider2D>();
        shelf = Make("Shelf");
        shelf->AddComponent<BoxCollider2D>();
        shelf->AddComponent<Camera>();
        box = Make("Box", shelf);
        box->SetActive(false);
        box->AddComponent<BoxCollider2D>();
    }
    SceneObject* Make(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject* o = t->CreateObject(name, parent);
        made.push_back(o);
        return o;
    }

    void Check(const std::string& after) {
        SCOPED_TRACE(after);
        // Asked twice: the second answer comes from the kept lists.
        for (int ask = 0; ask < 2; ++ask) {
            const Walk w = FreshWalk(t.rt());
            std::vector<Component*> all;
            t->CollectActiveComponents(all);
            EXPECT_EQ(all, w.all);
            EXPECT_EQ(t->LiveComponents<BoxCollider2D>(), w.colliders);
            for (const ObjectRef& ref : made) {
                SceneObject* o = ref.get();
                if (!o) continue;
                const auto at = std::find(w.objects.begin(), w.objects.end(), o);
                const int expected = at == w.objects.end() ? -1 : static_cast<int>(at - w.objects.begin());
                EXPECT_EQ(t->LiveOrder(*o), expected) << o->name();
            }
        }
    }
};

struct Change {
    const char* what;
    std::function<void(Kitchen&)> apply;
};

// In an order that can also be applied one after another (the cup goes last).
const Change kChanges[] = {
    {"a parent switched off", [](Kitchen& k) { k.tray->SetActive(false); }},
    {"a parent switched off and on", [](Kitchen& k) { k.tray->SetActive(false); k.tray->SetActive(true); }},
    {"an inactive object switched on", [](Kitchen& k) { k.box->SetActive(true); }},
    {"a child made under a live parent", [](Kitchen& k) { k.Make("Spoon", k.cup)->AddComponent<BoxCollider2D>(); }},
    {"a child made under an inactive one", [](Kitchen& k) { k.Make("Spoon", k.box)->AddComponent<BoxCollider2D>(); }},
    {"moved under an inactive object", [](Kitchen& k) { k.cup->transform().SetParent(&k.box->transform()); }},
    {"moved to the root", [](Kitchen& k) { k.lid->transform().SetParent(nullptr); }},
    {"moved before its old siblings", [](Kitchen& k) { k.tray->transform().SetParent(&k.shelf->transform()); }},
    {"a component removed", [](Kitchen& k) { k.cup->RemoveComponent<BoxCollider2D>(); }},
    {"a component removed, after the frame's end", [](Kitchen& k) { k.cup->RemoveComponent<BoxCollider2D>(); k.t.Frames(1); }},
    {"a component added", [](Kitchen& k) { k.tray->AddComponent<BoxCollider2D>(); }},
    {"a component added to an inactive object", [](Kitchen& k) { k.box->AddComponent<Probe>(); }},
    {"destroyed, before the frame's end", [](Kitchen& k) { k.cup->Destroy(); }},
    {"destroyed, after the frame's end", [](Kitchen& k) { k.cup->Destroy(); k.t.Frames(1); }},
    {"the scene replaced, a root kept", [](Kitchen& k) {
         k.shelf->DontDestroyOnLoad();
         k.made = {k.shelf, k.box};
         k.t.Scene(R"({"objects": [{"name": "Truck", "components": [{"type": "BoxCollider2D"}]}]})", 1);
         k.made.push_back(k.t->FindAny("Truck"));
     }},
};

TEST(LiveComponents, KeptListsFollowEveryChangeOfTheScenesStructure) {
    for (const Change& change : kChanges) {
        Kitchen k;
        k.Check(std::string("before ") + change.what);
        change.apply(k);
        k.Check(change.what);
        k.t.Frames(1);
        k.Check(std::string(change.what) + ", a frame later");
    }
    // One after another on the same scene.
    Kitchen k;
    for (const Change& change : kChanges) {
        change.apply(k);
        k.Check(std::string("in a row: ") + change.what);
    }
}

// Changes made by a component in the middle of a frame count for the rest of that frame.
class Rearranger : public Component {
    CP_COMPONENT(Rearranger)
public:
    void Update() override {
        if (++updates != 2) return;
        Find("Cup")->SetActive(false); // its probe, later in the frame, is not updated
        Rt().CreateObject("Crate")->AddComponent<BoxCollider2D>();
    }
    int updates = 0;
};
const ClassInfo& Rearranger::Info() {
    static const ClassInfo info = ClassBuilder<Rearranger>("Rearranger").build();
    return info;
}

TEST(LiveComponents, ChangesMadeDuringAFrameCountForTheRestOfIt) {
    Kitchen k;
    k.tray->AddComponent<Rearranger>();
    k.t.Frames(1);
    auto* cupProbe = k.cup->GetComponent<Probe>();
    EXPECT_EQ(cupProbe->updates, 1);
    k.t.Frames(1);
    EXPECT_EQ(cupProbe->updates, 1);
    // The crate made in Update is among the colliders at once; the cup's are gone with it.
    std::vector<Component*> colliders = k.t->LiveComponents<BoxCollider2D>();
    ASSERT_EQ(colliders.size(), 2u);
    EXPECT_EQ(colliders[0], k.shelf->GetComponent<BoxCollider2D>());
    EXPECT_EQ(&colliders[1]->object(), k.t->Find("Crate"));
    EXPECT_EQ(k.t->mainCamera(), k.shelf->GetComponent<Camera>());
    k.shelf->SetActive(false);
    EXPECT_EQ(k.t->mainCamera(), nullptr);
}

} // namespace
