/*
 * Runs the window thread's side of the program: the event loop, timers, posted work, fd watches,
 * boxes and dialogs, modal windows and the list of changed components, all through a pluggable
 * backend that is headless unless SetBackend replaces it. One Application exists at a time; its
 * constructor makes the calling thread the window thread and gives the scheduler a wake hook into
 * the backend, and nearly every entry point fails loudly when called from another thread. A turn
 * of the loop runs Idle (settle the workers and serve synchronised calls and posted events, then
 * fire due timers, then flush changes), waits in the backend until the next timer, an fd or a
 * wake, and runs Idle again. Advance does the same on the virtual clock by stepping time to each
 * timer and worker wake-up in order.
 */
#include "platform/ui/application.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/exception.h"
#include "platform/log_line.h"
#include "platform/program_path.h"
#include "platform/ui/thread.h"
#include "scheduler.h"

namespace plat {

using detail::Scheduler;

namespace {
// The single live application; the constructor's compare-exchange refuses a second one while this
// is set.
std::atomic<Application*> gCurrent{nullptr};

// Flushes stderr before abort so the message is not lost in a buffer.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "platform: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}
}  // namespace

// ---------------------------------------------------------------- boxes
int SafeBoxAnswer(unsigned flags) {
  // The answer that commits to nothing: Cancel where offered, else No, Abort for
  // Abort/Retry/Ignore, OK otherwise. For example MB_YESNO gives IDNO and MB_YESNOCANCEL gives
  // IDCANCEL.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

// Whether answer is one of the buttons the box type shows; an unknown type offers none.
bool BoxOffers(unsigned flags, int answer) {
  switch (flags & MB_TYPEMASK) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return false;
  }
}

// ---------------------------------------------------------------- headless backend
HeadlessBackend::HeadlessBackend() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

HeadlessBackend::~HeadlessBackend() {
  // eventfd returns -1 on failure, so only a descriptor that was opened is closed.
  if (wakeFd_ >= 0) close(wakeFd_);
}

// Waits until the wake eventfd or one of the requested fds is readable, or the deadline passes;
// fds that became ready are appended to readyFds.
void HeadlessBackend::WaitForEvents(const WaitRequest& request, std::vector<int>& readyFds) {
  // Nothing to wait for while the loop waits for the person: virtual time
  // moves only when advanced. Work outside the program goes on in real time.
  if (CurrentClock().IsVirtual() && request.forPerson) return;
  std::vector<pollfd> fds;
  // The wake fd sits at index 0, so the requested fds start at index 1 below.
  fds.push_back({wakeFd_, POLLIN, 0});
  for (int fd : request.fds) fds.push_back({fd, POLLIN, 0});
  int timeout = -1;
  if (request.deadline) {
    const std::uint64_t now = CurrentClock().NowMs();
    // A deadline already reached polls without blocking; a later one waits at most 60 s, so a far
    // deadline such as now + 150000 waits 60000 ms and the caller's loop simply turns again.
    timeout = *request.deadline <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(*request.deadline - now, 60000));
  }
  // A timeout or a poll error reports nothing ready.
  if (poll(fds.data(), fds.size(), timeout) <= 0) return;
  if (fds[0].revents & POLLIN) {
    std::uint64_t v;
    // Reading resets the eventfd counter so the next poll blocks again; the fd is non-blocking, so
    // a read with nothing pending cannot hang.
    [[maybe_unused]] auto n = read(wakeFd_, &v, sizeof v);
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    // Hang-up and error count as ready so the watch's callback can see the end or failure on its
    // fd.
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readyFds.push_back(fds[i].fd);
  }
}

// Adds to the eventfd counter, which makes a poll in WaitForEvents return.
void HeadlessBackend::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

// Nobody answers a headless box: the box is logged and the harmless answer returned.
int HeadlessBackend::ShowMessageBox(const BoxRequest& box) {
  const int answer = SafeBoxAnswer(box.flags);
  plat::WriteLogLine("[" + box.caption + "] " + box.text);
  return answer;
}

// ---------------------------------------------------------------- screen
int Screen::GetWidth() const {
  Application* app = Application::Current();
  // Without an application the screen is taken as 1920 × 1080.
  return app ? app->GetBackend().ScreenWidth() : 1920;
}

int Screen::GetHeight() const {
  Application* app = Application::Current();
  return app ? app->GetBackend().ScreenHeight() : 1080;
}

// ---------------------------------------------------------------- timers
Timer::Timer(std::function<void()> handler) : handler_(std::move(handler)) {
  // A timer needs a live application and the window thread; seq_ records creation order, which
  // breaks ties between timers due at the same moment. It starts unarmed until Rearm finds it
  // enabled with an interval and a handler.
  app_ = Application::Current();
  if (!app_) Fail("a timer was created without an application");
  app_->RequireWindowThread("a timer");
  seq_ = ++app_->timerSeq_;
  app_->timers_.push_back(this);
}

Timer::~Timer() {
  // app_ is null once the application has been destroyed, so a timer outliving it does not touch
  // the freed list.
  if (app_) {
    auto& list = app_->timers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void Timer::Rearm() {
  // Due counts from now: interval 500 set at 1000 ms gives due 1500, so changing the interval or
  // re-enabling restarts the countdown.
  armed_ = enabled_ && interval_ > 0 && handler_ && app_;
  if (armed_) due_ = CurrentClock().NowMs() + interval_;
}

void Timer::SetInterval(std::uint32_t ms) {
  // Setting the same interval leaves the running countdown alone.
  if (ms == interval_) return;
  interval_ = ms;
  Rearm();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Rearm();
}

void Timer::SetHandler(std::function<void()> handler) {
  const bool had = static_cast<bool>(handler_);
  handler_ = std::move(handler);
  // Only gaining or losing a handler rearms; replacing one handler with another keeps the due
  // time.
  if (had != static_cast<bool>(handler_)) Rearm();
}

// ---------------------------------------------------------------- application
Application::Application() : Component(nullptr), backend_(std::make_shared<HeadlessBackend>()) {
  Application* expected = nullptr;
  if (!gCurrent.compare_exchange_strong(expected, this)) Fail("a second application was created");
  Name.Init("Application");
  Title.Init(ProgramName());
  screen_ = std::make_unique<plat::Screen>();
  // The wake hook holds its own shared_ptr to the backend, so it stays valid even after SetBackend
  // replaces backend_.
  auto& s = Scheduler::Get();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.windowThread = std::this_thread::get_id();
    s.hasWindowThread = true;
    auto backend = backend_;
    s.wake = [backend] { backend->Wake(); };
  }
  // This application now receives ComponentDirty and ComponentDestroyed.
  SetComponentObserver(this);
}

Application::~Application() {
  // terminated_ is set first so any loop still running ends; components go while the backend is
  // still there to hear of it.
  terminated_ = true;
  DestroyComponents();
  screen_.reset();
  SetComponentObserver(nullptr);
  // Detaches live timers so their destructors skip the list that is about to go.
  for (Timer* t : timers_) t->app_ = nullptr;
  timers_.clear();
  auto& s = Scheduler::Get();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.wake = nullptr;
    s.hasWindowThread = false;
    // Posted events are dropped, since they would run against an application that no longer
    // exists.
    s.posted.clear();
  }
  gCurrent.store(nullptr);
}

Application* Application::Current() { return gCurrent.load(); }

std::string Application::ExeName() const { return ProgramFile(); }

void Application::SetBackend(std::shared_ptr<Backend> backend) {
  // A null backend falls back to a headless one, so backend_ is never null.
  if (!backend) backend = std::make_shared<HeadlessBackend>();
  backend_ = std::move(backend);
  auto& s = Scheduler::Get();
  std::lock_guard<std::mutex> lk(s.mu);
  auto b = backend_;
  s.wake = [b] { b->Wake(); };
}

void Application::RequireWindowThread(const char* what) const {
  if (!IsWindowThread()) Fail(std::string(what) + " was used outside the window thread");
}

void Application::Terminate() { terminated_ = true; }

// The window thread may wait on windowCv or inside the backend, so both are woken; the backend
// only after mu is released, as the scheduler's wake hook requires.
void Application::Post(std::function<void()> fn) {
  auto& s = Scheduler::Get();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.posted.push_back(std::move(fn));
    s.NotifyWindowLocked();
  }
  s.WakeBackend();
}

void Window::PostMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
  Application* app = Application::Current();
  if (!app) return;
  const std::uint64_t id = Id();
  // Only the id is captured: if the window is gone when the event runs, FromId yields no Window
  // and the message is dropped.
  app->Post([id, msg, wParam, lParam] {
    if (auto* w = dynamic_cast<Window*>(Component::FromId(id))) w->SendMessage(msg, wParam, lParam);
  });
}

void Window::Update() {
  Application* app = Application::Current();
  if (!app) return;
  const std::uint64_t id = Id();
  app->Flush();
  // Mirroring may have run a handler that closed the window.
  if (auto* w = dynamic_cast<Window*>(Component::FromId(id))) app->GetBackend().PaintNow(*w);
}

// Each watch gets the next id from a counter; RemoveFdWatch takes that id.
int Application::AddFdWatch(int fd, std::function<void()> onReadable) {
  const int id = nextFdWatch_++;
  fdWatches_.push_back({id, fd, std::move(onReadable)});
  return id;
}

void Application::RemoveFdWatch(int id) {
  fdWatches_.erase(std::remove_if(fdWatches_.begin(), fdWatches_.end(),
                                  [id](const FdWatch& w) { return w.id == id; }),
                   fdWatches_.end());
}

// Runs the callback of every watch whose fd is readable within timeoutMs (0 only looks) and tells
// whether any ran.
bool Application::PollFds(int timeoutMs) {
  if (fdWatches_.empty()) return false;
  std::vector<pollfd> fds;
  for (const auto& w : fdWatches_) fds.push_back({w.fd, POLLIN, 0});
  if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
  std::vector<int> ready;
  for (const auto& p : fds) {
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(p.fd);
  }
  bool any = false;
  for (int fd : ready) {
    // Iterates a copy because a callback may add or remove watches; several watches on one fd all
    // run.
    for (const auto& w : std::vector<FdWatch>(fdWatches_)) {
      if (w.fd == fd) {
        Dispatch(w.callback);
        any = true;
      }
    }
  }
  return any;
}

void Application::Dispatch(const std::function<void()>& handler) {
  // An exception from a handler becomes an error box instead of leaving the loop.
  if (!handler) return;
  try {
    handler();
  } catch (...) {
    HandleException();
  }
}

namespace {

// Counts a box or dialog as open while it shows, however its loop ends (a
// throw that stayed counted would hold a person's input back for good).
template <class Show>
auto WhileOpen(int& open, Show&& show) {
  struct Counted {
    int& n;
    explicit Counted(int& count) : n(count) { ++n; }
    ~Counted() { --n; }
  } counted(open);
  return show();
}

}  // namespace

void Application::ShowException(const std::exception& e) {
  std::string text = e.what();
  // Adds a closing full stop by byte comparison: "disk full" becomes "disk full.", while "done!"
  // stays as it is because '!' sorts below '.'.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  BoxRequest box;
  box.kind = BoxKind::Exception;
  box.caption = Title;
  box.text = text;
  box.flags = MB_OK | MB_ICONERROR;
  // The backend mirrors pending changes before the box takes over the loop.
  FlushDirty();
  WhileOpen(openBoxes_, [&] { backend_->ShowMessageBox(box); });
}

// Must be called inside a catch block: the bare throw rethrows the active exception to sort it;
// anything not derived from std::exception is shown with empty text.
void Application::HandleException() {
  try {
    throw;
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception(""));
  }
}

int Application::MessageBox(Window* owner, const std::string& text, const std::string& caption,
                            unsigned flags) {
  RequireWindowThread("a message box");
  BoxRequest box;
  box.kind = BoxKind::MessageBox;
  box.owner = owner;
  // The owner's name is copied so the backend can name the owner without holding the window.
  box.ownerName = owner ? std::string(owner->Name) : std::string();
  box.caption = caption;
  box.text = text;
  box.flags = flags;
  FlushDirty();
  return WhileOpen(openBoxes_, [&] { return backend_->ShowMessageBox(box); });
}

void Application::ShowMessage(const std::string& text) {
  RequireWindowThread("a message");
  BoxRequest box;
  box.kind = BoxKind::ShowMessage;
  box.caption = Title;
  box.text = text;
  box.flags = MB_OK;
  FlushDirty();
  WhileOpen(openBoxes_, [&] { backend_->ShowMessageBox(box); });
}

std::optional<std::string> Application::RunFileDialog(const FileDialogRequest& request) {
  RequireWindowThread("a file dialog");
  FlushDirty();
  return WhileOpen(openDialogs_, [&] { return backend_->RunFileDialog(request); });
}

std::optional<TColor> Application::RunColorDialog(const ColorDialogRequest& request) {
  RequireWindowThread("a colour dialog");
  FlushDirty();
  return WhileOpen(openDialogs_, [&] { return backend_->RunColorDialog(request); });
}

// Looking up the default printer opens nothing, so it is not counted as an open dialog.
std::optional<PrinterSetup> Application::DefaultPrinter() {
  RequireWindowThread("a printer");
  return backend_->DefaultPrinter();
}

std::optional<PrintDialogAnswer> Application::RunPrintDialog(const PrintDialogRequest& request) {
  RequireWindowThread("a print dialog");
  FlushDirty();
  return WhileOpen(openDialogs_, [&] { return backend_->RunPrintDialog(request); });
}

bool Application::Print(const PrintJob& job) {
  RequireWindowThread("printing");
  return backend_->Print(job);
}

void Application::RunPrintPreview(const PrintPreviewRequest& request) {
  RequireWindowThread("a print preview");
  FlushDirty();
  WhileOpen(openDialogs_, [&] { backend_->RunPrintPreview(request); });
}

int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned flags) {
  Application* app = Application::Current();
  // Without an application there is nothing to show a box, so the program stops loudly.
  if (!app) Fail("a message box without an application");
  return app->MessageBox(owner, text, caption, flags);
}

void ShowMessage(const std::string& text) {
  Application* app = Application::Current();
  if (!app) Fail("a message without an application");
  app->ShowMessage(text);
}

// ---------------------------------------------------------------- the loop
std::optional<std::uint64_t> Application::NextTimerDue() const {
  // The earliest due time among armed timers; empty when none is armed, which lets the loop wait
  // with no deadline.
  std::optional<std::uint64_t> next;
  for (const Timer* t : timers_) {
    if (t->armed_ && (!next || t->due_ < *next)) next = t->due_;
  }
  return next;
}

void Application::Settle() {
  Scheduler::Get().Settle(true, [this](std::function<void()>& fn) { Dispatch(fn); });
}

// Fires due timers in due order, ties by creation: A (seq 1, due 100), B (seq 2, due 90), C (seq
// 3, due 100) fire B, A, C.
void Application::FireDueTimers() {
  const std::uint64_t now = CurrentClock().NowMs();
  std::vector<Timer*> due;
  for (Timer* t : timers_) {
    if (t->armed_ && t->due_ <= now) due.push_back(t);
  }
  std::sort(due.begin(), due.end(), [](const Timer* a, const Timer* b) {
    return a->due_ != b->due_ ? a->due_ < b->due_ : a->seq_ < b->seq_;
  });
  std::vector<std::uint64_t> order;
  for (Timer* t : due) order.push_back(t->seq_);
  // Sequence numbers rather than pointers are kept, because a handler may delete a timer still
  // waiting its turn.
  for (std::uint64_t seq : order) {
    // An earlier handler may have freed, stopped or restarted this one.
    auto it = std::find_if(timers_.begin(), timers_.end(), [seq](const Timer* t) { return t->seq_ == seq; });
    if (it == timers_.end()) continue;
    Timer* t = *it;
    const std::uint64_t fireAt = CurrentClock().NowMs();
    // Rechecked with the current time since an earlier handler may have stopped or rearmed this
    // timer.
    if (!t->armed_ || t->due_ > fireAt) continue;
    // The next due time counts from the firing time, so a late timer does not fire repeatedly to
    // catch up: due 100, fired at 130, interval 50 gives next due 180.
    t->due_ = fireAt + t->interval_;
    // A copy, so a handler that replaces itself through SetHandler does not destroy the function
    // while it runs.
    std::function<void()> handler = t->handler_;
    Dispatch(handler);
    // On the virtual clock, workers woken by this handler come to rest before the next timer
    // fires.
    if (CurrentClock().IsVirtual()) Settle();
  }
}

void Application::Idle() {
  RequireWindowThread("the event loop");
  const bool isVirtual = CurrentClock().IsVirtual();
  for (int round = 0;; ++round) {
    // Guards against an fd that stays readable because its callback never reads it.
    if (round > 100000) Fail("the event loop never came to rest (an fd watch that is never read?)");
    Settle();
    // On the virtual clock, ready fd callbacks may post work or wake workers, so settling repeats
    // until no fd is ready.
    if (isVirtual && PollFds(0)) continue;
    break;
  }
  FireDueTimers();
  FlushDirty();
}

void Application::ProcessMessages() {
  RequireWindowThread("ProcessMessages");
  if (!CurrentClock().IsVirtual()) {
    WaitRequest req;
    // A deadline of now makes the backend only pick up what is already pending, without blocking.
    req.deadline = CurrentClock().NowMs();
    for (const auto& w : fdWatches_) req.fds.push_back(w.fd);
    std::vector<int> ready;
    FlushDirty();
    backend_->WaitForEvents(req, ready);
    PollFds(0);
  }
  Idle();
}

void Application::HandleMessage() { Turn(true); }

// Blocks once for the next event and runs Idle on both sides; forPerson tells the backend whether
// the wait is for the person's input.
void Application::Turn(bool forPerson) {
  Idle();
  WaitRequest req;
  req.forPerson = forPerson;
  req.deadline = NextTimerDue();
  {
    auto& s = Scheduler::Get();
    std::lock_guard<std::mutex> lk(s.mu);
    // Synchronised calls or posted events already waiting must not be delayed by a blocking wait.
    if (!s.syncQueue.empty() || !s.posted.empty()) req.deadline = CurrentClock().NowMs();
  }
  // Virtual time does not move while the loop waits in real time: a timer
  // not yet due cannot end that wait.
  if (!forPerson && req.deadline && CurrentClock().IsVirtual() && *req.deadline > CurrentClock().NowMs()) {
    req.deadline.reset();
  }
  for (const auto& w : fdWatches_) req.fds.push_back(w.fd);
  std::vector<int> ready;
  FlushDirty();
  backend_->WaitForEvents(req, ready);
  // PollFds runs only when the wait reported something, so an idle turn does no second poll.
  if (!ready.empty()) PollFds(0);
  Idle();
}

void Application::RunLoopUntil(const std::function<bool()>& done) {
  while (!done() && !terminated_) HandleMessage();
}

// Only the innermost hold counts: input is held while no box, dialog or modal window opened beyond
// what was open when the hold began. A hold taken with no boxes and one modal ends as soon as a
// box opens, so the person can answer it.
bool Application::InputHeld() const {
  if (inputHolds_.empty()) return false;
  const InputHold& hold = inputHolds_.back();
  return openBoxes_ + openDialogs_ <= hold.boxes && modal_.size() <= hold.modals;
}

void Application::RunLoopWithoutInput(const std::function<bool()>& done) {
  RequireWindowThread("the event loop");
  // The pop in Release runs even when a turn throws, so the hold never stays behind.
  inputHolds_.push_back({openBoxes_ + openDialogs_, modal_.size()});
  struct Release {
    std::vector<InputHold>& holds;
    ~Release() { holds.pop_back(); }
  } release{inputHolds_};
  while (!done() && !terminated_) Turn(false);
}

namespace {
// The thread of RunOutsideWork.
class OutsideWorker final : public Thread {
 public:
  // Created under the starting hold, so Execute cannot run before Start is called on the fully
  // built object.
  explicit OutsideWorker(std::function<void()> work) : Thread(false), work_(std::move(work)) {
    SetName("outside work");
  }
  ~OutsideWorker() override {
    // Ends the thread before work_ and the other members go, as Thread's destructor requires of
    // derived classes.
    Terminate();
    WaitFor();
  }
  // Window thread.
  bool Done() const { return done_; }
  // What escaped the work, once it has returned.
  std::exception_ptr Error() const { return error_; }

 protected:
  // The result is handed over through Synchronize, so done_ and error_ are written only on the
  // window thread and the waiting loop is woken.
  void Execute() override {
    std::exception_ptr error;
    try {
      RunOutside(work_);
    } catch (...) {
      error = std::current_exception();
    }
    // Through the window thread, which may be waiting for nothing else.
    Synchronize([this, error] {
      error_ = error;
      done_ = true;
    });
  }

 private:
  std::function<void()> work_;
  bool done_ = false;
  std::exception_ptr error_;
};
}  // namespace

// Runs work on a worker while the loop turns without the person's input; true when the work ended,
// false when giveUp (or Terminate) stopped the loop first.
bool Application::RunOutsideWork(std::function<void()> work, const std::function<void()>& cancel,
                                 const std::function<bool()>& giveUp) {
  RequireWindowThread("outside work");
  OutsideWorker worker(std::move(work));
  worker.Start();
  // Whatever ends the loop, a throw included, the work is cut short before
  // the window thread waits for it.
  struct CancelUnfinished {
    OutsideWorker& worker;
    const std::function<void()>& cancel;
    ~CancelUnfinished() {
      if (!worker.Done() && cancel) cancel();
    }
  };
  bool finished = false;
  {
    // The guard is destroyed before WaitFor below, so unfinished work is cancelled and the wait
    // can end.
    CancelUnfinished guard{worker, cancel};
    RunLoopWithoutInput([&] { return worker.Done() || (giveUp && giveUp()); });
    finished = worker.Done();
  }
  // WaitFor serves synchronised calls, so the worker's closing Synchronize can complete.
  worker.WaitFor();
  // What the work threw is thrown here, on the window thread, as a
  // handler's exception would be.
  if (worker.Error()) std::rethrow_exception(worker.Error());
  return finished;
}

void Application::Advance(std::uint32_t ms) {
  RequireWindowThread("Advance");
  auto& s = Scheduler::Get();
  if (!s.IsVirtual()) Fail("Advance needs the virtual clock");
  // Steps virtual time to each timer due or worker wake-up up to the target, running Idle at each:
  // from 0, Advance(1000) with a 300 ms timer stops at 300, 600 and 900, then at 1000.
  const std::uint64_t target = CurrentClock().NowMs() + ms;
  Idle();
  for (;;) {
    std::optional<std::uint64_t> next = NextTimerDue();
    {
      std::lock_guard<std::mutex> lk(s.mu);
      auto wake = s.NextWakeLocked();
      if (wake && (!next || *wake < *next)) next = wake;
      // Nothing more is due within the target, so the remaining time is covered in one step below.
      if (!next || *next > target) break;
      s.AdvanceToLocked(*next);
    }
    Idle();
  }
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.AdvanceToLocked(target);
  }
  Idle();
}

// ---------------------------------------------------------------- windows and modality
void Application::AddTopLevel(Window& w) { topLevels_.push_back(w.Id()); }

void Application::RemoveTopLevel(Window& w) {
  topLevels_.erase(std::remove(topLevels_.begin(), topLevels_.end(), w.Id()), topLevels_.end());
}

std::vector<Window*> Application::TopLevelWindows() const {
  std::vector<Window*> out;
  // Ids of destroyed windows yield no Window and are skipped.
  for (std::uint64_t id : topLevels_) {
    if (auto* w = dynamic_cast<Window*>(Component::FromId(id))) out.push_back(w);
  }
  return out;
}

// Disables each other visible, enabled top-level window and remembers which; EndModal re-enables
// only those, so a window already disabled stays so.
void Application::BeginModal(Window& w) {
  ModalFrame frame{w.Id(), {}};
  for (Window* other : TopLevelWindows()) {
    if (other != &w && other->Visible && other->Enabled) {
      other->Enabled = false;
      frame.disabled.push_back(other->Id());
    }
  }
  modal_.push_back(std::move(frame));
  backend_->ModalStarted(w);
}

void Application::EndModal(Window& w) {
  // Searches from the innermost frame; std::next(it).base() is the forward iterator to the same
  // frame. With no frame for w nothing is re-enabled, but the backend is still told.
  for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
    if (it->window != w.Id()) continue;
    for (std::uint64_t id : it->disabled) {
      if (auto* other = dynamic_cast<Window*>(Component::FromId(id))) other->Enabled = true;
    }
    modal_.erase(std::next(it).base());
    break;
  }
  backend_->ModalEnded(w);
}

Window* Application::ModalWindow() const {
  for (auto it = modal_.rbegin(); it != modal_.rend(); ++it) {
    // The innermost modal frame whose window still exists.
    if (auto* w = dynamic_cast<Window*>(Component::FromId(it->window))) return w;
  }
  return nullptr;
}

// ---------------------------------------------------------------- dirty tracking
void Application::ComponentDirty(Component& c) {
  // Ids may repeat here; TakeDirty removes the duplicates. Clearing dirtyNotified_ lets the next
  // FlushDirty tell the backend again.
  dirty_.push_back(c.Id());
  dirtyNotified_ = false;
}

void Application::ComponentDestroyed(Component& c) {
  if (backend_) backend_->ComponentDestroyed(c);
}

void Application::FlushDirty() {
  // The backend hears once per batch of changes until it takes them or new ones arrive.
  if (dirtyNotified_ || dirty_.empty()) return;
  dirtyNotified_ = true;
  backend_->ComponentsChanged();
}

std::vector<Component*> Application::TakeDirty() {
  std::vector<Component*> out;
  std::vector<std::uint64_t> ids;
  ids.swap(dirty_);
  // Sorted unique ids, of which components already destroyed or no longer dirty are left out.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (std::uint64_t id : ids) {
    Component* c = Component::FromId(id);
    if (c && c->DirtyFlags() != 0) out.push_back(c);
  }
  dirtyNotified_ = true;
  return out;
}

}  // namespace plat
