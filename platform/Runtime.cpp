/*
 * Runs the scene: owns the root objects, calls the components' hooks, resumes sequences and
 * delayed calls, and swaps one scene for another. Frame moves the clock and the input on, then
 * PlayFrame starts new components, routes the pointer, updates, and steps tweens, animation,
 * particles and triggers; a scene change steps only after that. Destroyed objects are first just
 * marked and stay in the tree until Purge detaches them, runs their OnDestroy hooks and lets them
 * go. The lists of live components and of each kind are kept from frame to frame and hold only for
 * the value of structure_ they were made at, so code that changes the tree must call
 * NoteStructureChange.
 */
#include "platform/Runtime.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <unistd.h>

#include "platform/Ads.h"
#include "platform/Animator.h"
#include "platform/BackKey.h"
#include "platform/DrawList.h"
#include "platform/InputFile.h"
#include "platform/JsonInput.h"
#include "platform/AudioClipInfo.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/SceneChange.h"
#include "platform/SceneLoader.h"
#include "platform/ScenePreparer.h"
#include "platform/Settings.h"
#include "platform/SmallBlocks.h"
#include "platform/SpriteInfo.h"
#include "platform/Tween.h"

namespace cp {
namespace {
// One per thread. The constructor, Frame and SwapInScene set it, so with several runtimes on a
// thread the last one that ran is current.
thread_local Runtime* gCurrent = nullptr;
// Game time is a sum of frame times; waits compare against it with this much slack, so that a
// wait of exactly n frames ends on the n-th frame despite rounding.
constexpr double kTimeSlack = 1e-6;

std::filesystem::path ScratchSettingsFile() {
    // The process id keeps two programs running at once from sharing one scratch file.
    return std::filesystem::temp_directory_path() / ("chillypops-scratch-" + std::to_string(::getpid())) / "settings.json";
}
} // namespace

Runtime::Runtime(RuntimeConfig config)
    : config_(std::move(config)), random_(config_.seed), screenW_(config_.screenWidth), screenH_(config_.screenHeight) {
    gCurrent = this;
    tweens_ = std::make_unique<TweenService>(*this);
    settings_ = std::make_unique<Settings>(config_.settingsFile.empty() ? ScratchSettingsFile() : config_.settingsFile);
    sprites_ = std::make_shared<SpriteLibrary>(config_.contentDir / "sprites");
    clips_ = std::make_unique<ClipLibrary>(config_.contentDir / "clips");
    pointer_ = std::make_unique<PointerRouter>(*this);
    audio_ = std::make_shared<SilentAudioDevice>();
    app_ = std::make_shared<AppServices>();
    // The clock function holds a plain pointer to this runtime, so it must not be called after the
    // runtime is gone.
    ads_ = std::make_shared<LocalAdsSdk>([this] { return time_; });
    sceneChange_ = std::make_unique<SceneChange>(*this);
}

Runtime::~Runtime() {
    // The OnDestroy hooks that Purge runs below may ask for Runtime::Current(), so this runtime
    // has to be the current one while its objects go. Unlike a scene swap, this destroys
    // persistent roots too.
    MakeCurrent();
    sceneChange_->Finish();
    for (auto& r : roots_) r->Destroy();
    Purge();
    roots_.clear();
    NoteStructureChange();
    if (gCurrent == this) gCurrent = nullptr;
}

Runtime& Runtime::Current() {
    if (!gCurrent) {
        LogError("no runtime is running");
        std::abort();
    }
    return *gCurrent;
}
Runtime* Runtime::CurrentOrNull() { return gCurrent; }
SharedState& CurrentSharedState() { return Runtime::Current().shared(); }
void Runtime::MakeCurrent() { gCurrent = this; }

void Runtime::SetAudioDevice(std::shared_ptr<AudioDevice> device) {
    // The sound stays off on the new device if it was off.
    if (device && audio_ && audio_->muted()) device->SetMuted(true);
    audio_ = std::move(device);
}
void Runtime::SetAppServices(std::shared_ptr<AppServices> services) { app_ = std::move(services); }
void Runtime::SetAds(std::shared_ptr<AdsSdk> sdk) { ads_ = std::move(sdk); }

// ---------------- frame ----------------

void Runtime::Frame(double dt, const InputState& input) {
    MakeCurrent();
    ++frame_;
    time_ += dt;
    // The sum is kept in double and only the single step is narrowed, so float rounding does not
    // pile up in time_.
    deltaTime_ = static_cast<float>(dt);
    input_.BeginFrame(input);
    PlayFrame();
    // After the whole frame, so that no loop over the old scene's components is still running when
    // the scene is replaced.
    sceneChange_->Step();
}

void Runtime::PlayFrame() {
    // What this frame adds (a press's effect, a hint's arrow) comes from kept blocks; a new scene,
    // changed to after it, from the heap.
    const blocks::PlayScope inPlay;
    // Before the pointer and the updates, so components present at the start of the frame have had
    // Start by then. One added later in the frame is passed over by RunUpdates until the next
    // frame has started it.
    StartNewComponents();
    RouteBackKey(*this);
    // While a full-screen advert is open the pointer is the advert's; the scene gets none of it.
    if (ads_->CoversScreen()) {
        // Only the change from up to down is a press; holding the pointer does not press again in
        // each frame.
        if (input_.state().held && !input_.wasHeld()) ads_->PressAt(pointer_->PixelToCanvas(input_.state().pointer));
    } else {
        pointer_->Route(input_);
    }
    RunUpdates();
    RunSequencesAndInvokes();
    ads_->DeliverEvents(time_);
    tweens_->Step(time_);
    Animators::StepAll(*this, deltaTime_);
    Particles::StepAll(*this, deltaTime_);
    Physics2D::StepTriggers(*this);
    // Last, so that what any step above destroyed stays allocated while later steps of the frame
    // may still hold pointers to it.
    Purge();
}

void Runtime::CollectActiveComponents(std::vector<Component*>& out) const {
    const std::vector<Component*>& live = Live();
    out.insert(out.end(), live.begin(), live.end());
}

// Lists the components in scene order, parents before their children. Roots and children are
// pushed in reverse because the stack pops the last one first: roots A (children B, C) and D come
// out as A, B, C, D. An inactive or destroyed object cuts off everything below it, but disabled
// components are listed, so callers test for those. The reference is to the kept list: code that
// calls hooks while looping takes a copy through CollectActiveComponents, since a hook may cause a
// rebuild.
const std::vector<Component*>& Runtime::Live() const {
    if (liveAt_ == structure_) {
#ifndef NDEBUG
        CheckLiveLists();
#endif
        return live_;
    }
    live_.clear();
    int order = 0;
    ScratchVectors<SceneObject*>::Lease lease(objectScratch_);
    std::vector<SceneObject*>& stack = *lease;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->active_ || o->destroyed_) continue;
        // The stamp tells LiveOrder that the order number comes from this walk and not from an
        // older one.
        o->liveAt_ = structure_;
        o->liveOrder_ = order++;
        for (auto& c : o->components_)
            if (!c->removed_) live_.push_back(c.get());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    liveAt_ = structure_;
    return live_;
}

// Checks the kept list against a fresh walk (debug builds): a change of structure that does not
// say so would leave components uncalled or called after they went.
void Runtime::CheckLiveLists() const {
    std::vector<Component*>& fresh = checkFresh_; // kept, so that the check allocates nothing either
    std::vector<SceneObject*>& stack = checkStack_;
    fresh.clear();
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->active_ || o->destroyed_) continue;
        for (auto& c : o->components_)
            if (!c->removed_) fresh.push_back(c.get());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    if (fresh != live_) {
        LogError("the kept list of live components is out of date: a change of the scene's structure was not noted");
        std::abort();
    }
}

// A slot must always come with the same test, because the list one call filled is handed to the
// next until the structure changes. Each entry is allocated on its own, so a list held by
// reference stays where it is when kindLists_ grows.
const std::vector<Component*>& Runtime::KindList(int slot, bool (*is)(Component&)) const {
    if (static_cast<std::size_t>(slot) >= kindLists_.size()) kindLists_.resize(static_cast<std::size_t>(slot) + 1);
    auto& entry = kindLists_[static_cast<std::size_t>(slot)];
    if (!entry) entry = std::make_unique<KindListEntry>();
    const std::vector<Component*>& live = Live();
    if (entry->at != structure_) {
        entry->items.clear();
        for (Component* c : live)
            if (is(*c)) entry->items.push_back(c);
        entry->at = structure_;
    }
    return entry->items;
}

int Runtime::LiveOrder(const SceneObject& o) const {
    // Called for its effect: it brings the stamps up to date. An object the walk did not reach,
    // being inactive, destroyed or below such a one, keeps an old stamp and gets -1.
    Live();
    return o.liveAt_ == structure_ ? o.liveOrder_ : -1;
}

void Runtime::ForEachObject(FunctionRef<void(SceneObject&)> fn, bool activeOnly) const {
    ScratchVectors<SceneObject*>::Lease lease(objectScratch_);
    std::vector<SceneObject*>& stack = *lease;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed_ || (activeOnly && !o->active_)) continue;
        // The children are read after the call, so those that fn adds to this object are visited
        // too, and an object that fn marks destroyed further on is skipped when its turn comes.
        fn(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
}

void Runtime::StartNewComponents() {
    ScratchVectors<Component*>::Lease comps(componentScratch_);
    CollectActiveComponents(*comps);
    // A Start earlier in the loop may switch off or remove a component further on, so each is
    // tested at its own turn against the structure the list was taken from.
    const uint64_t at = structure_;
    for (Component* c : *comps) {
        if (c->started_ || !c->awoken_ || !ActiveAndEnabledSince(*c, at)) continue;
        // Set before the call, so that a Start which leads back here cannot run twice.
        c->started_ = true;
        c->Start();
    }
}

void Runtime::RunUpdates() {
    // A leased copy: an Update may add or remove components without disturbing the loop.
    ScratchVectors<Component*>::Lease comps(componentScratch_);
    CollectActiveComponents(*comps);
    const uint64_t at = structure_;
    for (Component* c : *comps)
        if (c->started_ && ActiveAndEnabledSince(*c, at)) c->Update();
}

void Runtime::RunSequencesAndInvokes() {
    // Counted before the loop, so a sequence started by a resumed one waits for a later frame.
    // Going by index keeps the loop valid when the vector grows and moves.
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The local pointer keeps the sequence's record alive during resume(), even if the
        // sequence's own code makes its component let go of it.
        auto s = sequences_[i].lock();
        if (!s || s->done || !s->handle || s->handle.done()) continue;
        if (frame_ <= s->suspendedFrame || time_ + kTimeSlack < s->resumeAt) continue;
        s->handle.resume();
        if (s->handle.done()) s->done = true;
    }
    std::erase_if(sequences_, [](auto& w) {
        auto s = w.lock();
        return !s || s->done;
    });

    const std::size_t m = invokes_.size();
    for (std::size_t i = 0; i < m; ++i) {
        Invocation& inv = invokes_[i];
        if (inv.method.empty() || frame_ <= inv.frame || time_ + kTimeSlack < inv.due) continue;
        // The name is taken out before the call, because the method may schedule another call and
        // the growing vector would leave inv dangling. The empty name also marks the entry as
        // spent for the sweep below; clear() makes sure of it, as a moved-from string may hold
        // anything.
        std::string method = std::move(inv.method);
        inv.method.clear();
        auto c = inv.target.lock();
        if (!c || c->removed_ || c->object().destroyed()) continue;
        if (const MethodInfo* mi = c->Class().FindMethod(method)) mi->call(*c, 0);
        else c->object().ReportMissingMethod(method);
    }
    std::erase_if(invokes_, [](auto& inv) { return inv.method.empty() || inv.target.expired(); });
}

// The target is held weakly, so a waiting call keeps no component alive and lapses with it. The
// frame number makes even a delay of 0 wait for the next frame: scheduled in frame 10, it runs in
// frame 11.
void Runtime::ScheduleInvoke(Component& c, const std::string& method, double delay) {
    invokes_.push_back({c.weak_from_this(), method, time_ + delay, frame_});
}

void Runtime::Purge() {
    if (!purgeNeeded_) return;
    // Cleared before any hook runs, so a request made by an OnDestroy below is kept for the next
    // Purge.
    purgeNeeded_ = false;
    NoteStructureChange();
    // Detach destroyed objects first, then let them go.
    std::vector<std::shared_ptr<SceneObject>> dead;
    std::erase_if(roots_, [&](auto& r) {
        if (r->destroyed_) { dead.push_back(r); return true; }
        return false;
    });
    std::vector<SceneObject*> stack;
    // Only the surviving tree is walked. What lies below a destroyed object goes with it, through
    // DestroyObjectTree.
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        std::erase_if(o->children_, [&](auto& ch) {
            // The dead list now owns the object. Its parent link is cut, as the parent no longer
            // knows it.
            if (ch->destroyed_) { dead.push_back(ch); ch->parent_ = nullptr; return true; }
            return false;
        });
        o->PurgeRemovedComponents();
        for (auto& c : o->components_)
            std::erase_if(c->sequences_, [](auto& s) { return s->done; });
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    // The hooks run once everything is detached, so an OnDestroy that walks the scene meets only
    // what is left of it.
    for (auto& d : dead) DestroyObjectTree(*d);
    tweens_->DropDestroyed(); // before the objects are freed
    dead.clear();
}

// Children go before their parent's own components. The copied list keeps each component alive and
// the loop valid if a hook changes the object, and removed_ is set before OnDestroy so that the
// hook runs once. Sequences are dropped only after all the object's hooks have run.
void Runtime::DestroyObjectTree(SceneObject& o) {
    for (auto& ch : o.children_) DestroyObjectTree(*ch);
    auto comps = o.components_;
    for (auto& c : comps)
        if (!c->removed_) { c->removed_ = true; NoteStructureChange(); c->OnDestroy(); }
    for (auto& c : comps) c->sequences_.clear();
    // The index holds plain pointers, so the object must leave it before it is freed. Objects of a
    // scene built aside and never swapped in were not indexed.
    if (o.indexed_) UnindexName(o);
}

// ---------------- objects ----------------

SceneObject* Runtime::CreateObject(const std::string& name, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(*this, name);
    // An object built aside stays out of the index, so Find cannot return it while the old scene
    // still plays. The returned pointer does not own the object: its parent, roots_ or builtAside_
    // does.
    if (!buildingAside_) IndexName(*o);
    o->parent_ = parent;
    if (parent) parent->children_.push_back(o);
    else (buildingAside_ ? builtAside_ : roots_).push_back(o);
    NoteStructureChange();
    return o.get();
}

void Runtime::IndexName(SceneObject& o) {
    NamedObjects& named = names_[o.name_];
    o.nameSlot_ = named.objects.size();
    named.objects.push_back(&o);
    o.indexed_ = true;
}

// Leaves a hole, so the slots of the other objects stay right and nothing is searched. Holes are
// closed once they are more than half: of 5 objects, the third to go (3 * 2 > 5) packs the list
// down to 2. When only holes remain, the name itself is dropped.
void Runtime::UnindexName(SceneObject& o) {
    auto it = names_.find(o.name_);
    if (it != names_.end() && o.nameSlot_ < it->second.objects.size() && it->second.objects[o.nameSlot_] == &o) {
        NamedObjects& named = it->second;
        named.objects[o.nameSlot_] = nullptr;
        if (++named.holes == named.objects.size()) names_.erase(it);
        else if (named.holes * 2 > named.objects.size()) CloseHoles(named);
    }
    o.indexed_ = false;
}

void Runtime::CloseHoles(NamedObjects& named) {
    // Keeps the order, so Find still prefers the object indexed first; the slots are then numbered
    // anew to match.
    std::erase(named.objects, nullptr);
    for (std::size_t i = 0; i < named.objects.size(); ++i) named.objects[i]->nameSlot_ = i;
    named.holes = 0;
}

// Among several active objects of a name, the one indexed first wins, not the one highest in the
// tree.
SceneObject* Runtime::Find(const std::string& name) const {
    auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    for (SceneObject* o : it->second.objects)
        if (o && o->activeInHierarchy()) return o;
    return nullptr;
}

SceneObject* Runtime::FindAny(const std::string& name) const {
    // An active object wins over an inactive one indexed before it. The second search passes over
    // objects that are destroyed but not yet purged.
    if (auto* o = Find(name)) return o;
    auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    for (SceneObject* o : it->second.objects)
        if (o && !o->destroyed_) return o;
    return nullptr;
}

// The list has no holes but may include inactive objects and destroyed ones awaiting Purge. It is
// the index's own list, so it must not be held while objects of that name are made or purged.
const std::vector<SceneObject*>& Runtime::Named(const std::string& name) const {
    static const std::vector<SceneObject*> none;
    auto it = names_.find(name);
    if (it == names_.end()) return none;
    if (it->second.holes != 0) CloseHoles(it->second);
    return it->second.objects;
}

void Runtime::AdoptRoot(std::shared_ptr<SceneObject> o) {
    roots_.push_back(std::move(o));
    NoteStructureChange();
}

std::shared_ptr<SceneObject> Runtime::ReleaseRoot(SceneObject& o) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &o; });
    if (it == roots_.end()) return nullptr;
    // Shares the ownership before the root leaves the list; the caller must give the object its
    // next owner. Its name stays in the index.
    auto keep = *it;
    roots_.erase(it);
    NoteStructureChange();
    return keep;
}

Camera* Runtime::mainCamera() const {
    // The last answer stands while that camera is still main and active, so switching on a second
    // main camera does not take over from it.
    if (auto* c = mainCamera_.get(); c && c->isMain && c->isActiveAndEnabled()) return c;
    Camera* found = nullptr;
    for (Component* c : LiveComponents<Camera>())
        if (auto* cam = static_cast<Camera*>(c); cam->isMain && cam->enabled()) {
            found = cam;
            break;
        }
    mainCamera_ = found;
    return found;
}

// ---------------- scenes ----------------

std::filesystem::path Runtime::ScenePath(int buildIndex) const {
    std::error_code ec;
    const auto dir = config_.contentDir / "scenes";
    // The dash belongs to the prefix: index 1 matches "1-" but not "10-". A folder that cannot be
    // read ends the loop through ec and gives an empty path.
    const std::string prefix = std::to_string(buildIndex) + "-";
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && it->path().extension() == ".json") return it->path();
    }
    return {};
}

void Runtime::LoadScene(int buildIndex) { sceneChange_->Ask(buildIndex); }
bool Runtime::LoadSceneNow(int buildIndex) { return sceneChange_->Now(buildIndex); }
bool Runtime::ReplaceScene(const SceneData& data, int buildIndex) { return sceneChange_->Now(data, buildIndex); }
void Runtime::SetScenePreparer(std::shared_ptr<ScenePreparer> preparer) { sceneChange_->SetPreparer(std::move(preparer)); }
bool Runtime::sceneSwapWaiting() const { return sceneChange_->preparing() && sceneChange_->underWay(); }

std::vector<std::shared_ptr<SceneObject>> Runtime::BuildSceneAside(const SceneData& data) {
    // While this is set, CreateObject puts new roots into builtAside_ and names nothing, so the
    // running scene does not see them.
    buildingAside_ = true;
    BuildScene(*this, data);
    buildingAside_ = false;
    return std::move(builtAside_);
}

void Runtime::DropSceneAside(std::vector<std::shared_ptr<SceneObject>>& roots) {
    // These roots never were in roots_, so Purge would not find them; their hooks run here
    // instead.
    for (auto& r : roots) DestroyObjectTree(*r);
    roots.clear();
}

// Takes its scene from aside when given, and reads data only otherwise, so one of the two must be
// there. The old scene is purged before the new one is named and woken, so an Awake hook that
// searches by name does not find leftovers.
void Runtime::SwapInScene(const SceneData* data, std::vector<std::shared_ptr<SceneObject>>* aside, int buildIndex) {
    MakeCurrent();
    for (auto& r : std::vector(roots_))
        if (!r->persistent_) r->Destroy();
    Purge();
    std::vector<SceneObject*> roots;
    if (aside) {
        // Named in the order they were made, as BuildScene would have named them.
        std::vector<SceneObject*> stack;
        for (auto it = aside->rbegin(); it != aside->rend(); ++it) stack.push_back(it->get());
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            IndexName(*o);
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
        }
        for (auto& r : *aside) {
            roots.push_back(r.get());
            roots_.push_back(std::move(r));
        }
        aside->clear();
        NoteStructureChange();
    } else {
        roots = BuildScene(*this, *data);
    }
    sceneIndex_ = buildIndex;
    ++scenesLoaded_;
    // Woken last, when the roots, the names and the scene index are those of the new scene, since
    // Awake may ask for any of them.
    for (SceneObject* r : roots) AwakeTree(*r);
    PrepareSteadyFrames();
}

// What the scene's frames keep and reuse is made as it starts, with room to spare: a frame in
// which the child's press starts a sequence or a hint adds a component to an object asks the heap
// for nothing, even the first time.
void Runtime::PrepareSteadyFrames() {
    blocks::Stock();
    KeepRoomForLogLines();
    const std::size_t live = Live().size();
    // Half as much again and 64 more: 100 live components give room for 214.
    const std::size_t room = live + live / 2 + 64;
    live_.reserve(room);
    componentScratch_.Reserve(4, room);
    heldComponentScratch_.Reserve(2, room);
    std::size_t objects = 0;
    ForEachObject([&](SceneObject& o) {
        ++objects;
        // Inactive objects are included, as they may be switched on in play.
        o.components_.reserve(o.components_.size() + 2);
    }, false);
    objectScratch_.Reserve(4, objects + objects / 2 + 64);
    checkFresh_.reserve(room); // the debug builds' check of the kept list, alike
    checkStack_.reserve(objects + objects / 2 + 64);
    // Every kind's list, with room for a few: a kind first asked for in play (the effect a hint
    // adds) finds its list made.
    constexpr std::size_t kKindSlots = 256;
    // A starting size, not a limit: KindList grows the table for a higher slot.
    if (kindLists_.size() < kKindSlots) kindLists_.resize(kKindSlots);
    for (auto& entry : kindLists_) {
        if (!entry) entry = std::make_unique<KindListEntry>();
        entry->items.reserve(entry->items.size() + 8);
    }
    sequences_.reserve(sequences_.size() + 64);
    invokes_.reserve(invokes_.size() + 32);
}

void Runtime::AwakeTree(SceneObject& root) {
    if (!root.activeInHierarchy()) return;
    // Every object of the tree is woken before any is enabled, so a creation hook can find the
    // other objects of its scene.
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (!o->active_ || o->destroyed_) continue;
        order.push_back(o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    for (SceneObject* o : order) {
        auto comps = o->components_;
        // The component list is copied because Awake may add to it, and the flag is set before the
        // call so that no component is woken twice.
        for (auto& c : comps)
            if (!c->awoken_ && !c->removed_ && !o->destroyed_) { c->awoken_ = true; c->Awake(); }
    }
    for (SceneObject* o : order) {
        auto comps = o->components_;
        // Tested again, because an Awake above may have disabled, removed or switched off what the
        // first pass collected.
        for (auto& c : comps)
            if (c->enabled_ && !c->removed_ && o->activeInHierarchy()) c->OnEnable();
    }
}

// ---------------- assets ----------------

double Runtime::ClipLength(const std::string& clip) {
    auto it = clipLengths_.find(clip);
    if (it != clipLengths_.end()) return it->second;
    std::string error;
    const double len = ClipFileLength(config_.contentDir, clip, error).value_or(0);
    if (!error.empty())
        LogWarning("sound \"" + OneLine(clip, 2 * kQuotedChars) + "\" cannot be read from " + (config_.contentDir / "sounds").string() + ": " + error);
    // A failed read is kept as length 0, so the file is not tried again and the warning comes once
    // for each clip.
    clipLengths_[clip] = len;
    return len;
}

void Runtime::ReadClipLengthAhead(const std::string& clip) {
    if (clip.empty() || clipLengths_.contains(clip)) return;
    std::string error;
    // A failure is neither kept nor reported here, so the first ClipLength call tries again and
    // gives the warning.
    if (auto len = ClipFileLength(config_.contentDir, clip, error)) clipLengths_[clip] = *len;
}

std::shared_ptr<Material> Runtime::SharedMaterial(const std::string& name) {
    // A name not seen before gets an entry at once, so every name yields a material, with the
    // default white tint until someone changes it.
    auto& m = materials_[name];
    if (!m) {
        m = std::make_shared<Material>();
        m->name = name;
    }
    return m;
}

} // namespace cp
