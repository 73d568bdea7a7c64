/*
 * Coordinates worker threads with a single window thread so that tests can run them under a
 * virtual clock. Each worker has a WorkerRecord in the Scheduler singleton, and records, queues
 * and flags are read and written under the scheduler's one mutex. Workers block on their own
 * condition variable and are released by SetRunningLocked, which marks them Running. The window
 * thread waits on windowCv and is told of changes through NotifyWindowLocked. Under the virtual
 * clock the window thread moves time forward only once every worker is at rest, so no worker is
 * still busy when time jumps; under a real clock the same calls fall back to plain waits.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "scheduler.h"

namespace plat {
namespace detail {

namespace {
// The record of the managed worker running on this thread; null on the window thread and on any
// thread not started by Thread.
thread_local WorkerRecord* tCurrentRecord = nullptr;

// A starting worker counts as at rest here, unlike in AllQuiescentLocked, because Main's first
// step is a safe point where a held thread stops before running any of Execute. Hold uses this to
// decide whether the window thread must still wait.
bool AtRest(const WorkerRecord& w) {
  switch (w.state) {
    case WorkerState::Starting:
    case WorkerState::Parked:
    case WorkerState::Sleeping:
    case WorkerState::Finished:
      return true;
    default:
      return false;
  }
}

// Deadline for one wait by the window thread. The loops below push it back each time they make
// progress, so kSettleLimitSeconds bounds time without progress, not the total.
std::chrono::steady_clock::time_point SettleLimit() {
  return std::chrono::steady_clock::now() + std::chrono::seconds(kSettleLimitSeconds);
}
}  // namespace

WorkerRecord* CurrentRecord() { return tCurrentRecord; }

// Text for diagnostics; "?" is reached only for a value outside the enumerators.
const char* StateName(WorkerState s) {
  switch (s) {
    case WorkerState::Starting: return "starting";
    case WorkerState::Running: return "running";
    case WorkerState::Parked: return "parked";
    case WorkerState::Sleeping: return "sleeping";
    case WorkerState::WaitingSync: return "waiting for a synchronised call";
    case WorkerState::WaitingLock: return "waiting for a critical section";
    case WorkerState::WaitingThread: return "waiting for another thread";
    case WorkerState::Finished: return "finished";
  }
  return "?";
}

// Function-local static initialisation makes the first call thread-safe.
Scheduler& Scheduler::Get() {
  static Scheduler* instance = new Scheduler;  // lives to the very end of the process
  return *instance;
}

bool Scheduler::IsVirtual() const { return CurrentClock().IsVirtual(); }

// Null when the current clock is real; callers use this both as a test and to set virtual time.
VirtualClock* Scheduler::Virtual() const {
  Clock& c = CurrentClock();
  return c.IsVirtual() ? static_cast<VirtualClock*>(&c) : nullptr;
}

// Callers hold mu. The state is set before the notify because each worker's wait re-checks a
// predicate under mu, so the notify alone would wake nothing.
void Scheduler::SetRunningLocked(WorkerRecord& w) {
  w.state = WorkerState::Running;
  w.cv.notify_all();
}

// Copies the wake callback under mu and calls it after releasing the lock, so the callback can
// itself take the non-recursive mutex without deadlocking.
void Scheduler::WakeBackend() {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lk(mu);
    fn = wake;
  }
  if (fn) fn();
}

// True when no worker can make progress without the window thread moving time or releasing it. A
// starting worker, a running one not inside RunOutside, or a sleeper already due (e.g. wakeAt 500
// with the clock at 500) counts as busy. Parked, waiting and finished workers, and sleepers due
// later, count as at rest; so does a worker running outside, since it moves in real time.
bool Scheduler::AllQuiescentLocked() const {
  const std::uint64_t now = CurrentClock().NowMs();
  for (const WorkerRecord* w : workers) {
    switch (w->state) {
      case WorkerState::Starting:
        return false;
      case WorkerState::Running:
        if (!w->outside) return false;
        break;
      case WorkerState::Sleeping:
        if (w->wakeAt <= now) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool Scheduler::AnyOutsideLocked() const {
  for (const WorkerRecord* w : workers) {
    if (w->outside) return true;
  }
  return false;
}

// Earliest wakeAt among sleepers, or nullopt when none sleeps; e.g. sleepers at 1200 and 900 give
// 900.
std::optional<std::uint64_t> Scheduler::NextWakeLocked() const {
  std::optional<std::uint64_t> next;
  for (const WorkerRecord* w : workers) {
    if (w->state == WorkerState::Sleeping && (!next || w->wakeAt < *next)) next = w->wakeAt;
  }
  return next;
}

// Moves virtual time forward to t and releases every sleeper due by then. Does nothing under a
// real clock or when t is not later than now, so time never goes backwards.
void Scheduler::AdvanceToLocked(std::uint64_t t) {
  VirtualClock* vc = Virtual();
  if (!vc || t <= vc->NowMs()) return;
  vc->SetNow(t);
  for (WorkerRecord* w : workers) {
    if (w->state == WorkerState::Sleeping && w->wakeAt <= t) SetRunningLocked(*w);
  }
}

// Runs the oldest queued Synchronize call with mu released, so the call can itself use the
// scheduler; its exception is kept for the caller to rethrow. Returns false when nothing was
// queued. The SyncCall lives on the caller's stack and stays valid until done is set, because the
// caller blocks until then.
bool Scheduler::ServeOneSyncLocked(std::unique_lock<std::mutex>& lk) {
  if (syncQueue.empty()) return false;
  SyncCall* call = syncQueue.front();
  syncQueue.pop_front();
  lk.unlock();
  std::exception_ptr error;
  try {
    (*call->fn)();
  } catch (...) {
    error = std::current_exception();
  }
  lk.lock();
  call->error = error;
  call->done = true;
  if (call->worker) {
    SetRunningLocked(*call->worker);
  } else {
    call->cv.notify_all();
  }
  return true;
}

// Expects mu held so the worker list and states stay consistent while printed; never returns.
void Scheduler::AbortLocked(const std::string& what) const {
  std::fprintf(stderr, "platform: %s\n", what.c_str());
  for (const WorkerRecord* w : workers) {
    std::fprintf(stderr, "  thread '%s': %s\n", w->name.c_str(), StateName(w->state));
  }
  std::fflush(stderr);
  std::abort();
}

// Brings the program to rest. With serve set, queued Synchronize calls run first, then posted
// functions one at a time through runPosted with mu released. Under a real clock it returns as
// soon as there is nothing left to run; under the virtual clock it also waits until every worker
// is quiescent. The abort fires only when the deadline passes with workers still busy and nothing
// left to serve, since each piece of work served resets the deadline.
void Scheduler::Settle(bool serve, const std::function<void(std::function<void()>&)>& runPosted) {
  std::unique_lock<std::mutex> lk(mu);
  auto limit = SettleLimit();
  const bool isVirtual = IsVirtual();
  for (;;) {
    if (serve) {
      if (ServeOneSyncLocked(lk)) {
        limit = SettleLimit();
        continue;
      }
      if (!posted.empty()) {
        std::function<void()> fn = std::move(posted.front());
        posted.pop_front();
        lk.unlock();
        runPosted(fn);
        lk.lock();
        limit = SettleLimit();
        continue;
      }
    }
    if (!isVirtual || AllQuiescentLocked()) return;
    // A wake-up may be spurious or caused by new work; the loop re-checks the queues and
    // quiescence before anything else.
    if (windowCv.wait_until(lk, limit) == std::cv_status::timeout && !AllQuiescentLocked() &&
        (!serve || (syncQueue.empty() && posted.empty()))) {
      AbortLocked("worker threads did not come to rest within " +
                  std::to_string(kSettleLimitSeconds) + " s");
    }
  }
}

// Sleeps ms of virtual time without skipping any worker's wake-up, stepping the clock from one
// sleeper's wakeAt to the next and letting workers settle at each step. E.g. from 1000 with ms 500
// and sleepers at 1200 and 1800: it advances to 1200, waits for that worker to settle (if it
// sleeps again to 1300, that step is taken too), stops when the next wake, 1800, lies past 1500,
// and finally advances to 1500.
void Scheduler::WindowSleep(std::uint32_t ms) {
  if (!IsVirtual()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // Waits until all workers are quiescent, aborting after the limit without progress. Synchronize
  // calls are not served here, but a worker waiting in one counts as quiescent.
  auto waitQuiet = [this](std::unique_lock<std::mutex>& lk) {
    auto limit = SettleLimit();
    while (!AllQuiescentLocked()) {
      if (windowCv.wait_until(lk, limit) == std::cv_status::timeout && !AllQuiescentLocked()) {
        AbortLocked("worker threads did not come to rest while the window thread slept");
      }
    }
  };
  std::unique_lock<std::mutex> lk(mu);
  const std::uint64_t target = CurrentClock().NowMs() + ms;
  for (;;) {
    waitQuiet(lk);
    auto next = NextWakeLocked();
    if (!next || *next > target) break;
    AdvanceToLocked(*next);
  }
  // Lands exactly on the target even when no sleeper wakes there, then lets anything released
  // settle.
  AdvanceToLocked(target);
  waitQuiet(lk);
}

// Blocks until pred holds; pred runs with mu held and so must not take it. Other threads just wait
// on windowCv. On the window thread the wait also serves Synchronize calls and, under the virtual
// clock, advances time to the next wake whenever all workers are at rest, so a sleeping worker can
// still reach the state pred waits for.
void Scheduler::WindowWaitUntil(const std::function<bool()>& pred, const std::string& what) {
  std::unique_lock<std::mutex> lk(mu);
  const bool onWindow = hasWindowThread && std::this_thread::get_id() == windowThread;
  if (!onWindow) {
    windowCv.wait(lk, pred);
    return;
  }
  auto limit = SettleLimit();
  for (;;) {
    if (pred()) return;
    if (ServeOneSyncLocked(lk)) {
      limit = SettleLimit();
      continue;
    }
    if (IsVirtual()) {
      if (AllQuiescentLocked()) {
        if (AnyOutsideLocked()) {
          // A worker waiting outside moves again in real time: wait for
          // it rather than run virtual time ahead of it.
          windowCv.wait(lk);
          limit = SettleLimit();
          continue;
        }
        // With nobody outside and everyone at rest, only a sleeper can move again; if none sleeps,
        // pred can never become true.
        auto next = NextWakeLocked();
        if (!next) AbortLocked("deadlock: the window thread waits for " + what +
                               " but no worker can ever move again");
        AdvanceToLocked(*next);
        limit = SettleLimit();
        continue;
      }
      if (windowCv.wait_until(lk, limit) == std::cv_status::timeout && !pred() &&
          syncQueue.empty() && !AllQuiescentLocked()) {
        AbortLocked("the window thread waited " + std::to_string(kSettleLimitSeconds) +
                    " s for " + what);
      }
    } else {
      // Under a real clock workers move on their own, so this wait has no deadline and ends only
      // on a notification.
      windowCv.wait(lk);
    }
  }
}

}  // namespace detail

using detail::Scheduler;
using detail::WorkerRecord;
using detail::WorkerState;

namespace {
thread_local Thread* tCurrentThread = nullptr;
int gThreadNumber = 0;  // under the scheduler's mutex
}  // namespace

Thread* CurrentThread() { return tCurrentThread; }

// Lists every registered record as "name: state". Records leave the list only in ~Thread, so a
// finished thread not yet destroyed is still listed.
std::vector<std::string> LiveWorkerThreads() {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  std::vector<std::string> out;
  for (const WorkerRecord* w : s.workers) out.push_back(w->name + ": " + detail::StateName(w->state));
  return out;
}

// False until a window thread has been registered.
bool IsWindowThread() {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return s.hasWindowThread && s.windowThread == std::this_thread::get_id();
}

// The record is registered with a starting or suspended hold before the OS thread exists, so
// Main's first SafePoint finds the hold and parks until Start or Resume releases it. Names count
// up per process: "thread 1", "thread 2" and so on.
Thread::Thread(bool createSuspended) : rec_(std::make_unique<WorkerRecord>()) {
  rec_->thread = this;
  rec_->holds.insert(createSuspended ? kSuspendedHold : kStartingHold);
  auto& s = Scheduler::Get();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    rec_->name = "thread " + std::to_string(++gThreadNumber);
    s.workers.push_back(rec_.get());
  }
  thread_ = std::thread([this] { Main(); });
}

// A thread still joinable is terminated and joined first; only then is its record removed, so the
// scheduler keeps the record while Main may still use it.
Thread::~Thread() {
  if (thread_.joinable()) {
    Terminate();
    WaitFor();
  }
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  s.workers.erase(std::remove(s.workers.begin(), s.workers.end(), rec_.get()), s.workers.end());
}

// Waits at the first safe point, then runs Execute unless Terminate came first, keeping any
// exception as the fatal one rather than letting it leave the thread and end the process.
// Finishing releases every worker blocked in WaitFor on this thread and tells the window thread.
void Thread::Main() {
  tCurrentThread = this;
  detail::tCurrentRecord = rec_.get();
  SafePoint();
  auto& s = Scheduler::Get();
  bool run = false;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    run = !rec_->terminated;
    rec_->executeBegan = run;
  }
  std::exception_ptr fatal;
  if (run) {
    try {
      Execute();
    } catch (...) {
      fatal = std::current_exception();
    }
  }
  std::lock_guard<std::mutex> lk(s.mu);
  rec_->fatal = fatal;
  rec_->finished = true;
  rec_->state = WorkerState::Finished;
  for (WorkerRecord* j : rec_->joiners) s.SetRunningLocked(*j);
  rec_->joiners.clear();
  s.NotifyWindowLocked();
}

// Parks while any hold is set and the thread is not terminated. Release and Terminate wake it by
// setting its state to Running; the loop then checks again, since a new hold may have been added
// meanwhile.
void Thread::SafePoint() {
  auto& s = Scheduler::Get();
  std::unique_lock<std::mutex> lk(s.mu);
  while (!rec_->terminated && !rec_->holds.empty()) {
    rec_->state = WorkerState::Parked;
    s.NotifyWindowLocked();
    rec_->cv.wait(lk, [&] { return rec_->state == WorkerState::Running; });
  }
  rec_->state = WorkerState::Running;
}

// Safe points before and after mean a hold set during the sleep takes effect as it ends. A
// terminated thread returns at once, and ms 0 only passes the safe points. Under the virtual clock
// the thread wakes only when AdvanceToLocked reaches wakeAt or Terminate releases it; under a real
// clock the wait ends after ms, or earlier on Terminate.
void Thread::Sleep(std::uint32_t ms) {
  SafePoint();
  auto& s = Scheduler::Get();
  {
    std::unique_lock<std::mutex> lk(s.mu);
    if (rec_->terminated) return;
    if (ms > 0) {
      rec_->state = WorkerState::Sleeping;
      if (s.IsVirtual()) {
        rec_->wakeAt = CurrentClock().NowMs() + ms;
        s.NotifyWindowLocked();
        rec_->cv.wait(lk, [&] { return rec_->state == WorkerState::Running; });
      } else {
        s.NotifyWindowLocked();
        rec_->cv.wait_for(lk, std::chrono::milliseconds(ms),
                          [&] { return rec_->state == WorkerState::Running; });
        // A timeout leaves the state Sleeping, so it is set back here.
        rec_->state = WorkerState::Running;
      }
    }
  }
  SafePoint();
}

// Marks the worker as outside while fn runs, so the window thread treats it as quiescent yet waits
// for it rather than running virtual time ahead. The guard clears the mark even when fn throws.
void Thread::RunOutside(const std::function<void()>& fn) {
  auto& s = Scheduler::Get();
  auto mark = [&](bool outside) {
    std::lock_guard<std::mutex> lk(s.mu);
    rec_->outside = outside;
    s.NotifyWindowLocked();
  };
  mark(true);
  struct Back {
    decltype(mark)& m;
    ~Back() { m(false); }
  } back{mark};
  fn();
}

void Thread::Start() { Release(kStartingHold); }
void Thread::Resume() { Release(kSuspendedHold); }
void Thread::Suspend() { Hold(kSuspendedHold); }

bool Thread::Suspended() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return rec_->holds.count(kSuspendedHold) != 0;
}

// The thread obeys a new hold at its next safe point. Only the window thread waits for that, and
// only while the target is neither terminated nor at rest; a thread holding itself, or any other
// caller, returns at once.
void Thread::Hold(const std::string& reason) {
  auto& s = Scheduler::Get();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    rec_->holds.insert(reason);
    const bool self = detail::tCurrentRecord == rec_.get();
    const bool onWindow = s.hasWindowThread && std::this_thread::get_id() == s.windowThread;
    if (self || !onWindow || rec_->terminated || detail::AtRest(*rec_)) return;
  }
  s.WindowWaitUntil([this] { return rec_->terminated || detail::AtRest(*rec_); },
                    "the hold of " + Name());
}

// Erasing by key removes the reason outright. The thread resumes only when no hold is left and it
// is parked, so releasing one of two reasons keeps it stopped.
void Thread::Release(const std::string& reason) {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  rec_->holds.erase(reason);
  if (rec_->holds.empty() && rec_->state == WorkerState::Parked) s.SetRunningLocked(*rec_);
}

bool Thread::IsHeld() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return !rec_->holds.empty();
}

std::vector<std::string> Thread::HoldReasons() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return {rec_->holds.begin(), rec_->holds.end()};
}

// Only a parked or sleeping thread is woken to notice the flag; one waiting for a lock, a sync
// call or another thread keeps waiting until that wait ends.
void Thread::Terminate() {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  rec_->terminated = true;
  if (rec_->state == WorkerState::Parked || rec_->state == WorkerState::Sleeping) {
    s.SetRunningLocked(*rec_);
  }
  s.NotifyWindowLocked();
}

bool Thread::Terminated() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return rec_->terminated;
}

bool Thread::Finished() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return rec_->finished;
}

// Waiting for oneself aborts. A managed worker registers as a joiner and blocks as WaitingThread
// until Main releases it; any other caller waits through WindowWaitUntil, which on the window
// thread keeps serving sync calls and moving virtual time. joinMutex_ lets only one caller join
// the OS thread.
int Thread::WaitFor() {
  auto& s = Scheduler::Get();
  WorkerRecord* caller = detail::tCurrentRecord;
  if (caller == rec_.get()) {
    std::lock_guard<std::mutex> lk(s.mu);
    s.AbortLocked("a thread waited for itself");
  }
  if (caller) {
    std::unique_lock<std::mutex> lk(s.mu);
    if (!rec_->finished) {
      caller->state = WorkerState::WaitingThread;
      rec_->joiners.push_back(caller);
      s.NotifyWindowLocked();
      caller->cv.wait(lk, [&] { return caller->state == WorkerState::Running; });
    }
  } else {
    s.WindowWaitUntil([this] { return rec_->finished; }, "the end of " + Name());
  }
  std::lock_guard<std::mutex> jl(joinMutex_);
  if (thread_.joinable()) thread_.join();
  return ReturnValue;
}

// Runs fn on the window thread and blocks the caller until it has run, rethrowing its exception
// there; on the window thread fn runs at once. A managed caller waits as WaitingSync, which counts
// as quiescent, so virtual time can still move while it waits.
void Thread::Synchronize(const std::function<void()>& fn) {
  if (IsWindowThread()) {
    fn();
    return;
  }
  auto& s = Scheduler::Get();
  WorkerRecord* caller = detail::tCurrentRecord;
  detail::SyncCall call;
  call.fn = &fn;
  call.worker = caller;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.syncQueue.push_back(&call);
    if (caller) caller->state = WorkerState::WaitingSync;
    s.NotifyWindowLocked();
  }
  // Called outside mu, since WakeBackend takes mu itself.
  s.WakeBackend();
  std::unique_lock<std::mutex> lk(s.mu);
  if (caller) {
    caller->cv.wait(lk, [&] { return call.done; });
  } else {
    call.cv.wait(lk, [&] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

ThreadPriority Thread::Priority() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return rec_->priority;
}

void Thread::SetPriority(ThreadPriority p) {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  rec_->priority = p;
}

std::string Thread::Name() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return rec_->name;
}

void Thread::SetName(std::string name) {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  rec_->name = std::move(name);
}

std::exception_ptr Thread::FatalException() const {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  return rec_->fatal;
}

CriticalSection::CriticalSection() = default;
CriticalSection::~CriticalSection() = default;

// The lock is locked_ under the scheduler mutex with no owner recorded, so entering twice from one
// thread blocks until some thread calls Leave. Managed workers queue in waiters_ as WaitingLock;
// other threads wait on windowCv for the notification Leave sends.
void CriticalSection::Enter() {
  auto& s = Scheduler::Get();
  std::unique_lock<std::mutex> lk(s.mu);
  WorkerRecord* self = detail::tCurrentRecord;
  while (locked_) {
    if (self) {
      waiters_.push_back(self);
      self->state = WorkerState::WaitingLock;
      s.NotifyWindowLocked();
      self->cv.wait(lk, [&] { return self->state == WorkerState::Running; });
    } else {
      s.windowCv.wait(lk);
    }
  }
  locked_ = true;
}

bool CriticalSection::TryEnter() {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  if (locked_) return false;
  locked_ = true;
  return true;
}

// Wakes all waiters at once; the first to take mu gets the lock and the others go round Enter's
// loop and queue again.
void CriticalSection::Leave() {
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  locked_ = false;
  for (WorkerRecord* w : waiters_) s.SetRunningLocked(*w);
  waiters_.clear();
  s.NotifyWindowLocked();
}

// Managed workers sleep through Thread::Sleep. Under the virtual clock any other thread but the
// window thread aborts; under a real clock WindowSleep just sleeps.
void Sleep(std::uint32_t ms) {
  if (Thread* t = CurrentThread()) {
    t->Sleep(ms);
    return;
  }
  auto& s = Scheduler::Get();
  if (s.IsVirtual() && !IsWindowThread()) {
    std::lock_guard<std::mutex> lk(s.mu);
    s.AbortLocked("Sleep with the virtual clock on a thread that is neither the window thread "
                  "nor a managed worker");
  }
  s.WindowSleep(ms);
}

}  // namespace plat
