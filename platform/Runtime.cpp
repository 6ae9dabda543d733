#include "platform/Runtime.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <unistd.h>

#include "platform/Ads.h"
#include "platform/Animator.h"
#include "platform/DrawList.h"
#include "platform/AudioClipInfo.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics2D.h"
#include "platform/PointerRouter.h"
#include "platform/Rendering.h"
#include "platform/SceneLoader.h"
#include "platform/ScenePreparer.h"
#include "platform/Settings.h"
#include "platform/SpriteInfo.h"
#include "platform/Tween.h"
#include "platform/compat/Threads.h"

namespace cp {
namespace {
thread_local Runtime* gCurrent = nullptr;
// Game time is a sum of frame times; waits compare against it with this much slack, so that a
// wait of exactly n frames ends on the n-th frame despite rounding.
constexpr double kTimeSlack = 1e-6;

std::filesystem::path ScratchSettingsFile() {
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
    ads_ = std::make_shared<LocalAdsSdk>([this] { return time_; });
}

Runtime::~Runtime() {
    MakeCurrent();
    if (asyncLoad_.valid()) asyncLoad_.wait();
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
    deltaTime_ = static_cast<float>(dt);
    input_.BeginFrame(input);
    StartNewComponents();
    // While a full-screen advert is open the pointer is the advert's; the scene gets none of it.
    if (ads_->CoversScreen()) {
        if (input_.state().held && !input_.wasHeld()) ads_->PressAt(pointer_->PixelToCanvas(input_.state().pointer));
    } else {
        pointer_->Route();
    }
    RunUpdates();
    RunSequencesAndInvokes();
    ads_->DeliverEvents(time_);
    tweens_->Step(time_);
    Animators::StepAll(*this, deltaTime_);
    Particles::StepAll(*this, deltaTime_);
    Physics2D::StepTriggers(*this);
    Purge();
    ChangeSceneIfRequested();
}

void Runtime::CollectActiveComponents(std::vector<Component*>& out) const {
    const std::vector<Component*>& live = Live();
    out.insert(out.end(), live.begin(), live.end());
}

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
        fn(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
}

void Runtime::StartNewComponents() {
    ScratchVectors<Component*>::Lease comps(componentScratch_);
    CollectActiveComponents(*comps);
    const uint64_t at = structure_;
    for (Component* c : *comps) {
        if (c->started_ || !c->awoken_ || !ActiveAndEnabledSince(*c, at)) continue;
        c->started_ = true;
        c->Start();
    }
}

void Runtime::RunUpdates() {
    ScratchVectors<Component*>::Lease comps(componentScratch_);
    CollectActiveComponents(*comps);
    const uint64_t at = structure_;
    for (Component* c : *comps)
        if (c->started_ && ActiveAndEnabledSince(*c, at)) c->Update();
}

void Runtime::RunSequencesAndInvokes() {
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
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
        std::string method = std::move(inv.method);
        inv.method.clear();
        auto c = inv.target.lock();
        if (!c || c->removed_ || c->object().destroyed()) continue;
        if (const MethodInfo* mi = c->Class().FindMethod(method)) mi->call(*c, 0);
        else c->object().ReportMissingMethod(method);
    }
    std::erase_if(invokes_, [](auto& inv) { return inv.method.empty() || inv.target.expired(); });
}

void Runtime::ScheduleInvoke(Component& c, const std::string& method, double delay) {
    invokes_.push_back({c.weak_from_this(), method, time_ + delay, frame_});
}

void Runtime::Purge() {
    if (!purgeNeeded_) return;
    purgeNeeded_ = false;
    NoteStructureChange();
    // Detach destroyed objects first, then let them go.
    std::vector<std::shared_ptr<SceneObject>> dead;
    std::erase_if(roots_, [&](auto& r) {
        if (r->destroyed_) { dead.push_back(r); return true; }
        return false;
    });
    std::vector<SceneObject*> stack;
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        std::erase_if(o->children_, [&](auto& ch) {
            if (ch->destroyed_) { dead.push_back(ch); ch->parent_ = nullptr; return true; }
            return false;
        });
        o->PurgeRemovedComponents();
        for (auto& c : o->components_)
            std::erase_if(c->sequences_, [](auto& s) { return s->done; });
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    for (auto& d : dead) DestroyObjectTree(*d);
    tweens_->DropDestroyed(); // before the objects are freed
    dead.clear();
}

void Runtime::DestroyObjectTree(SceneObject& o) {
    for (auto& ch : o.children_) DestroyObjectTree(*ch);
    auto comps = o.components_;
    for (auto& c : comps)
        if (!c->removed_) { c->removed_ = true; NoteStructureChange(); c->OnDestroy(); }
    for (auto& c : comps) c->sequences_.clear();
    if (o.indexed_) UnindexName(o);
}

// ---------------- objects ----------------

SceneObject* Runtime::CreateObject(const std::string& name, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(*this, name);
    IndexName(*o);
    o->parent_ = parent;
    if (parent) parent->children_.push_back(o);
    else roots_.push_back(o);
    NoteStructureChange();
    return o.get();
}

void Runtime::IndexName(SceneObject& o) {
    names_[o.name_].push_back(&o);
    o.indexed_ = true;
}

void Runtime::UnindexName(SceneObject& o) {
    auto it = names_.find(o.name_);
    if (it != names_.end()) {
        std::erase(it->second, &o);
        if (it->second.empty()) names_.erase(it);
    }
    o.indexed_ = false;
}

SceneObject* Runtime::Find(const std::string& name) const {
    auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (o->activeInHierarchy()) return o;
    return nullptr;
}

SceneObject* Runtime::FindAny(const std::string& name) const {
    if (auto* o = Find(name)) return o;
    auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (!o->destroyed_) return o;
    return nullptr;
}

const std::vector<SceneObject*>& Runtime::Named(const std::string& name) const {
    static const std::vector<SceneObject*> none;
    auto it = names_.find(name);
    return it == names_.end() ? none : it->second;
}

void Runtime::AdoptRoot(std::shared_ptr<SceneObject> o) {
    roots_.push_back(std::move(o));
    NoteStructureChange();
}

std::shared_ptr<SceneObject> Runtime::ReleaseRoot(SceneObject& o) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &o; });
    if (it == roots_.end()) return nullptr;
    auto keep = *it;
    roots_.erase(it);
    NoteStructureChange();
    return keep;
}

Camera* Runtime::mainCamera() const {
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
    const std::string prefix = std::to_string(buildIndex) + "-";
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
        auto name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".json") return e.path();
    }
    return {};
}

void Runtime::LoadScene(int buildIndex) { pendingScene_ = buildIndex; }

void Runtime::LoadSceneAsync(int buildIndex) {
    if (preparer_) { // every change goes through the background read then
        pendingScene_ = buildIndex;
        return;
    }
    if (asyncLoad_.valid()) {
        LogWarning("scene " + std::to_string(asyncScene_) + " is already loading; scene " + std::to_string(buildIndex) + " is not started");
        return;
    }
    auto path = ScenePath(buildIndex);
    if (path.empty()) {
        LogError("there is no scene " + std::to_string(buildIndex) + " in " + (config_.contentDir / "scenes").string());
        return;
    }
    asyncScene_ = buildIndex;
    // Reading and checking the file is pure work on data; the objects are built on this thread.
    asyncLoad_ = compat::RunAside([path] { return ReadSceneFile(path); });
}

bool Runtime::LoadSceneNow(int buildIndex) {
    auto path = ScenePath(buildIndex);
    if (path.empty()) {
        LogError("there is no scene " + std::to_string(buildIndex) + " in " + (config_.contentDir / "scenes").string() +
                 "; the current scene stays");
        return false;
    }
    auto result = ReadSceneFile(path);
    if (!result.data) {
        LogError(result.error + "; the current scene stays");
        return false;
    }
    return ReplaceScene(*result.data, buildIndex);
}

void Runtime::ChangeSceneIfRequested() {
    if (preparer_) {
        ChangeSceneAside();
        return;
    }
    if (asyncLoad_.valid()) {
        bool ready = config_.deterministicLoads ||
                     asyncLoad_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (ready) {
            SceneReadResult result = asyncLoad_.get();
            if (result.data) {
                pendingScene_ = -1;
                ReplaceScene(*result.data, asyncScene_);
                return;
            }
            LogError(result.error + "; the current scene stays");
        }
    }
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        pendingScene_ = -1;
        LoadSceneNow(index);
    }
}

bool Runtime::StartReading(int buildIndex) {
    auto path = ScenePath(buildIndex);
    if (path.empty()) {
        LogError("there is no scene " + std::to_string(buildIndex) + " in " + (config_.contentDir / "scenes").string() +
                 "; the current scene stays");
        return false;
    }
    asyncScene_ = buildIndex;
    asyncLoad_ = compat::RunAside([path] { return ReadSceneFile(path); });
    return true;
}

void Runtime::ChangeSceneAside() {
    if (pendingScene_ >= 0) {
        const int index = std::exchange(pendingScene_, -1);
        const bool onItsWay = (asyncLoad_.valid() && asyncScene_ == index) || (ready_ && readyScene_ == index);
        if (!onItsWay) { // the newest request wins over one still on its way
            ready_.reset();
            if (asyncLoad_.valid()) asyncLoad_.get();
            StartReading(index);
        }
    }
    if (asyncLoad_.valid() &&
        (config_.deterministicLoads || asyncLoad_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
        SceneReadResult result = asyncLoad_.get();
        if (!result.data) {
            LogError(result.error + "; the current scene stays");
        } else if (std::string problem = CheckAnimationEvents(*result.data, *clips_); !problem.empty()) {
            LogError(problem + "; the current scene stays");
        } else {
            ready_ = std::move(result.data);
            readyScene_ = asyncScene_;
            readySince_ = time_;
            BeginPreparing(*ready_);
        }
    }
    if (ready_ && (preparer_->Ready() || time_ + kTimeSlack >= readySince_ + kMaxSwapWait)) {
        const std::shared_ptr<SceneData> data = std::move(ready_);
        ready_.reset();
        ReplaceScene(*data, readyScene_);
    }
}

void Runtime::BeginPreparing(const SceneData& data) {
    RuntimeConfig config;
    config.contentDir = config_.contentDir;
    config.seed = config_.seed;
    config.screenWidth = screenW_;
    config.screenHeight = screenH_;
    {
        // Its objects as the file sets them; no hook runs, so nothing of the game is touched.
        Runtime preview(config);
        preview.sprites_ = sprites_; // the infos the draw list points at outlive the preview
        BuildScene(preview, data);
        preparer_->Begin(BuildSceneDrawList(preview));
    }
    MakeCurrent();
}

bool Runtime::ReplaceScene(const SceneData& data, int buildIndex) {
    MakeCurrent();
    if (std::string problem = CheckAnimationEvents(data, *clips_); !problem.empty()) {
        LogError(problem + "; the current scene stays");
        return false;
    }
    for (auto& r : std::vector(roots_))
        if (!r->persistent_) r->Destroy();
    Purge();
    auto roots = BuildScene(*this, data);
    sceneIndex_ = buildIndex;
    ++scenesLoaded_;
    for (SceneObject* r : roots) AwakeTree(*r);
    return true;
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
        for (auto& c : comps)
            if (!c->awoken_ && !c->removed_ && !o->destroyed_) { c->awoken_ = true; c->Awake(); }
    }
    for (SceneObject* o : order) {
        auto comps = o->components_;
        for (auto& c : comps)
            if (c->enabled_ && !c->removed_ && o->activeInHierarchy()) c->OnEnable();
    }
}

// ---------------- assets ----------------

namespace {
// The length of content/sounds/CLIP.ogg or .wav; `error` says why there is none.
std::optional<double> ClipFileLength(const std::filesystem::path& contentDir, const std::string& clip, std::string& error) {
    error = "no file";
    for (const char* ext : {".ogg", ".wav"}) {
        auto file = contentDir / "sounds" / (clip + ext);
        if (!std::filesystem::exists(file)) continue;
        if (auto l = ReadClipLength(file, error)) {
            error.clear();
            return l;
        }
        break;
    }
    return std::nullopt;
}
} // namespace

double Runtime::ClipLength(const std::string& clip) {
    auto it = clipLengths_.find(clip);
    if (it != clipLengths_.end()) return it->second;
    std::string error;
    const double len = ClipFileLength(config_.contentDir, clip, error).value_or(0);
    if (!error.empty())
        LogWarning("sound \"" + clip + "\" cannot be read from " + (config_.contentDir / "sounds").string() + ": " + error);
    clipLengths_[clip] = len;
    return len;
}

void Runtime::ReadClipLengthAhead(const std::string& clip) {
    if (clip.empty() || clipLengths_.contains(clip)) return;
    std::string error;
    if (auto len = ClipFileLength(config_.contentDir, clip, error)) clipLengths_[clip] = *len;
}

std::shared_ptr<Material> Runtime::SharedMaterial(const std::string& name) {
    auto& m = materials_[name];
    if (!m) {
        m = std::make_shared<Material>();
        m->name = name;
    }
    return m;
}

} // namespace cp
