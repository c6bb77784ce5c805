#include "platform/core/routine.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/log.h"

namespace sk {

namespace {
// Waits shorter than this are one-frame waits: they could otherwise come due in the
// frame that began them.
constexpr float kShortestWait = 1e-5f;
// Clock sums drift by a few ulps; a wait of s resumes once the clock is within this of t + s.
constexpr double kDueSlack = 1e-6;
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return ::operator new(size); }
void Routine::promise_type::operator delete(void* p, std::size_t size) { ::operator delete(p, size); }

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

void WaitAwaiter::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    assert(p.scheduler && "a routine must be started with startRoutine() before it can wait");
    p.scheduler->suspend(p.slot, kind, seconds);
}

bool RoutineHandle::running() const { return s_ && s_->running(slot_, gen_); }
void RoutineHandle::stop() {
    if (s_) s_->stop(slot_, gen_);
}
void RoutineHandle::await_suspend(Routine::Handle waiter) {
    auto& p = waiter.promise();
    s_->addWaiter(slot_, gen_, p.slot);
}

RoutineScheduler::RoutineScheduler(const Clock& clock, Log& log) : clock_(clock), log_(log) {
    slots_.resize(1);  // slot 0 stands for "none"
}

RoutineScheduler::~RoutineScheduler() {
    for (std::uint32_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].live) slots_[i].h.destroy();
    }
}

std::uint32_t RoutineScheduler::allocSlot() {
    if (freeHead_) {
        std::uint32_t s = freeHead_;
        freeHead_ = slots_[s].nextFree;
        return s;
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
    s.resuming = s.stopRequested = s.survivesStop = false;
    ++s.gen;
    s.nextFree = freeHead_;
    freeHead_ = i;
    --live_;
}

void RoutineScheduler::linkOwner(std::uint32_t i) {
    Slot& s = slots_[i];
    Component* c = s.owner;
    s.prevOwned = 0;
    s.nextOwned = c->routineHead_;
    if (c->routineHead_) slots_[c->routineHead_].prevOwned = i;
    c->routineHead_ = i;
}

void RoutineScheduler::unlinkOwner(std::uint32_t i) {
    Slot& s = slots_[i];
    if (s.prevOwned) slots_[s.prevOwned].nextOwned = s.nextOwned;
    else s.owner->routineHead_ = s.nextOwned;
    if (s.nextOwned) slots_[s.nextOwned].prevOwned = s.prevOwned;
    s.prevOwned = s.nextOwned = 0;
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
    linkOwner(i);
    RoutineHandle handle(this, i, s.gen);
    resumeSlot(i);
    drainReady();
    return handle;
}

void RoutineScheduler::resumeSlot(std::uint32_t i) {
    Routine::Handle h = slots_[i].h;
    std::uint32_t gen = slots_[i].gen;
    slots_[i].resuming = true;
    h.resume();
    // the routine may have finished (slot freed, possibly reused by a routine it started)
    if (slots_[i].live && slots_[i].gen == gen) slots_[i].resuming = false;
}

void RoutineScheduler::suspend(std::uint32_t i, WaitKind kind, float seconds) {
    Slot& s = slots_[i];
    if (s.stopRequested) {  // stopped while it ran: end it now that it is suspended
        destroySlot(i);
        return;
    }
    if (kind == WaitKind::Scaled && seconds < kShortestWait) kind = WaitKind::NextFrame;
    if (kind == WaitKind::Real && seconds < kShortestWait) kind = WaitKind::NextFrame;
    std::uint64_t seq = ++seq_;
    switch (kind) {
    case WaitKind::Scaled:
        scaled_.push_back({clock_.timeExact() + seconds, seq, i, s.gen});
        std::push_heap(scaled_.begin(), scaled_.end(), std::greater<>());
        break;
    case WaitKind::Real:
        real_.push_back({clock_.realTimeExact() + seconds, seq, i, s.gen});
        std::push_heap(real_.begin(), real_.end(), std::greater<>());
        break;
    case WaitKind::NextFrame:
        nextFrame_.push_back({clock_.frameCount(), {seq, i, s.gen}});
        break;
    case WaitKind::EndOfFrame:
        endOfFrame_.push_back({seq, i, s.gen});
        break;
    }
}

void RoutineScheduler::finished(std::uint32_t i) {
    Slot& s = slots_[i];
    Routine::Handle h = s.h;
    wakeWaiter(s);
    unlinkOwner(i);
    freeSlot(i);
    h.destroy();
}

void RoutineScheduler::fail(std::uint32_t i, std::exception_ptr e) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        what = ex.what();
    } catch (...) {
    }
    (void)i;
    log_.error("routine ended by an exception: " + what);
}

void RoutineScheduler::wakeWaiter(Slot& s) {
    if (s.waiter) ready_.push_back({0, s.waiter, s.waiterGen});
    s.waiter = s.waiterGen = 0;
}

void RoutineScheduler::addWaiter(std::uint32_t i, std::uint32_t gen, std::uint32_t waiterSlot) {
    Slot& w = slots_[waiterSlot];
    if (w.stopRequested) {
        destroySlot(waiterSlot);
        return;
    }
    if (!running(i, gen)) {  // ended between await_ready and here: resume with the ready queue
        ready_.push_back({0, waiterSlot, w.gen});
        return;
    }
    slots_[i].waiter = waiterSlot;
    slots_[i].waiterGen = w.gen;
}

bool RoutineScheduler::running(std::uint32_t i, std::uint32_t gen) const {
    return i < slots_.size() && slots_[i].live && slots_[i].gen == gen;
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
    if (s.resuming) {
        s.stopRequested = true;  // it is on the stack: it ends at its next wait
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
}

void RoutineScheduler::resumeDue() {
    drainReady();
    const double now = clock_.timeExact();
    const double realNow = clock_.realTimeExact();
    const std::uint64_t frame = clock_.frameCount();

    due_.clear();
    std::size_t keep = 0;
    for (const FrameTicket& f : nextFrame_) {
        if (f.frame < frame) due_.push_back(f.ticket);
        else nextFrame_[keep++] = f;
    }
    nextFrame_.resize(keep);
    auto popDue = [&](std::vector<Due>& heap, double t) {
        while (!heap.empty() && heap.front().at <= t + kDueSlack) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            const Due& d = heap.back();
            due_.push_back({d.seq, d.slot, d.gen});
            heap.pop_back();
        }
    };
    popDue(scaled_, now);
    popDue(real_, realNow);
    std::sort(due_.begin(), due_.end(), [](const Ticket& a, const Ticket& b) { return a.seq < b.seq; });

    // routines resumed here that wait again land in the queues for a later frame
    for (const Ticket& t : due_) {
        if (running(t.slot, t.gen)) resumeSlot(t.slot);
        drainReady();
    }
    due_.clear();
}

void RoutineScheduler::resumeEndOfFrame() {
    drainReady();
    due_.clear();
    due_.swap(endOfFrame_);
    for (const Ticket& t : due_) {
        if (running(t.slot, t.gen)) resumeSlot(t.slot);
        drainReady();
    }
    due_.clear();
}

} // namespace sk
