#pragma once
// Routines: C++20 coroutines that read in the order of the steps they implement.
//
//     Routine GameManager::LLTG() {
//         co_await wait(1.5f);          // scaled seconds
//         LetsGo->play();
//         co_await nextFrame();
//     }
//     ...
//     startRoutine(LLTG());
//
// Starting a routine runs it at once up to its first wait. Awaitables: wait(s) in scaled
// seconds, waitReal(s), nextFrame(), endOfFrame(), and a started routine itself
// (co_await startRoutine(Other()) resumes when Other ends or is stopped). A routine
// belongs to the component that started it and ends when that component stops it, is
// disabled or is destroyed. A wait begun at time t resumes in the first frame whose clock
// reaches t + s, never in the frame it began; routines due in the same frame resume in the
// order in which their waits began.

#include <cassert>
#include "platform/core/compat.h"
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/clock.h"

namespace sk {

class RoutineScheduler;
class Component;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        std::uint32_t gen = 0;       // of its slot while it runs
        // Kept here rather than in the scheduler's slot: a wait touches only its own frame.
        bool resuming = false;       // inside resume(): destroy at the next suspension
        bool stopRequested = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Frames come from a pool of size classes, so starting a routine does not reach the
        // general heap once the pool has grown to the level's needs.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();  // never started
    }

    Handle release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// A started routine. Awaiting it suspends until the routine ends or is stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(RoutineScheduler* s, std::uint32_t slot, std::uint32_t gen) : s_(s), slot_(slot), gen_(gen) {}

    bool running() const;
    void stop();

    bool await_ready() const { return !running(); }
    void await_suspend(Routine::Handle waiter);
    void await_resume() const {}

private:
    RoutineScheduler* s_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

enum class WaitKind : std::uint8_t { Scaled, Real, NextFrame, EndOfFrame };

struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    inline void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait(float scaledSeconds) { return {WaitKind::Scaled, scaledSeconds}; }
inline WaitAwaiter waitReal(float realSeconds) { return {WaitKind::Real, realSeconds}; }
// A one-frame wait of its own type: it carries nothing across the suspension, which
// keeps the per-frame routine's resume short. It converts to a WaitAwaiter where one is
// chosen at run time.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    inline void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
    operator WaitAwaiter() const noexcept { return {WaitKind::NextFrame, 0}; }
};
inline NextFrameAwaiter nextFrame() { return {}; }
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0}; }

class Log;

namespace detail {
// A growable array for the scheduler's hot queue: a push that fits is a store and an
// increment, with growth out of the way, so the awaiter stays small enough to inline.
template <class T>
class PushBuffer {
public:
    PushBuffer() = default;
    PushBuffer(const PushBuffer&) = delete;
    PushBuffer& operator=(const PushBuffer&) = delete;
    ~PushBuffer() { delete[] data_; }

    void push(const T& t) {
        if (size_ == capacity_) [[unlikely]] grow();
        data_[size_++] = t;
    }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    void clear() { size_ = 0; }
    void resize(std::size_t n) { size_ = n; }  // shrinking only
    void swap(PushBuffer& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }

private:
    [[gnu::noinline]] void grow() {
        std::size_t cap = capacity_ ? capacity_ * 2 : 64;
        T* bigger = new T[cap];
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = data_[i];
        delete[] data_;
        data_ = bigger;
        capacity_ = cap;
    }
    T* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};
}  // namespace detail

class RoutineScheduler {
public:
    RoutineScheduler(const Clock& clock, Log& log);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Attaches the routine to its owner and runs it up to its first wait.
    RoutineHandle start(Component* owner, Routine routine, bool survivesStop = false);
    enum class Scope { Routines, DelayedCalls, Everything };
    void stopAll(Component* owner, Scope scope);

    // Step 1 of a frame, once its clock has moved: one-frame waits begun from here on are
    // this frame's and wait for the next.
    void beginFrame() { frameTail_ = nextFrame_.size(); }
    // Step 5 of a frame: routines whose wait is over, in the order their waits began.
    void resumeDue();
    // Step 6: routines waiting for the end of the frame.
    void resumeEndOfFrame();

    std::size_t liveCount() const { return live_; }

    // Internal: used by the awaitables. Inline: a one-frame wait is the hot path of every
    // per-frame routine.
    inline void suspend(Routine::promise_type& promise, WaitKind kind, float seconds);
    void finished(std::uint32_t slot);
    void addWaiter(std::uint32_t slot, std::uint32_t gen, std::uint32_t waiterSlot);
    inline bool running(std::uint32_t slot, std::uint32_t gen) const;
    void stop(std::uint32_t slot, std::uint32_t gen);
    void fail(std::uint32_t slot, std::exception_ptr e);

private:
    // 40 bytes: the pool grows with every soldier's routines, and the resume loop reads
    // one slot per routine either way.
    struct Slot {
        Routine::Handle h;
        Component* owner = nullptr;
        std::uint32_t gen = 1;
        // A live slot is in its owner's list, a free one in the free list, never both: one
        // field is the previous of the one and the next of the other (0 = none; slot 0 unused).
        std::uint32_t prevOwnedOrNextFree = 0;
        std::uint32_t nextOwned = 0;
        std::uint32_t waiter = 0, waiterGen = 0;      // routine waiting for this one
        bool live = false;
        bool survivesStop = false;   // delayed calls: ended only with their owner
    };
    struct Due {
        double at;
        std::uint64_t seq;
        std::uint32_t slot, gen;
        bool operator>(const Due& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };
    struct Ticket {
        std::uint64_t seq;
        std::uint32_t slot, gen;
    };
    std::uint32_t allocSlot();
    void freeSlot(std::uint32_t slot);
    void linkOwner(std::uint32_t slot);
    void unlinkOwner(std::uint32_t slot);
    inline void resumeSlot(std::uint32_t slot);
    void resumeTicket(const Ticket& t) {
        // Tickets only ever name slots that exist, and a slot's generation moves on when
        // its routine ends, so a matching generation is a live routine.
        const Slot& s = slots_[t.slot];
        if (s.gen == t.gen) resumeSlot(t.slot);
        if (readyPending_) drainReady();
    }
    void wakeWaiter(Slot& s);
    void drainReady();
    void destroySlot(std::uint32_t slot);
    void suspendTimed(std::uint32_t slot, WaitKind kind, float seconds);

    const Clock& clock_;
    Log& log_;
    std::vector<Slot> slots_;
    std::uint32_t freeHead_ = 0;
    static constexpr std::size_t kSlotRoom = 512;
    // Past the first room the pool grows by a quarter, at least this many slots at a time,
    // and the queues with it: doubling would leave a crowd holding up to twice what it uses.
    static constexpr std::size_t kSlotGrowth = 128;
    void reserveQueues();
    std::size_t live_ = 0;
    std::uint64_t seq_ = 0;
    // Timed waits: those ending within kNearSeconds in a small heap, longer sleeps in a
    // second heap that moves them over as their end comes near, so a frame's cost
    // does not grow with the number of routines asleep.
    // Both heaps share one buffer: the near heap from its front, the far heap from its back
    // (laid out backwards), so together they need room for all their waits, not each for all.
    struct TimerQueue {
        std::vector<Due> buf;              // its size is the room; the middle is unused
        std::size_t nearCount = 0, farCount = 0;
        void push(const Due& d, double now);
        void popDue(double now, std::vector<Ticket>& out, const RoutineScheduler& owner);
        void reserve(std::size_t room);    // moves both heaps into a buffer of at least `room`
        std::size_t size() const { return nearCount + farCount; }
    };
    TimerQueue scaled_, real_;
    // One-frame waits in the order they began. Those begun in the current frame are the
    // tail from frameTail_ on (set as the frame begins); the rest are due. Without a
    // beginFrame since the last resume, every wait is due. The spare keeps its capacity
    // from frame to frame.
    detail::PushBuffer<Ticket> nextFrame_, nextFrameSpare_;
    static constexpr std::size_t kAllDue = ~std::size_t{0};
    std::size_t frameTail_ = kAllDue;
    void pushNextFrame(const Ticket& t) { nextFrame_.push(t); }
    std::vector<Ticket> endOfFrame_, ready_, due_;
    std::size_t readyHead_ = 0;
    bool readyPending_ = false;  // ready_ has routines to resume
};

// ---- hot path -----------------------------------------------------------------------------

inline bool RoutineScheduler::running(std::uint32_t i, std::uint32_t gen) const {
    return i < slots_.size() && slots_[i].live && slots_[i].gen == gen;
}

inline void RoutineScheduler::resumeSlot(std::uint32_t i) {
    // cleared again when it suspends or ends, so nothing of the slot is read after resume()
    Routine::Handle h = slots_[i].h;
    h.promise().resuming = true;
    h.resume();
}

inline void RoutineScheduler::suspend(Routine::promise_type& p, WaitKind kind, float seconds) {
    p.resuming = false;
    if (kind == WaitKind::NextFrame && !p.stopRequested) [[likely]] {
        pushNextFrame({++seq_, p.slot, p.gen});
        return;
    }
    suspendTimed(p.slot, kind, seconds);
}

inline void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    assert(p.scheduler && "a routine must be started with startRoutine() before it can wait");
    p.scheduler->suspend(p, WaitKind::NextFrame, 0);
}

inline void WaitAwaiter::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    assert(p.scheduler && "a routine must be started with startRoutine() before it can wait");
    p.scheduler->suspend(p, kind, seconds);
}

} // namespace sk
