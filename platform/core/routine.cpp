#include "platform/core/routine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <new>
#include <string>

#include "platform/core/block_list.h"
#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/growth.h"
#include "platform/core/log.h"

namespace sk {

namespace {
// Waits shorter than this are one-frame waits: they could otherwise come due in the
// frame that began them.
constexpr float kShortestWait = 1e-5f;
// Clock sums drift by a few ulps; a wait of s resumes once the clock is within this of t + s.
constexpr double kDueSlack = 1e-6;
// Timed waits ending further off than this wait apart from the ones a frame looks at.
constexpr double kNearSeconds = 1.0;
}  // namespace

// ---- frame pool ------------------------------------------------------------------------------
//
// Coroutine frames in size classes of 64 bytes up to 2 KB, each class a block list carved
// from 64 KB chunks.

namespace {

constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KB
constexpr std::size_t kChunkBytes = 64 * 1024;

thread_local std::array<detail::BlockList, kClasses> frameBlocks;

std::size_t classOf(std::size_t size) { return (size + kClassBytes - 1) / kClassBytes - 1; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t cls = classOf(size ? size : 1);
    if (cls >= kClasses) return ::operator new(size);
    return frameBlocks[cls].take((cls + 1) * kClassBytes, kChunkBytes);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t cls = classOf(size ? size : 1);
    if (cls >= kClasses) {
        ::operator delete(p, size);
        return;
    }
    frameBlocks[cls].give(p);
}

void Routine::promise_type::unhandled_exception() {
    if (scheduler) scheduler->fail(slot, std::current_exception());
}

void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.scheduler) {
        p.scheduler->finished(p.slot);  // destroys the frame
    } else {
        h.destroy();
    }
}

bool RoutineHandle::running() const { return s_ && s_->running(slot_, gen_); }
void RoutineHandle::stop() {
    if (s_) s_->stop(slot_, gen_);
}
void RoutineHandle::await_suspend(Routine::Handle waiter) {
    auto& p = waiter.promise();
    s_->addWaiter(slot_, gen_, p.slot);
}

RoutineScheduler::RoutineScheduler(const Clock& clock, Log& log)
    : clock_(clock), log_(log) {
    // more routines than a busy level keeps alive: its fights never grow the pool
    slots_.reserve(kSlotRoom);
    reserveQueues();
    slots_.resize(1);  // slot 0 stands for "none"
}

void RoutineScheduler::reserveQueues() {
    // Game routines sleep in scaled time, and each slot waits in at most one heap, so
    // with room for every slot a new peak of sleepers (a fight starting its shots and
    // reloads) never reaches the heap; only a new peak of live routines does, and that
    // grows the frame pool anyway. Real-time waits are rare and grow as they need. A
    // routine is in the ready, due or end-of-frame list at most once: they never grow either.
    // (Twice that for the heaps: a routine stopped while it sleeps leaves its wait behind.)
    scaled_.reserve(2 * slots_.capacity());
    ready_.reserve(slots_.capacity());
    due_.reserve(slots_.capacity());
    endOfFrame_.reserve(slots_.capacity());  // swapped with the due list at the frame's end
}

RoutineScheduler::~RoutineScheduler() {
    for (std::uint32_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].live) slots_[i].h.destroy();
    }
}

std::uint32_t RoutineScheduler::allocSlot() {
    if (freeHead_) {
        std::uint32_t s = freeHead_;
        freeHead_ = slots_[s].prevOwnedOrNextFree;
        return s;
    }
    if (slots_.size() == slots_.capacity()) {
        slots_.reserve(grownRoom(slots_.size(), kSlotGrowth));
        reserveQueues();
    }
    slots_.emplace_back();
    return static_cast<std::uint32_t>(slots_.size() - 1);
}

void RoutineScheduler::freeSlot(std::uint32_t i) {
    Slot& s = slots_[i];
    s.live = false;
    s.h = {};
    s.owner = nullptr;
    s.waiter = s.waiterGen = 0;
    s.survivesStop = false;
    ++s.gen;
    s.prevOwnedOrNextFree = freeHead_;
    freeHead_ = i;
    --live_;
}

void RoutineScheduler::linkOwner(std::uint32_t i) {
    Slot& s = slots_[i];
    Component* c = s.owner;
    s.prevOwnedOrNextFree = 0;
    s.nextOwned = c->routineHead_;
    if (c->routineHead_) slots_[c->routineHead_].prevOwnedOrNextFree = i;
    c->routineHead_ = i;
}

void RoutineScheduler::unlinkOwner(std::uint32_t i) {
    Slot& s = slots_[i];
    const std::uint32_t prev = s.prevOwnedOrNextFree;
    if (prev) slots_[prev].nextOwned = s.nextOwned;
    else s.owner->routineHead_ = s.nextOwned;
    if (s.nextOwned) slots_[s.nextOwned].prevOwnedOrNextFree = prev;
    s.prevOwnedOrNextFree = s.nextOwned = 0;
}

RoutineHandle RoutineScheduler::start(Component* owner, Routine routine, bool survivesStop) {
    assert(owner);
    Routine::Handle h = routine.release();
    if (!h) return {};
    std::uint32_t i = allocSlot();
    Slot& s = slots_[i];
    s.h = h;
    s.owner = owner;
    s.live = true;
    s.survivesStop = survivesStop;
    ++live_;
    h.promise().scheduler = this;
    h.promise().slot = i;
    h.promise().gen = s.gen;
    linkOwner(i);
    RoutineHandle handle(this, i, s.gen);
    resumeSlot(i);
    drainReady();
    return handle;
}

void RoutineScheduler::TimerQueue::reserve(std::size_t room) {
    if (room <= buf.size()) return;
    std::vector<Due> bigger(room);
    std::copy(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(nearCount), bigger.begin());
    std::copy(buf.end() - static_cast<std::ptrdiff_t>(farCount), buf.end(), bigger.end() - static_cast<std::ptrdiff_t>(farCount));
    buf.swap(bigger);
}

void RoutineScheduler::TimerQueue::push(const Due& d, double now) {
    if (size() == buf.size()) reserve(std::max<std::size_t>(64, 2 * buf.size()));
    if (d.at <= now + kNearSeconds) {
        buf[nearCount++] = d;
        std::push_heap(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(nearCount), std::greater<>());
    } else {
        buf[buf.size() - ++farCount] = d;
        std::push_heap(buf.rbegin(), buf.rbegin() + static_cast<std::ptrdiff_t>(farCount), std::greater<>());
    }
}

void RoutineScheduler::TimerQueue::popDue(double now, std::vector<Ticket>& out, const RoutineScheduler& owner) {
    // the far heap's least is its first element as it is laid out, the buffer's last
    while (farCount && buf.back().at <= now + kNearSeconds) {
        std::pop_heap(buf.rbegin(), buf.rbegin() + static_cast<std::ptrdiff_t>(farCount), std::greater<>());
        const Due d = buf[buf.size() - farCount--];
        buf[nearCount++] = d;
        std::push_heap(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(nearCount), std::greater<>());
    }
    while (nearCount && buf.front().at <= now + kDueSlack) {
        std::pop_heap(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(nearCount), std::greater<>());
        const Due& d = buf[--nearCount];
        // a wait whose routine was stopped stays in the heap until due; it resumes nothing
        if (owner.running(d.slot, d.gen)) out.push_back({d.seq, d.slot, d.gen});
    }
}

void RoutineScheduler::suspendTimed(std::uint32_t i, WaitKind kind, float seconds) {
    Slot& s = slots_[i];
    if (s.h.promise().stopRequested) {  // stopped while it ran: end it now that it is suspended
        destroySlot(i);
        return;
    }
    if (kind == WaitKind::Scaled && seconds < kShortestWait) kind = WaitKind::NextFrame;
    if (kind == WaitKind::Real && seconds < kShortestWait) kind = WaitKind::NextFrame;
    std::uint64_t seq = ++seq_;
    switch (kind) {
    case WaitKind::Scaled:
        scaled_.push({clock_.timeExact() + seconds, seq, i, s.gen}, clock_.timeExact());
        break;
    case WaitKind::Real:
        real_.push({clock_.realTimeExact() + seconds, seq, i, s.gen}, clock_.realTimeExact());
        break;
    case WaitKind::NextFrame:
        pushNextFrame({seq, i, s.gen});
        break;
    case WaitKind::EndOfFrame:
        endOfFrame_.push_back({seq, i, s.gen});
        break;
    }
}

// A routine that ran to its end leaves exactly as a stopped one does.
void RoutineScheduler::finished(std::uint32_t i) { destroySlot(i); }

void RoutineScheduler::fail(std::uint32_t i, std::exception_ptr e) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        what = ex.what();
    } catch (...) {
    }
    // called from the routine's own frame, which then ends the way every routine does
    const Component* owner = slots_[i].owner;
    log_.error("routine of " + (owner ? owner->entity().path() : std::string("no owner")) +
               " ended by an exception: " + what);
}

void RoutineScheduler::wakeWaiter(Slot& s) {
    if (s.waiter) {
        ready_.push_back({0, s.waiter, s.waiterGen});
        readyPending_ = true;
    }
    s.waiter = s.waiterGen = 0;
}

void RoutineScheduler::addWaiter(std::uint32_t i, std::uint32_t gen, std::uint32_t waiterSlot) {
    Slot& w = slots_[waiterSlot];
    w.h.promise().resuming = false;
    if (w.h.promise().stopRequested) {
        destroySlot(waiterSlot);
        return;
    }
    if (!running(i, gen)) {  // ended between await_ready and here: resume with the ready queue
        ready_.push_back({0, waiterSlot, w.gen});
        readyPending_ = true;
        return;
    }
    slots_[i].waiter = waiterSlot;
    slots_[i].waiterGen = w.gen;
}

void RoutineScheduler::destroySlot(std::uint32_t i) {
    Slot& s = slots_[i];
    Routine::Handle h = s.h;
    wakeWaiter(s);
    unlinkOwner(i);
    freeSlot(i);
    h.destroy();
}

void RoutineScheduler::stop(std::uint32_t i, std::uint32_t gen) {
    if (!running(i, gen)) return;
    Slot& s = slots_[i];
    if (s.h.promise().resuming) {
        s.h.promise().stopRequested = true;  // it is on the stack: it ends at its next wait
        return;
    }
    destroySlot(i);
}

void RoutineScheduler::stopAll(Component* owner, Scope scope) {
    std::uint32_t i = owner->routineHead_;
    while (i) {
        std::uint32_t next = slots_[i].nextOwned;
        bool delayed = slots_[i].survivesStop;
        if (scope == Scope::Everything || delayed == (scope == Scope::DelayedCalls)) stop(i, slots_[i].gen);
        i = next;
    }
}

void RoutineScheduler::drainReady() {
    // resuming a waiter can wake further waiters; they join the back of the queue
    while (readyHead_ < ready_.size()) {
        Ticket t = ready_[readyHead_++];
        if (running(t.slot, t.gen)) resumeSlot(t.slot);
    }
    ready_.clear();
    readyHead_ = 0;
    readyPending_ = false;
}

void RoutineScheduler::resumeDue() {
    drainReady();
    const double now = clock_.timeExact();
    const double realNow = clock_.realTimeExact();

    // One-frame waits begun before this frame; those begun in it wait on, ahead of the
    // waits that the resumes below begin.
    detail::PushBuffer<Ticket>& frameDue = nextFrameSpare_;
    frameDue.swap(nextFrame_);
    nextFrame_.clear();
    const std::size_t split = std::min(frameTail_, frameDue.size());
    for (std::size_t k = split; k < frameDue.size(); ++k) nextFrame_.push(frameDue[k]);
    frameTail_ = kAllDue;  // the waits carried over, and those begun from now on, are due next frame
    frameDue.resize(split);

    due_.clear();
    scaled_.popDue(now, due_, *this);
    real_.popDue(realNow, due_, *this);
    auto bySeq = [](const Ticket& a, const Ticket& b) { return a.seq < b.seq; };
    std::sort(due_.begin(), due_.end(), bySeq);

    // Both lists are in the order their waits began; merge them. Routines resumed here that
    // wait again land in the queues for a later frame.
    if (due_.empty()) {
        for (const Ticket& f : frameDue) resumeTicket(f);
    } else {
        std::size_t t = 0;
        for (const Ticket& f : frameDue) {
            while (t < due_.size() && due_[t].seq < f.seq) resumeTicket(due_[t++]);
            resumeTicket(f);
        }
        while (t < due_.size()) resumeTicket(due_[t++]);
    }
    due_.clear();
    frameDue.clear();
}

void RoutineScheduler::resumeEndOfFrame() {
    drainReady();
    due_.clear();
    due_.swap(endOfFrame_);
    for (const Ticket& t : due_) resumeTicket(t);
    due_.clear();
}

} // namespace sk
