#include "platform/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/Ads.h"
#include "platform/Language.h"
#include "platform/ParticleSystem.h"
#include "platform/PointerRouter.h"
#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"
#include "platform/Ui.h"

namespace cp {

// The matrix filled in by Presentation counts only when the call returns true; otherwise the
// object's own transform is returned as it is.
Mat4 DrawnTransform(Runtime& rt, const SceneObject& o) {
    Mat4 world = o.transform().localToWorld();
    Mat4 look;
    if (rt.pointer().feedback().Presentation(o, rt.time(), look)) world = look * world;
    return world;
}

namespace {
// Whether a canvas's items show in a frame drawn now.
bool CanvasShown(const Canvas& cv) { return cv.enabled() && cv.object().activeInHierarchy(); }

constexpr Color kDisabledButtonTint{0.78f, 0.78f, 0.78f, 0.5f};
// Room for a resource path and a label (the longest of the game's are under 70 letters) in a new
// item, so that items that change places as the lists grow and shrink rarely need a longer buffer.
constexpr std::size_t kSpriteRoom = 47, kTextRoom = 95;
// Items the ads SDK may lay over a scene (a banner, an interstitial card and their labels).
constexpr std::size_t kOverlayRoom = 16;

// An item kept from an earlier frame starts afresh, keeping its strings' buffers.
void Reset(DrawItem& d) {
    // The strings are taken out first because assigning a fresh DrawItem would replace them and
    // their buffers. The moved strings still hold the old text, hence the clearing before they go
    // back.
    std::string sprite = std::move(d.sprite), text = std::move(d.text);
    d = DrawItem{};
    sprite.clear();
    text.clear();
    d.sprite = std::move(sprite);
    d.text = std::move(text);
}

// Lower sorting order first, then larger z: at equal sorting order, an item at z 5 is drawn before
// one at z 2, which then covers it.
bool DrawnBefore(const DrawItem& a, const DrawItem& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.order < b.order; // never equal: the order is a total one, as a stable sort's would be
}
} // namespace

DrawItem& DrawListBuilder::Add(std::vector<DrawItem>& items) {
    if (spare_.empty()) {
        DrawItem& d = items.emplace_back();
        d.sprite.reserve(kSpriteRoom);
        d.text.reserve(kTextRoom);
    } else {
        items.push_back(std::move(spare_.back()));
        spare_.pop_back();
        Reset(items.back());
    }
    return items.back();
}

void DrawListBuilder::AddUi(Runtime& rt, SceneObject& o, std::vector<DrawItem>& out, long long& order, bool everything, bool shown) {
    if ((!everything && !o.activeSelf()) || o.destroyed()) return;
    shown = shown && o.activeSelf();
    auto* button = o.GetComponent<Button>();
    // Only a button that is not interactable looks dimmed; one whose component is switched off
    // (a choice already made) keeps its look.
    bool dim = button && !button->interactable;
    for (auto& c : o.components()) {
        if (c->removed() || (!everything && !c->enabled())) continue;
        if (auto* img = c->As<Image>()) {
            DrawItem& d = Add(out);
            d.shown = shown && c->enabled();
            if (img->sprite.empty()) {
                d.kind = DrawItem::Kind::Rect;
            } else {
                d.sprite = img->sprite;
                d.info = rt.sprites().Find(img->sprite);
            }
            d.world = DrawnTransform(rt, o);
            d.size = img->size;
            d.sliced = img->sliced && d.info && d.info->sliced();
            d.color = dim ? img->color * kDisabledButtonTint : img->color;
            d.order = order++;
        } else if (auto* txt = c->As<Text>()) {
            DrawItem& d = Add(out);
            d.shown = shown && c->enabled();
            d.kind = DrawItem::Kind::Text;
            d.text = lang::Tr(txt->text); // the player's language; the scene keeps the English words
            d.fontSize = txt->fontSize;
            d.align = txt->align;
            // A right-to-left language starts its lines at the right.
            if (lang::Current().rightToLeft && d.align != TextAlign::Center)
                d.align = d.align == TextAlign::Left ? TextAlign::Right : TextAlign::Left;
            d.bold = txt->bold;
            d.world = DrawnTransform(rt, o);
            d.size = txt->size;
            d.color = txt->color;
            d.order = order++;
        }
    }
    for (auto& ch : o.children())
        if (!ch->GetComponent<Canvas>()) AddUi(rt, *ch, out, order, everything, shown); // a nested canvas draws in its own turn
}

namespace {
// Every live object of `roots`, parents before children, in scene order.
void ForEachObjectOf(const std::vector<std::shared_ptr<SceneObject>>& roots, FunctionRef<void(SceneObject&)> fn) {
    std::vector<SceneObject*> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed()) continue;
        fn(*o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
    }
}

// The main camera of a scene built aside, as Runtime::mainCamera finds it in the running one.
Camera* MainCameraOf(const std::vector<std::shared_ptr<SceneObject>>& roots) {
    Camera* found = nullptr;
    ForEachObjectOf(roots, [&](SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (auto* cam = c->removed() ? nullptr : c->As<Camera>(); cam && cam->isMain && cam->enabled()) {
                found = cam;
                return;
            }
    });
    return found;
}
} // namespace

const DrawList& DrawListBuilder::Build(Runtime& rt, bool everything, const std::vector<std::shared_ptr<SceneObject>>* aside) {
    DrawList& list = list_;
    // Back to the spares, so that as many items as last time come back in the same places.
    for (auto* items : {&list.ui, &list.world}) {
        for (auto it = items->rbegin(); it != items->rend(); ++it) spare_.push_back(std::move(*it));
        items->clear();
    }
    SetView(rt, aside);
    long long order = 0;
    std::size_t moreParticles = 0; // beyond the one of each effect in a list of everything
    std::vector<std::pair<int, Canvas*>>& canvases = canvases_;
    canvases.clear();
    auto addObject = [&](SceneObject& o) {
        if (!everything && !o.activeInHierarchy()) return;
        if (auto* cv = o.GetComponent<Canvas>(); cv && (everything || cv->enabled())) canvases.emplace_back(cv->sortingOrder, cv);
        for (auto& c : o.components()) {
            if (c->removed() || (!everything && !c->enabled())) continue;
            if (auto* r = c->As<SpriteRenderer>()) AddSprite(rt, o, *r, order, everything);
            else if (auto* ps = c->As<ParticleSystem>()) moreParticles += AddParticles(rt, o, *ps, order, everything);
        }
    };
    if (aside) ForEachObjectOf(*aside, addObject);
    else rt.ForEachObject(addObject, !everything);
    // A world-space canvas draws among the sprites, by its sorting order.
    std::erase_if(canvases, [&](const std::pair<int, Canvas*>& c) {
        if (!c.second->worldSpace) return false;
        const std::size_t first = list.world.size();
        long long uiOrder = 0;
        AddUi(rt, c.second->object(), list.world, uiOrder, everything, CanvasShown(*c.second));
        for (std::size_t i = first; i < list.world.size(); ++i) {
            DrawItem& d = list.world[i];
            d.sortingOrder = c.first;
            d.depth = d.world.translation().z;
            d.order = order++;
        }
        return true;
    });
    std::sort(list.world.begin(), list.world.end(), DrawnBefore);
    // Canvases in sorting order, ties in scene order (a stable sort would want a buffer).
    for (std::size_t i = 1; i < canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases[j - 1].first > canvases[j].first; --j) std::swap(canvases[j - 1], canvases[j]);
    long long uiOrder = 0;
    for (auto& [so, cv] : canvases) AddUi(rt, cv->object(), list.ui, uiOrder, everything, CanvasShown(*cv));
    canvases.clear();
    AddAdverts(rt, uiOrder, aside != nullptr);
    if (everything) MakeRoomForScene(moreParticles);
    return list;
}

void DrawListBuilder::SetView(Runtime& rt, const std::vector<std::shared_ptr<SceneObject>>* aside) {
    DrawList& list = list_;
    list.clearColor = Color{0, 0, 0, 1};
    list.viewCenter = {};
    list.viewHeight = kViewHeight;
    Camera* cam = aside ? MainCameraOf(*aside) : rt.mainCamera();
    list.aspect = cam ? cam->aspect : kDefaultAspect;
    list.viewport = Viewport::Letterbox(rt.screenWidth(), rt.screenHeight(), list.aspect);
    if (cam) {
        Vec3 p = cam->transform().position();
        list.viewCenter = {p.x, p.y};
        list.viewHeight = cam->orthographicSize * 2;
        list.clearColor = cam->backgroundColor;
    }
}

void DrawListBuilder::AddSprite(Runtime& rt, SceneObject& o, SpriteRenderer& r, long long& order, bool everything) {
    if (r.sprite().empty()) return;
    DrawItem& d = Add(list_.world);
    d.shown = !everything || (r.enabled() && o.activeInHierarchy());
    d.sprite = r.sprite();
    d.info = r.spriteInfo();
    d.world = DrawnTransform(rt, o);
    if (Vec2 pivot = r.pivotOffset(); pivot.x != 0 || pivot.y != 0) d.world = d.world * Mat4::TRS({pivot.x, pivot.y, 0}, Quat{}, {1, 1, 1});
    d.size = r.size();
    d.sliced = r.drawMode == DrawMode::Sliced && d.info && d.info->sliced();
    d.color = r.drawColor();
    d.flipX = r.flipX;
    d.flipY = r.flipY;
    d.textureOffset = r.hasOwnMaterial() ? r.material().mainTextureOffset : r.sharedMaterial().mainTextureOffset;
    d.sortingOrder = r.sortingOrder;
    d.depth = d.world.translation().z;
    d.order = order++;
    if (everything) AddPoppingIn(o, order);
}

// A sprite scaled to nothing (its object or one above it), to pop in later by growing to its
// size: listed as it shows at its full size and a little past it (an overshooting ease) and
// smaller ones down to a thirtieth of that, a third smaller each, hidden, so that the window
// makes the pictures of its growth with the scene rather than one at every step in play.
void DrawListBuilder::AddPoppingIn(SceneObject& o, long long& order) {
    constexpr float kNothing = 1e-4f, kPast = 1.25f;
    constexpr int kSizes = 10;
    constexpr int kDeepest = 32;
    const Transform* chain[kDeepest];
    int depth = 0;
    bool nothing = false;
    for (const Transform* t = &o.transform(); t && depth < kDeepest; t = t->parent()) {
        chain[depth++] = t;
        const Vec3 s = t->localScale();
        nothing = nothing || std::fabs(s.x) < kNothing || std::fabs(s.y) < kNothing;
    }
    if (!nothing) return;
    Mat4 full; // its world transform with every scale of nothing made a whole one
    for (int i = depth - 1; i >= 0; --i) {
        Vec3 s = chain[i]->localScale();
        if (std::fabs(s.x) < kNothing || std::fabs(s.y) < kNothing) s = {1, 1, 1};
        full = full * Mat4::TRS(chain[i]->localPosition(), chain[i]->localRotation(), s);
    }
    const std::size_t at = list_.world.size() - 1; // the item just listed (Add may move it)
    float f = kPast;
    for (int k = 0; k < kSizes; ++k, f /= 1.5f) {
        DrawItem& d = Add(list_.world);
        const DrawItem& item = list_.world[at];
        d.sprite = item.sprite;
        d.info = item.info;
        d.world = full * Mat4::TRS({0, 0, 0}, Quat{}, {f, f, 1});
        d.size = item.size;
        d.sliced = item.sliced;
        d.color = item.color;
        d.color.a = 1;
        d.textureOffset = item.textureOffset;
        d.sortingOrder = item.sortingOrder;
        d.depth = d.world.translation().z;
        d.shown = false;
        d.order = order++;
    }
}

std::size_t DrawListBuilder::AddParticles(Runtime& rt, SceneObject& o, ParticleSystem& ps, long long& order, bool everything) {
    std::size_t more = 0;
    const SpriteInfo* info = rt.sprites().Find(ps.sprite);
    // Particles keep their sprite's shape; their size is their height.
    const float aspect = info && info->heightUnits > 0 ? info->widthUnits / info->heightUnits : 1;
    if (everything) {
        // One particle at its largest, whether any is alive or not, and smaller ones down to its
        // smallest, a third smaller each: a picture serves sizes down to about half its own
        // (rounded to its size steps), so a particle that shrinks or starts small finds its
        // picture made with the scene.
        constexpr int kMostSizes = 12;
        const float largest = ps.startSize * (1 + ps.sizeJitter) * std::max(1.0f, ps.endSizeScale);
        const float smallest = ps.startSize * std::max(0.0f, 1 - ps.sizeJitter) * std::clamp(ps.endSizeScale, 0.0f, 1.0f);
        float size = largest;
        for (int k = 0; k < kMostSizes; ++k, size /= 1.5f) {
            DrawItem& d = Add(list_.world);
            d.sprite = ps.sprite;
            d.info = info;
            d.world = Mat4::TRS(o.transform().position(), Quat::Euler({0, 0, 0}), {1, 1, 1});
            d.size = {size * aspect, size};
            d.shown = false; // the live ones follow, as a frame drawn now shows them
            d.sortingOrder = ps.sortingOrder;
            d.order = order++;
            if (!(size > smallest)) break;
        }
        more = static_cast<std::size_t>(std::max(0, ps.mostAlive() - 1));
        if (!ps.enabled() || !o.activeInHierarchy()) return more;
    }
    for (auto& p : ps.particles()) {
        float life = p.lifetime > 0 ? p.age / p.lifetime : 1;
        float size = p.size * (1 + (ps.endSizeScale - 1) * life);
        Color col = p.color;
        if (ps.fadeOut > 0 && life > 1 - ps.fadeOut) col.a *= (1 - life) / ps.fadeOut;
        DrawItem& d = Add(list_.world);
        d.sprite = ps.sprite;
        d.info = info;
        d.world = Mat4::TRS(p.position, Quat::Euler({0, 0, p.rotation}), {1, 1, 1});
        d.size = {size * aspect, size};
        d.color = col;
        d.sortingOrder = ps.sortingOrder;
        d.depth = p.position.z;
        d.order = order++;
    }
    return more;
}

void DrawListBuilder::AddAdverts(Runtime& rt, long long& uiOrder, bool aside) {
    // The adverts of the ads SDK lie over everything.
    overlay_.clear();
    if (!aside) rt.ads().AppendOverlay(overlay_); // a scene built aside has no advert over it yet
    for (const AdOverlayItem& a : overlay_) {
        DrawItem& d = Add(list_.ui);
        d.kind = a.kind == AdOverlayItem::Kind::Text   ? DrawItem::Kind::Text
                 : a.kind == AdOverlayItem::Kind::Rect ? DrawItem::Kind::Rect
                                                       : DrawItem::Kind::Sprite;
        d.world = Mat4::TRS({a.center.x, a.center.y, 0}, Quat{}, {1, 1, 1});
        d.size = a.size;
        d.color = a.color;
        if (d.kind == DrawItem::Kind::Sprite) {
            d.sprite = a.sprite;
            d.info = rt.sprites().Find(d.sprite);
        }
        d.text = lang::Tr(a.text);
        d.fontSize = a.fontSize;
        d.order = uiOrder++;
    }
    overlay_.clear();
}

void DrawListBuilder::MakeRoomForScene(std::size_t moreParticles) {
    DrawList& list = list_;
    for (auto* items : {&list.world, &list.ui})
        for (DrawItem& d : *items) {
            d.shown = d.shown && d.color.a > 0;
            d.color.a = 1;
        }
    // The scene's frames draw at most this much (every object, every effect at its fullest,
    // the adverts): the items are made now, so that no frame of play makes one.
    const std::size_t world = list.world.size() + moreParticles, ui = list.ui.size() + kOverlayRoom;
    list.world.reserve(world);
    list.ui.reserve(ui);
    spare_.reserve(world + ui);
    while (spare_.size() + list.world.size() + list.ui.size() < world + ui) {
        DrawItem& d = spare_.emplace_back();
        d.sprite.reserve(kSpriteRoom);
        d.text.reserve(kTextRoom);
    }
}

void LookUpSprites(Runtime& rt) {
    SpriteLibrary& sprites = rt.sprites();
    for (Component* c : rt.LiveComponents<SpriteRenderer>()) (void)static_cast<SpriteRenderer*>(c)->spriteInfo();
    for (Component* c : rt.LiveComponents<Image>())
        if (const auto* img = static_cast<Image*>(c); !img->sprite.empty()) (void)sprites.Find(img->sprite);
    for (Component* c : rt.LiveComponents<ParticleSystem>())
        if (const auto* ps = static_cast<ParticleSystem*>(c); !ps->sprite.empty()) (void)sprites.Find(ps->sprite);
}

DrawList BuildDrawList(Runtime& rt) { return DrawListBuilder().Build(rt); }
DrawList BuildSceneDrawList(Runtime& rt) { return DrawListBuilder().BuildScene(rt); }
DrawList BuildSceneDrawList(Runtime& rt, const std::vector<std::shared_ptr<SceneObject>>& roots) {
    return DrawListBuilder().BuildScene(rt, roots);
}

} // namespace cp
