#include "platform/core/world.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "platform/core/growth.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"

namespace sk {

namespace {
constexpr std::size_t kStartRoom = 256;  // the starts of a frame of play, and more
}  // namespace

World::World(WorldOptions options)
    : random_(options.seed),
      routines_(clock_, log_),
      types_(std::make_unique<TypeRegistry>()),
      scenes_(std::make_unique<SceneManager>(*this)) {
    log_.setClock([this] { return clock_.timeExact(); });
    if (options.consoleLog) log_.addSink(std::make_shared<ConsoleSink>());
    prefs_ = std::make_unique<PrefsStore>(options.prefs ? std::move(options.prefs) : makeMemoryPrefs(), log_);
    // components switched on in play (a pooled sound's source) queue their start in a
    // steady frame: room for them from the start, whatever scene came before
    startQueue_.reserve(kStartRoom);
    startBatch_.reserve(kStartRoom);
}

World::~World() {
    // Tear down as a scene unload would, so components see disabled and destroyed calls.
    for (auto& e : entities_)
        if (!e->transform().parent()) destroy(*e);
    processDestroys();
    services_.clear();
}

void World::step(float dt) {
    log_.endBoot();
    clock_.advance(dt);                                             // 1
    routines_.beginFrame();
    for (WorldService* s : serviceOrder_) s->beforeUpdate();        // 2
    runStarts();                                                    // 3
    executor_.drain();                                              // 4
    runUpdates();
    for (WorldService* s : serviceOrder_) s->afterUpdate();
    routines_.resumeDue();                                          // 5
    routines_.resumeEndOfFrame();                                   // 6
    processDestroys();                                              // 7
    scenes_->applyPendingLoad();
    prefs_->commitFrame();                                          // 8
}

void World::addService(std::type_index type, std::unique_ptr<WorldService> service) {
    WorldService* raw = service.get();
    services_.emplace(type, std::move(service));
    serviceOrder_.push_back(raw);
    std::stable_sort(serviceOrder_.begin(), serviceOrder_.end(),
                     [](WorldService* a, WorldService* b) { return a->order() < b->order(); });
}

// ---- entities ----------------------------------------------------------------------------

Entity& World::createEntity(std::string name, Transform* parent) {
    auto owned = std::make_unique<Entity>(*this, std::move(name));
    Entity& e = *owned;
    roomForOne(entities_);  // the world's lists grow with the crowd: by a quarter, not double
    entities_.push_back(std::move(owned));
    if (!builds_.empty()) {
        e.staged_ = true;
        e.scene_ = builds_.back()->scene;
        builds_.back()->entities.push_back(&e);
    } else {
        e.scene_ = activeScene_;
    }
    if (parent) e.transform().setParent(parent, false);
    return e;
}

void World::destroy(Entity& e) {
    if (e.destroyRequested_) return;
    e.destroyRequested_ = true;
    destroyEntities_.push_back(&e);
}

void World::destroy(Component& c) {
    if (std::find(destroyComponents_.begin(), destroyComponents_.end(), &c) == destroyComponents_.end())
        destroyComponents_.push_back(&c);
}

void World::keepAcrossLoads(Entity& e) {
    Transform& root = e.transform().root();
    std::vector<Transform*> stack{&root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->entity().scene_ = kPersistentScene;
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

Entity* World::find(std::string_view name) const {
    for (auto& e : entities_)
        if (e->activeInHierarchy() && !e->destroyRequested_ && !e->staged_ && e->name() == name) return e.get();
    return nullptr;
}

namespace {
bool findable(const Entity& e, bool staged) { return e.activeInHierarchy() && !e.destroyed() && !staged; }
}  // namespace

void World::retag(Entity& e, const std::string& oldTag) {
    if (oldTag != "Untagged") {
        auto it = byTag_.find(oldTag);
        if (it != byTag_.end()) std::erase(it->second, &e);
    }
    if (!e.compareTag("Untagged")) byTag_[e.tag()].push_back(&e);
}

Entity* World::findWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return nullptr;
    for (Entity* e : it->second)
        if (findable(*e, e->staged_)) return e;
    return nullptr;
}

const std::vector<Entity*>& World::taggedEntities(std::string_view tag) const {
    static const std::vector<Entity*> none;
    auto it = byTag_.find(std::string(tag));
    return it == byTag_.end() ? none : it->second;
}

std::vector<Entity*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return out;
    for (Entity* e : it->second)
        if (findable(*e, e->staged_)) out.push_back(e);
    return out;
}

std::size_t World::countActiveWithTag(std::string_view tag) const {
    auto it = byTag_.find(std::string(tag));
    if (it == byTag_.end()) return 0;
    std::size_t n = 0;
    for (Entity* e : it->second)
        if (findable(*e, e->staged_)) ++n;
    return n;
}

std::vector<Entity*> World::rootEntities(bool includePersistent) const {
    std::vector<Entity*> out;
    for (auto& e : entities_)
        if (!e->transform().parent() && !e->staged_ && !e->destroyRequested_ && (includePersistent || !e->persistent()))
            out.push_back(e.get());
    return out;
}

// ---- component lifecycle -------------------------------------------------------------------

void World::registerComponent(Component& c) {
    c.order_ = nextOrder_++;
    roomForOne(components_);
    components_.push_back(&c);
    Entity& e = c.entity();
    if (e.staged_) {
        builds_.back()->components.push_back(&c);
        return;
    }
    if (e.activeInHierarchy()) activate(c);
}

void World::activate(Component& c) {
    if (c.entity().staged_) return;
    if (!c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    // onCreate may have switched things off again
    if (c.enabled_ && c.entity().activeInHierarchy() && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        listForUpdate(c);
        c.onEnable();
        if (!c.started_) queueStart(c);
    }
}

void World::deactivate(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    updatingHoles_ = true;
    c.onDisable();
    routines_.stopAll(&c, RoutineScheduler::Scope::Routines);
}

void World::queueStart(Component& c) {
    if (c.startQueued_ || c.started_) return;
    c.startQueued_ = true;
    startQueue_.push_back(&c);
}

void World::runStarts() {
    if (startQueue_.empty()) return;
    // the batch keeps its room from frame to frame, and hands it back to the queue
    std::vector<Component*>& batch = startBatch_;
    batch.swap(startQueue_);
    std::sort(batch.begin(), batch.end(), [](Component* a, Component* b) { return a->order_ < b->order_; });
    for (Component* c : batch) {
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->isActiveAndEnabled() || c->entity().destroyRequested_) continue;
        c->started_ = true;
        c->start();
    }
    batch.clear();
    // a burst of starts (a wave of reinforcements) hands back the room it took once it has run
    giveBackRoom(batch, kStartRoom);
}

void World::runUpdates() {
    // A component enabled during the pass joins it where its creation order puts it: after
    // the current one it is called this frame (if it has started), before it not.
    updatePassRunning_ = true;
    for (updatePass_ = 0; updatePass_ < updating_.size(); ++updatePass_) {
        Component* c = updating_[updatePass_];
        if (c->enabledCalled_ && c->started_ && c->enabled_ && c->entity_->activeInHierarchy_ &&
            !c->entity_->destroyRequested_)
            c->update();
    }
    updatePassRunning_ = false;
}

void World::listForUpdate(Component& c) {
    if (c.listedForUpdate_) return;  // still there as a hole, in its place
    c.listedForUpdate_ = true;
    roomForOne(updating_);
    if (updating_.empty() || updating_.back()->order_ < c.order_) {
        updating_.push_back(&c);
        return;
    }
    auto at = std::upper_bound(updating_.begin(), updating_.end(), c.order_,
                               [](std::uint32_t order, const Component* o) { return order < o->order_; });
    const auto index = static_cast<std::size_t>(at - updating_.begin());
    updating_.insert(at, &c);
    if (updatePassRunning_ && index <= updatePass_) ++updatePass_;
}

void World::sweepUpdateList() {
    if (!updatingHoles_ || updatePassRunning_) return;
    updatingHoles_ = false;
    std::erase_if(updating_, [](Component* c) {
        if (c->enabledCalled_) return false;
        c->listedForUpdate_ = false;
        return true;
    });
}

void World::drawDebug(DebugDraw& draw) {
    for (Component* c : components_)
        if (c && c->isActiveAndEnabled()) c->onDrawDebug(draw);
}

// ---- builds --------------------------------------------------------------------------------

World::Build& World::beginBuild(int scene) {
    builds_.push_back(std::make_unique<Build>());
    builds_.back()->scene = scene;
    return *builds_.back();
}

std::unique_ptr<World::Build> World::endBuild() {
    assert(!builds_.empty() && "no build is open");
    std::unique_ptr<Build> b = std::move(builds_.back());
    builds_.pop_back();
    return b;
}

void World::commit(std::unique_ptr<Build> owned) {
    Build& build = *owned;
    for (Entity* e : build.entities) e->staged_ = false;
    // Each component is created and, when it and its entity are active, enabled before
    // the next one is created.
    for (Component* c : build.components)
        if (c->entity().activeInHierarchy() && !c->entity().destroyRequested_) activate(*c);
}

void World::abandon(std::unique_ptr<Build> owned) {
    Build& build = *owned;
    // Nothing of a failed build may survive: no calls, no entries in any list.
    std::vector<Entity*> gone(build.entities.begin(), build.entities.end());
    std::sort(gone.begin(), gone.end());
    for (Component* c : build.components) std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
    componentHoles_ = componentHoles_ || !build.components.empty();
    for (Entity* e : build.entities) {
        Transform* p = e->transform().parent();
        if (p && !std::binary_search(gone.begin(), gone.end(), &p->entity())) std::erase(p->children_, &e->transform());
    }
    for (Entity* e : build.entities)
        if (!e->compareTag("Untagged")) std::erase(byTag_[e->tag()], e);
    std::erase_if(entities_, [&](const std::unique_ptr<Entity>& e) {
        return std::binary_search(gone.begin(), gone.end(), e.get());
    });
}

// ---- destruction ---------------------------------------------------------------------------

void World::collectDestroy(Entity& e, std::vector<Entity*>& out) {
    out.push_back(&e);
    for (Transform* c : e.transform().children()) collectDestroy(c->entity(), out);
}

void World::processDestroys() {
    // Calls during destruction may ask for more destruction; keep going until none is left.
    while (!destroyComponents_.empty() || !destroyEntities_.empty()) {
        // Batches taken out of their members and put back, so they keep their room and a
        // destruction called from a destroyed call finds none in use.
        std::vector<Component*> comps = std::move(componentBatch_);
        comps.clear();
        comps.swap(destroyComponents_);
        for (Component* c : comps) {
            Entity& e = c->entity();
            if (e.destroyRequested_ || c->expired()) continue;  // goes with its entity, or went already
            deactivate(*c);
            if (c->created_) c->onDestroy();
            routines_.stopAll(c, RoutineScheduler::Scope::Everything);
            c->expire();
            auto it = std::find_if(e.components_.begin(), e.components_.end(),
                                   [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
            doomedComponents_.push_back(std::move(*it));
            e.components_.erase(it);
        }
        std::vector<Entity*> roots = std::move(entityBatch_);
        roots.clear();
        roots.swap(destroyEntities_);
        for (Entity* e : roots) {
            Transform* p = e->transform().parent();
            if (e->expired() || (p && p->entity().destroyRequested_)) continue;  // went, or goes with its parent
            destroyNow(*e);
        }
        componentBatch_ = std::move(comps);
        entityBatch_ = std::move(roots);
    }
    sweepUpdateList();
    freeDestroyed();
}

void World::destroyNow(Entity& root) {
    const std::size_t first = doomed_.size();
    collectDestroy(root, doomed_);
    const std::span<Entity*> doomed(doomed_.data() + first, doomed_.size() - first);
    for (Entity* e : doomed) e->destroyRequested_ = true;
    // disabled calls first (parents before children), then destroyed calls
    for (Entity* e : doomed)
        for (auto& c : e->components_) deactivate(*c);
    for (Entity* e : doomed)
        for (auto& c : e->components_) {
            if (c->created_) c->onDestroy();
            routines_.stopAll(c.get(), RoutineScheduler::Scope::Everything);
        }
    if (Transform* p = root.transform().parent()) std::erase(p->children_, &root.transform());
    // From here on every Ref to them reads as empty; the memory goes in freeDestroyed.
    for (Entity* e : doomed) {
        for (auto& c : e->components_) c->expire();
        e->expire();
    }
}

void World::freeDestroyed() {
    assert(!updatePassRunning_ && "objects are freed at the end of the frame, never during its per-frame calls");
    if (doomed_.empty() && doomedComponents_.empty()) {
        if (componentHoles_) std::erase(components_, nullptr);
        componentHoles_ = false;
        return;
    }
    auto gone = [](const Object* o) { return !o || o->expired(); };
    std::erase_if(components_, gone);
    std::erase_if(startQueue_, gone);
    componentHoles_ = false;
    std::vector<std::vector<Entity*>*> tagLists;
    for (Entity* e : doomed_)
        if (!e->compareTag("Untagged")) {
            auto it = byTag_.find(e->tag());
            if (it != byTag_.end() && std::find(tagLists.begin(), tagLists.end(), &it->second) == tagLists.end())
                tagLists.push_back(&it->second);
        }
    for (auto* list : tagLists) std::erase_if(*list, gone);
    // The doomed list owns them now; children go before parents, so no transform
    // outlives its parent's bookkeeping.
    for (auto& e : entities_)
        if (e->expired()) e.release();
    std::erase(entities_, nullptr);
    std::vector<Entity*> doomed;
    doomed.swap(doomed_);
    std::vector<std::unique_ptr<Component>> comps;
    comps.swap(doomedComponents_);
    comps.clear();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) (*it)->components_.clear();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
    // the lists keep their room for the next frame's
    doomed.clear();
    if (doomed_.empty()) doomed_.swap(doomed);
    if (doomedComponents_.empty()) doomedComponents_.swap(comps);
}

void World::destroyScene(int sceneId) {
    for (auto& e : entities_)
        if (e->scene_ == sceneId && !e->transform().parent() && !e->staged_) destroy(*e);
    processDestroys();
    // The lists a big level grew would stay its size for every later scene.
    giveBackRoom(updating_);
    giveBackRoom(startQueue_, kStartRoom);
    giveBackRoom(startBatch_, kStartRoom);
    for (WorldService* s : serviceOrder_) s->sceneUnloaded();
}

} // namespace sk
