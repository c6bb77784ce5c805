#pragma once
// Entities: named scene objects with a tag, a layer, an active flag, a transform and
// components. The world owns every entity; everything else holds Ref<Entity>.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sk {

class Component;
class Entity;
class Transform;
class World;

// Told when a transform's world pose may have changed: once each time it goes from clean
// (its pose read since its last change) to dirty, by its own move or a parent's. So a
// listener reads the pose when it starts listening and whenever it takes in a notice; a
// move that no one has read yet is not told twice. A listener only takes note in the
// call (it neither reads poses nor adds or removes listeners there). Told too when the
// transform goes away with its entity.
class TransformListener {
public:
    virtual void transformMoved(Transform& t, std::uint32_t key) = 0;
    virtual void transformGone(Transform& t, std::uint32_t key) = 0;

protected:
    ~TransformListener() = default;
};

// Position, rotation and scale of an entity, local to its parent. World values are
// computed from the parent chain and cached until something up the chain moves.
class Transform {
public:
    explicit Transform(Entity& owner) : entity_(&owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Entity& entity() const { return *entity_; }
    const Object* refOwner() const;  // a Ref<Transform> lives as long as its entity

    vec3 localPosition() const { return localPos_; }
    quat localRotation() const { return localRot_; }
    vec3 localScale() const { return localScale_; }
    vec3 localEulerAngles() const { return quatToEuler(localRot_); }
    void setLocalPosition(vec3 p);
    void setLocalRotation(quat r);
    void setLocalEulerAngles(vec3 degrees) { setLocalRotation(eulerToQuat(degrees)); }
    void setLocalScale(vec3 s);

    vec3 position() const;
    quat rotation() const;
    vec3 eulerAngles() const { return quatToEuler(rotation()); }
    vec3 lossyScale() const;
    void setPosition(vec3 p);
    void setRotation(quat r);
    void setEulerAngles(vec3 degrees) { setRotation(eulerToQuat(degrees)); }
    void setPositionAndRotation(vec3 p, quat r);

    vec3 forward() const { return rotation() * kForward; }
    vec3 right() const { return rotation() * kRight; }
    vec3 up() const { return rotation() * kUp; }
    void lookAt(vec3 point, vec3 worldUp = kUp);

    vec3 transformPoint(vec3 local) const;
    vec3 inverseTransformPoint(vec3 world) const;
    vec3 transformDirection(vec3 local) const { return rotation() * local; }
    vec3 inverseTransformDirection(vec3 world) const { return glm::inverse(rotation()) * world; }
    const glm::mat4& localToWorld() const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose unless worldPositionStays is false.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    Transform* child(std::size_t i) const { return children_[i]; }
    Transform* find(std::string_view path) const;  // "Child/Grandchild"
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;  // true for itself too

    // Listeners hear of moves (see TransformListener); `key` comes back with each notice.
    void addListener(TransformListener& listener, std::uint32_t key);
    void removeListener(const TransformListener& listener);  // under every key
    void removeListener(const TransformListener& listener, std::uint32_t key);

private:
    friend class Entity;
    friend class World;
    void markDirty();
    void updateCache() const;

    Entity* entity_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    vec3 localPos_{0};
    quat localRot_ = kIdentity;
    vec3 localScale_{1};
    mutable glm::mat4 world_{1};
    mutable quat worldRot_ = kIdentity;
    mutable bool dirty_ = true;
    std::vector<std::pair<TransformListener*, std::uint32_t>> listeners_;
};

class Entity final : public Object {
public:
    Entity(World& world, std::string name);
    ~Entity() override;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return *tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return *tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    bool destroyed() const { return destroyRequested_; }
    bool persistent() const;  // kept across scene loads

    // Components: created, and enabled when the entity is active, at once (or, while a
    // scene is being built, when the build is committed).
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This entity first, then its descendants depth-first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void attach(std::unique_ptr<Component> c);

    // Path from the scene root, "Parent/Child", for messages and references.
    std::string path() const;
    // The same into `out` (replaced), which keeps its capacity: no allocation once it is big enough.
    void writePath(std::string& out) const;

private:
    friend class World;
    friend class Component;
    friend class Transform;
    void refreshActive(bool parentActive);

    World* world_;
    std::string name_;
    // Tags come from a short list the content names, so every entity with a tag points at
    // the one copy of it in use rather than holding its own.
    const std::string* tag_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyRequested_ = false;
    bool staged_ = false;  // made by a scene build that is not committed yet
    int scene_ = 0;  // which loaded scene owns it; kPersistentScene when kept across loads
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline constexpr int kPersistentScene = -1;

template <class T>
T* Entity::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* c = getComponent<T>()) return c;
    for (Transform* child : transform_.children())
        if (auto* c = child->entity().template getComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
std::vector<T*> Entity::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* c : getComponents<T>()) out.push_back(c);
    for (Transform* child : transform_.children())
        for (T* c : child->entity().template getComponentsInChildren<T>(includeInactive)) out.push_back(c);
    return out;
}

template <class T>
T* Entity::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->entity().template getComponent<T>()) return c;
    return nullptr;
}

} // namespace sk
