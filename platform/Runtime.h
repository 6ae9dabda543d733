#pragma once
// The scene runtime: owns the objects of the running scene and of the ones kept across loads,
// runs one frame over them in a fixed order, and gives components the services they need.
//
// Frame order: input, start of new components, pointer routing (one PointerEvent, see
// PointerRouter.h), per-frame hooks, sequences and
// delayed calls, events of the ads SDK, tweens, animators and particles, trigger checks, deferred
// destruction, scene change. The back end draws after the frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/AppServices.h"
#include "platform/AudioDevice.h"
#include "platform/FunctionRef.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/SceneLoader.h"
#include "platform/SceneObject.h"
#include "platform/Scratch.h"
#include "platform/SharedState.h"

namespace cp {

class AdsSdk;
class Camera;
class TweenService;
class Settings;
class SpriteLibrary;
class ClipLibrary;
class PointerRouter;
class ScenePreparer;
class SceneChange;
struct SceneData;
struct SceneReadResult;
struct Material;

struct RuntimeConfig {
    std::filesystem::path contentDir;  // holds scenes/, sprites/, sounds/, clips/
    std::filesystem::path settingsFile; // empty: settings are kept in memory only
    uint32_t seed = 1;
    int screenWidth = 1280, screenHeight = 723;
    // Wait for a background scene load to finish at the next frame instead of polling it, so that
    // walkthroughs run the same on every machine.
    bool deterministicLoads = false;
};

class Runtime {
public:
    explicit Runtime(RuntimeConfig config);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime that components of this thread talk to (the last one made, or set).
    static Runtime& Current();
    static Runtime* CurrentOrNull();
    void MakeCurrent();

    // One frame of `dt` game seconds.
    void Frame(double dt, const InputState& input);
    // The next frame's start step run ahead: the components not started yet start now (a window
    // does this before its first frame, so that it can prepare what that frame will show).
    void StartPendingComponents() { StartNewComponents(); }

    // --- objects ---
    SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
    // The first active object with this name, or nullptr. Uses the name index, not a scan.
    SceneObject* Find(const std::string& name) const;
    // Like Find, but also finds inactive objects (for tools and walkthroughs).
    SceneObject* FindAny(const std::string& name) const;
    // Every object of that name that is not destroyed, active or not (the name index, no scan).
    const std::vector<SceneObject*>& Named(const std::string& name) const;
    const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
    // Every live object of every root, parents before children, in scene order.
    void ForEachObject(FunctionRef<void(SceneObject&)> fn, bool activeOnly) const;

    // --- scenes (see SceneChange.h) ---
    // Asks for the scene: it replaces the running one at the end of this frame, or, with a scene
    // preparer, at a frame's end once its pictures are made. A missing or broken scene file is
    // reported and the running scene stays.
    void LoadScene(int buildIndex);
    // A back end that draws: every scene change builds the next scene aside and shows the
    // preparer what it may show, and the running scene plays on until the preparer is ready (at
    // most kMaxSwapWait game seconds). Null: scenes change in the frame that asked (headless
    // runs, tests).
    void SetScenePreparer(std::shared_ptr<ScenePreparer> preparer);
    static constexpr double kMaxSwapWait = 0.3;
    // With a scene preparer, a scene asked for is not in yet: a walkthrough holds its script
    // meanwhile, as the child's next move would come once the scene is there. (Without one, a
    // scene asked for is in at the end of the frame.)
    bool sceneSwapWaiting() const;
    // Replaces the scene now (start-up and tests). False, with a logged reason, on failure.
    bool LoadSceneNow(int buildIndex);
    // Instantiates already-read scene data now (tests build scenes from strings this way). False,
    // with a logged reason, when its animation events name methods its objects lack.
    bool ReplaceScene(const SceneData& data, int buildIndex);
    int sceneIndex() const { return sceneIndex_; }
    // Counts the scenes built so far (a scene loaded again counts again).
    uint64_t scenesLoaded() const { return scenesLoaded_; }
    std::filesystem::path ScenePath(int buildIndex) const; // empty when there is none
    bool deterministicLoads() const { return config_.deterministicLoads; }

    // --- time, input, randomness ---
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    long long frameCount() const { return frame_; }
    Input& input() { return input_; }
    Random& random() { return random_; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void SetScreenSize(int w, int h) { screenW_ = w; screenH_ = h; }
    Camera* mainCamera() const;

    // --- services ---
    // What outlives scenes but not this runtime: the game's shared objects and class-wide fields.
    SharedState& shared() { return shared_; }
    TweenService& tweens() { return *tweens_; }
    Settings& settings() { return *settings_; }
    SpriteLibrary& sprites() { return *sprites_; }
    ClipLibrary& clips() { return *clips_; }
    AudioDevice& audio() { return *audio_; }
    const std::shared_ptr<AudioDevice>& audioDevice() const { return audio_; }
    void SetAudioDevice(std::shared_ptr<AudioDevice> device); // keeps the sound off if it was
    AppServices& app() { return *app_; }
    void SetAppServices(std::shared_ptr<AppServices> services);
    // The ads SDK (our local one unless a back end sets another); its events are delivered
    // each frame after the sequences and delayed calls.
    AdsSdk& ads() { return *ads_; }
    void SetAds(std::shared_ptr<AdsSdk> sdk);
    const std::filesystem::path& contentDir() const { return config_.contentDir; }
    // Length of a sound clip in seconds (0 when it cannot be read; reported once).
    double ClipLength(const std::string& clip);
    // Reads the clip's length ahead (a scene's sources as it starts), so that its first play
    // reads no file; a clip that cannot be read is left to ClipLength to report.
    void ReadClipLengthAhead(const std::string& clip);
    // A material shared by every renderer that names it; made on first use.
    std::shared_ptr<Material> SharedMaterial(const std::string& name);

    // --- used by components ---
    void ScheduleInvoke(Component& c, const std::string& method, double delay);
    void RegisterSequence(const std::shared_ptr<SequenceState>& s) { sequences_.push_back(s); }
    PointerRouter& pointer() { return *pointer_; }
    // Collider pairs that touched at the last trigger check, sorted.
    std::vector<std::pair<const void*, const void*>>& touchingPairs() { return touchingPairs_; }

    // The live components of active objects, parents before children, in scene order.
    void CollectActiveComponents(std::vector<Component*>& out) const;
    // The same, only those that are a T (or of a class derived from it). Both lists are kept from
    // call to call and made again after the scene's structure changed (an object made, destroyed,
    // switched on or off or given another parent; a component added or removed), so a steady
    // frame walks no tree. The list changes with the scene: read it in place only where nothing
    // that is called can change the scene, and copy it (CollectActiveComponents) elsewhere.
    template <class T> const std::vector<Component*>& LiveComponents() const;
    // Where a live object (active, not destroyed, under active parents) comes in scene order,
    // parents first; -1 for any other.
    int LiveOrder(const SceneObject& o) const;
    // Called wherever the scene's structure changes.
    void NoteStructureChange() { ++structure_; }
    uint64_t structureVersion() const { return structure_; }
    // For a component of a list taken when the structure was at `at`: is it active and enabled
    // now? While nothing has changed since, its object is still live and only its own flag can
    // have changed.
    bool ActiveAndEnabledSince(const Component& c, uint64_t at) const {
        return structure_ == at ? c.enabled() : c.isActiveAndEnabled();
    }
    // Vectors kept from frame to frame for walks and calls (see Scratch.h).
    ScratchVectors<Component*>& componentScratch() const { return componentScratch_; }
    ScratchVectors<std::shared_ptr<Component>>& heldComponentScratch() const { return heldComponentScratch_; }
    ScratchVectors<SceneObject*>& objectScratch() const { return objectScratch_; }

    // Internal bookkeeping called by SceneObject.
    void IndexName(SceneObject& o);
    void UnindexName(SceneObject& o);
    void NoteRemoval() { purgeNeeded_ = true; }
    long long NextSerial() { return ++serial_; }
    void AdoptRoot(std::shared_ptr<SceneObject> o);
    std::shared_ptr<SceneObject> ReleaseRoot(SceneObject& o);

private:
    void StartNewComponents();
    void RunUpdates();
    void RunSequencesAndInvokes();
    void Purge();
    void DestroyObjectTree(SceneObject& o);
    void AwakeTree(SceneObject& o);
    // SceneChange's steps. The objects of `data` as its file sets them, outside the scene: not
    // live, not found by name, no hook run.
    friend class SceneChange;
    std::vector<std::shared_ptr<SceneObject>> BuildSceneAside(const SceneData& data);
    void DropSceneAside(std::vector<std::shared_ptr<SceneObject>>& roots);
    // The running scene (all but the objects kept across loads) goes and the new one comes in and
    // wakes: the roots built aside when given, else `data` built now.
    void SwapInScene(const SceneData* data, std::vector<std::shared_ptr<SceneObject>>* aside, int buildIndex);

    RuntimeConfig config_;
    SharedState shared_; // first, so that it outlives everything a component could reach from it
    std::vector<std::shared_ptr<SceneObject>> roots_;
    // Objects by name in the order they were made. A removed one leaves a hole (its slot is kept
    // in the object), filled in when holes are half the list: many objects of one name come and
    // go in constant time each.
    struct NamedObjects {
        std::vector<SceneObject*> objects;
        std::size_t holes = 0;
    };
    mutable std::unordered_map<std::string, NamedObjects> names_;
    static void CloseHoles(NamedObjects& named);
    std::vector<std::weak_ptr<SequenceState>> sequences_;
    struct Invocation {
        std::weak_ptr<Component> target;
        std::string method;
        double due;
        long long frame;
    };
    std::vector<Invocation> invokes_;
    std::unique_ptr<TweenService> tweens_;
    std::unique_ptr<Settings> settings_;
    std::shared_ptr<SpriteLibrary> sprites_; // shared with the runtime a scene is prepared in
    std::unique_ptr<ClipLibrary> clips_;
    std::unique_ptr<PointerRouter> pointer_;
    std::shared_ptr<AudioDevice> audio_;
    std::shared_ptr<AppServices> app_;
    std::shared_ptr<AdsSdk> ads_;
    std::map<std::string, double> clipLengths_;
    std::map<std::string, std::shared_ptr<Material>> materials_;
    Input input_;
    Random random_;
    double time_ = 0;
    float deltaTime_ = 0;
    long long frame_ = 0;
    long long serial_ = 0;
    int screenW_, screenH_;
    int sceneIndex_ = -1;
    uint64_t scenesLoaded_ = 0;
    std::unique_ptr<SceneChange> sceneChange_;
    bool buildingAside_ = false;
    std::vector<std::shared_ptr<SceneObject>> builtAside_;
    bool purgeNeeded_ = false;
    std::vector<std::shared_ptr<SceneObject>> dying_;
    const std::vector<Component*>& Live() const;
    const std::vector<Component*>& KindList(int slot, bool (*is)(Component&)) const;
    void CheckLiveLists() const;
    void PrepareSteadyFrames();
    void PlayFrame();
    uint64_t structure_ = 1; // moved on by every change of the scene's structure
    mutable uint64_t liveAt_ = 0;
    mutable std::vector<Component*> live_;
    mutable std::vector<Component*> checkFresh_;
    mutable std::vector<SceneObject*> checkStack_;
    struct KindListEntry {
        uint64_t at = 0;
        std::vector<Component*> items;
    };
    mutable std::vector<std::unique_ptr<KindListEntry>> kindLists_; // by kind slot; the lists stay where they are
    mutable ComponentRef<Camera> mainCamera_;
    std::vector<std::pair<const void*, const void*>> touchingPairs_;
    mutable ScratchVectors<SceneObject*> objectScratch_;
    mutable ScratchVectors<Component*> componentScratch_;
    mutable ScratchVectors<std::shared_ptr<Component>> heldComponentScratch_;
};

template <class T> const std::vector<Component*>& Runtime::LiveComponents() const {
    return KindList(detail::KindOf<T>(), [](Component& c) { return c.As<T>() != nullptr; });
}

// Short forms for game code.
inline Runtime& Rt() { return Runtime::Current(); }
inline SceneObject* Find(const std::string& name) { return Runtime::Current().Find(name); }

} // namespace cp
