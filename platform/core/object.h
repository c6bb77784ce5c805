#pragma once
// Objects the scene owns (entities and components) and Ref<T>, the non-owning handle that
// everything else holds. A Ref reads as empty from the moment its target is destroyed.
//
// Each object owns a small life block shared with its refs: the object clears the block's
// target when it dies, and the last of them to go frees it. Refs are main-thread only,
// like everything they point at.

#include <cassert>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sk {

class Object;

struct LifeBlock {
    Object* target = nullptr;
    std::uint32_t holders = 1;  // the object itself plus every Ref
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    LifeBlock* lifeBlock() const { return life_; }
    std::uint64_t objectId() const { return id_; }
    // Refs read as empty from now on, though the object is freed later: the world frees a
    // whole batch of destroyed objects at once.
    void expire() { life_->target = nullptr; }
    bool expired() const { return life_->target == nullptr; }

private:
    LifeBlock* life_;
    std::uint64_t id_;
};

namespace detail {
inline void retain(LifeBlock* b) {
    if (b) ++b->holders;
}
// Out of line: inlined into a scope that drops several refs to one block, g++ 12 takes the
// shared count for a use after free.
void release(LifeBlock* b);
}  // namespace detail

// Types that are not Objects themselves (interfaces an Object implements) can be held by
// a Ref when they name the object that owns them.
template <class T>
concept RefTargetInterface = requires(const T* p) {
    { p->refOwner() } -> std::convertible_to<const Object*>;
};

template <class T>
LifeBlock* lifeBlockOf(const T* p) {
    if (!p) return nullptr;
    if constexpr (std::derived_from<T, Object>) {
        return p->lifeBlock();
    } else {
        static_assert(RefTargetInterface<T>, "Ref<T> needs T to be an Object or to name its owner with refOwner()");
        return p->refOwner()->lifeBlock();
    }
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : block_(lifeBlockOf(p)), ptr_(p) { detail::retain(block_); }
    Ref(T& p) : Ref(&p) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    Ref(const Ref& o) : block_(o.block_), ptr_(o.ptr_) { detail::retain(block_); }
    Ref(Ref&& o) noexcept : block_(std::exchange(o.block_, nullptr)), ptr_(std::exchange(o.ptr_, nullptr)) {}
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            detail::retain(o.block_);
            detail::release(block_);
            block_ = o.block_;
            ptr_ = o.ptr_;
        }
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            detail::release(block_);
            block_ = std::exchange(o.block_, nullptr);
            ptr_ = std::exchange(o.ptr_, nullptr);
        }
        return *this;
    }
    ~Ref() { detail::release(block_); }

    T* get() const { return block_ && block_->target ? ptr_ : nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "Ref is empty: its target was never set or has been destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }

    template <class U>
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    LifeBlock* block_ = nullptr;
    T* ptr_ = nullptr;
};

template <class T>
Ref(T*) -> Ref<T>;

} // namespace sk
