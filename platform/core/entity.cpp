#include "platform/core/entity.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/component.h"
#include "platform/core/growth.h"
#include "platform/core/world.h"

namespace sk {

// ---- Transform -------------------------------------------------------------------------

const Object* Transform::refOwner() const { return entity_; }

// A dirty transform always has dirty descendants (cleaning a child cleans its parents
// first), so marking can stop at the first transform that is already dirty.
void Transform::markDirty() {
    if (dirty_) return;
    dirty_ = true;
    for (auto& [listener, key] : listeners_) listener->transformMoved(*this, key);
    for (Transform* c : children_) c->markDirty();
}

Transform::~Transform() {
    auto listeners = std::move(listeners_);
    for (auto& [listener, key] : listeners) listener->transformGone(*this, key);
}

void Transform::addListener(TransformListener& listener, std::uint32_t key) { listeners_.emplace_back(&listener, key); }

void Transform::removeListener(const TransformListener& listener) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == &listener; });
}

void Transform::removeListener(const TransformListener& listener, std::uint32_t key) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == &listener && l.second == key; });
}

void Transform::updateCache() const {
    if (!dirty_) return;
    // translate × rotate × scale, written out: the two products only multiply by ones and
    // add zeros, so these are their values (+0 added, as their sums of zeros give +0), for
    // a fraction of the work every moving hit part pays
    const glm::mat3 r = glm::mat3_cast(localRot_);
    const glm::mat4 local(vec4(r[0] * localScale_.x + 0.0f, 0), vec4(r[1] * localScale_.y + 0.0f, 0),
                          vec4(r[2] * localScale_.z + 0.0f, 0), vec4(localPos_ + 0.0f, 1));
    if (parent_) {
        world_ = parent_->localToWorld() * local;
        worldRot_ = glm::normalize(parent_->rotation() * localRot_);
    } else {
        world_ = local;
        worldRot_ = localRot_;
    }
    dirty_ = false;
}

const glm::mat4& Transform::localToWorld() const {
    updateCache();
    return world_;
}

void Transform::setLocalPosition(vec3 p) {
    localPos_ = p;
    markDirty();
}
void Transform::setLocalRotation(quat r) {
    localRot_ = glm::normalize(r);
    markDirty();
}
void Transform::setLocalScale(vec3 s) {
    localScale_ = s;
    markDirty();
}

vec3 Transform::position() const { return vec3(localToWorld()[3]); }
quat Transform::rotation() const {
    updateCache();
    return worldRot_;
}
vec3 Transform::lossyScale() const {
    const glm::mat4& m = localToWorld();
    return {glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2]))};
}

void Transform::setPosition(vec3 p) {
    setLocalPosition(parent_ ? vec3(glm::inverse(parent_->localToWorld()) * vec4(p, 1)) : p);
}
void Transform::setRotation(quat r) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}
void Transform::setPositionAndRotation(vec3 p, quat r) {
    setPosition(p);
    setRotation(r);
}

void Transform::lookAt(vec3 point, vec3 worldUp) { setRotation(lookRotation(point - position(), worldUp)); }

vec3 Transform::transformPoint(vec3 local) const { return vec3(localToWorld() * vec4(local, 1)); }
vec3 Transform::inverseTransformPoint(vec3 world) const {
    return vec3(glm::inverse(localToWorld()) * vec4(world, 1));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    assert(!(parent && parent->isChildOf(*this)) && "a transform cannot become a child of its own descendant");
    vec3 pos = position();
    quat rot = rotation();
    vec3 scale = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    dirty_ = false;  // force the mark to reach the children
    markDirty();
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        vec3 ps = parent_ ? parent_->lossyScale() : vec3(1);
        setLocalScale(scale / glm::max(ps, vec3(1e-6f)));
    }
    Entity& e = *entity_;
    if (parent_) e.scene_ = parent_->entity().scene_;
    e.refreshActive(parent_ ? parent_->entity().activeInHierarchy() : true);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->entity().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// ---- Entity ----------------------------------------------------------------------------

namespace {
// One copy of each tag in use, counted, so entities share it and a tag no entity holds any
// more goes (a scene file may name any tag). Node-based, so a copy never moves; entities of
// worlds on other threads (tests) may tag at once, hence the lock. Neither is ever freed:
// entities of a static world may outlive every other static.
struct TagTable {
    std::mutex lock;
    std::unordered_map<std::string, std::size_t> uses;
};
TagTable& tagTable() {
    static TagTable* table = new TagTable;
    return *table;
}
const std::string* untagged() {  // every entity's first tag: not counted
    static const std::string* const copy = new std::string("Untagged");
    return copy;
}
const std::string* acquireTag(std::string tag) {
    if (tag == *untagged()) return untagged();
    TagTable& t = tagTable();
    std::lock_guard held(t.lock);
    auto it = t.uses.try_emplace(std::move(tag), 0).first;
    ++it->second;
    return &it->first;
}
void releaseTag(const std::string* tag) {
    if (tag == untagged()) return;
    TagTable& t = tagTable();
    std::lock_guard held(t.lock);
    auto it = t.uses.find(*tag);
    if (it != t.uses.end() && --it->second == 0) t.uses.erase(it);
}
}  // namespace

Entity::Entity(World& world, std::string name)
    : world_(&world), name_(std::move(name)), tag_(untagged()), transform_(*this) {}

Entity::~Entity() { releaseTag(tag_); }

bool Entity::persistent() const { return scene_ == kPersistentScene; }

void Entity::setTag(std::string tag) {
    if (tag == *tag_) return;
    const std::string* old = std::exchange(tag_, acquireTag(std::move(tag)));
    world_->retag(*this, *old);
    releaseTag(old);
}

void Entity::attach(std::unique_ptr<Component> c) {
    assert(c && !c->entity_);
    c->entity_ = this;
    Component& ref = *c;
    // Grown by a quarter, at least two: a soldier's start-up adds its two voices to the
    // seven components its prefab gave it, which doubling would round up to sixteen.
    roomForOne(components_, 2);
    components_.push_back(std::move(c));
    world_->registerComponent(ref);
}

void Entity::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_.parent();
    refreshActive(p ? p->entity().activeInHierarchy() : true);
}

void Entity::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // components see the change before the children do, parents first
    if (!staged_) {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (now) world_->activate(c);
            else world_->deactivate(c);
        }
    }
    for (std::size_t i = 0; i < transform_.children().size(); ++i)
        transform_.children()[i]->entity().refreshActive(now);
}

std::string Entity::path() const {
    std::string p;
    writePath(p);
    return p;
}

void Entity::writePath(std::string& out) const {
    std::size_t length = name_.size();
    for (const Transform* t = transform_.parent(); t; t = t->parent()) length += t->entity().name().size() + 1;
    out.resize(length);
    std::size_t end = length;
    for (const Transform* t = &transform_; t; t = t->parent()) {
        const std::string& name = t->entity().name();
        end -= name.size();
        std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
        if (end > 0) out[--end] = '/';
    }
}

} // namespace sk
