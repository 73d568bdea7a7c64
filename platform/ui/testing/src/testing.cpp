/*
 * Supplies the scripted backend behind CoreSession: every message box, file, colour or print
 * dialog, print preview and modal window the application asks for is answered from queues the test
 * fills in advance. Each request is logged, and a mismatch is reported as a gtest failure and
 * given a safe answer instead. CoreSession installs a VirtualClock, builds the application, hands
 * it the backend, and allows one session and application per process at a time. While the loop
 * waits for the person the backend runs the next scripted step; while it waits for the outside
 * world it polls real descriptors with a short timeout. Ending the session reports expectations
 * never met and restores the previous clock.
 */
#include "platform/ui/testing.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/ui/thread.h"

namespace plat::testing {

namespace {
// The one live session, set at the end of its constructor and cleared in its destructor; the free
// functions below reach the session through it.
CoreSession* gSession = nullptr;

const char* KindName(BoxKind k) {
  switch (k) {
    case BoxKind::MessageBox: return "message box";
    case BoxKind::ShowMessage: return "message";
    case BoxKind::Exception: return "exception box";
  }
  return "box";
}

std::string Describe(const BoxRequest& b) {
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%X", b.flags);
  return std::string(KindName(b.kind)) + " [" + b.caption + "] \"" + b.text + "\" flags " + flags +
         (b.ownerName.empty() ? "" : " owner " + b.ownerName);
}

// The button a scripted answer defaults to: the first the box type shows, e.g. IDYES for
// MB_YESNOCANCEL, and IDOK for MB_OK or any type not listed.
int FirstButton(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

// The text must match exactly; caption, flags, owner and kind are compared only when the
// expectation set them.
bool BoxExpectation::Matches(const BoxRequest& box) const {
  return box.text == text_ && (!caption_ || *caption_ == box.caption) && (!flags_ || *flags_ == box.flags) &&
         (!owner_ || *owner_ == box.ownerName) && (!kind_ || *kind_ == box.kind);
}

std::string BoxExpectation::Describe() const {
  std::string out = "\"" + text_ + "\"";
  if (caption_) out += " captioned [" + *caption_ + "]";
  if (flags_) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%X", *flags_);
    out += std::string(" flags ") + flags;
  }
  if (owner_) out += " owner " + *owner_;
  return out;
}

// Answers the application's requests from queues filled by CoreSession, each consumed front first,
// and logs every request whether or not it was expected.
class ScriptedBackend : public Backend {
 public:
  struct DialogExpectation {
    DialogKind kind;
    std::optional<std::string> path;
    std::optional<TColor> color;
    std::optional<PrintDialogAnswer> print;
    std::function<void(const PrintJob&)> whilePreview;
  };
  std::optional<PrinterSetup> defaultPrinter;
  bool printerWorks = true;
  std::vector<PrintRecord> printLog;

  std::deque<std::unique_ptr<BoxExpectation>> boxes;
  std::deque<DialogExpectation> dialogs;
  std::deque<std::function<void()>> idle;
  std::vector<BoxRecord> boxLog;
  std::vector<DialogRecord> dialogLog;
  int changedCalls = 0;
  std::shared_ptr<ModalScript> modalScript;
  int wakeFd = -1;
  struct WindowExpectation {
    std::string caption;
    std::function<void(Window&)> fn;
  };
  std::deque<WindowExpectation> windowModals;
  std::vector<std::uint64_t> ranWindows;

  ScriptedBackend() : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~ScriptedBackend() override {
    if (wakeFd >= 0) close(wakeFd);
  }

  // Called when the loop has nothing to do. For the person, a modal script gets the first turn on
  // the current modal window, then the caption expectations, then the next idle step. With nothing
  // scripted the test fails and the application is told to terminate so the run can end.
  void WaitForEvents(const WaitRequest& request, std::vector<int>& ready) override {
    Application* app = Application::Current();
    if (!app) return;
    if (!request.forPerson) {
      WaitOutside(request, ready);
      return;
    }
    if (Window* modal = app->ModalWindow(); modal && modalScript && modalScript->RunModal(*modal)) return;
    if (Window* modal = app->ModalWindow()) {
      RunWindowScript(*app, *modal);
      return;
    }
    if (!idle.empty()) {
      auto fn = std::move(idle.front());
      idle.pop_front();
      fn();
      return;
    }
    ADD_FAILURE() << "the application waits for the person, but the test scripted nothing more";
    app->Terminate();
  }

  // A modal window that no modal script takes (a dialog of the
  // frame/document/view façade): its next expectation by caption.
  void RunWindowScript(Application& app, Window& w) {
    // Takes the earliest expectation with this caption anywhere in the queue, not only at its
    // front, so modal windows of different captions may come in any order.
    const std::string caption = w.Text;
    for (auto it = windowModals.begin(); it != windowModals.end(); ++it) {
      if (it->caption == caption) {
        auto fn = std::move(it->fn);
        windowModals.erase(it);
        ranWindows.push_back(w.Id());
        fn(w);
        return;
      }
    }
    // An id already in ranWindows means a script ran for this window and did not close it.
    if (std::find(ranWindows.begin(), ranWindows.end(), w.Id()) != ranWindows.end()) {
      ADD_FAILURE() << "modal window \"" << caption << "\" was still open after its script (closed)";
    } else {
      ADD_FAILURE() << "unexpected modal window \"" << caption << "\" (closed)";
    }
    // The id is taken before WM_CLOSE because the window may be destroyed by it; FromId then tells
    // whether it still exists before w is touched again.
    const std::uint64_t id = w.Id();
    w.SendMessage(WM_CLOSE);
    // A window that does not close for WM_CLOSE would keep the loop waiting.
    if (Component::FromId(id) && app.ModalWindow() == &w) app.Terminate();
  }

  // The loop waits for work outside the program, in real time: for a wake,
  // a descriptor, or a deadline already due. A turn is at most a moment
  // long, so that a wake that never comes cannot hang the test.
  void WaitOutside(const WaitRequest& request, std::vector<int>& ready) {
    // fds[0] is always the wake eventfd and request descriptors follow, which is why reporting
    // starts at index 1. A deadline already due makes the poll return at once instead of waiting
    // up to 100 ms; on timeout or error nothing is reported ready.
    std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
    for (int fd : request.fds) fds.push_back({fd, POLLIN, 0});
    const bool due = request.deadline && *request.deadline <= CurrentClock().NowMs();
    if (poll(fds.data(), fds.size(), due ? 0 : 100) <= 0) return;
    // Reading the eventfd resets its counter, so one read clears any number of Wake calls made
    // since the last turn.
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] auto n = read(wakeFd, &v, sizeof v);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(fds[i].fd);
    }
  }

  // Adds to the eventfd counter so the poll in WaitOutside returns; a backend whose eventfd failed
  // to open ignores wakes.
  void Wake() override {
    if (wakeFd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd, &one, sizeof one);
  }

  // An unexpected or mismatched box fails the test, is logged with SafeBoxAnswer and leaves the
  // queue untouched, so later boxes are still checked against the same expectation. A match
  // consumes it; an answer the box does not offer fails the test but is returned anyway. The While
  // callback runs before the answer is returned, as if the box were still open.
  int ShowMessageBox(const BoxRequest& box) override {
    BoxRecord rec{box.kind, box.ownerName, box.caption, box.text, box.flags, SafeBoxAnswer(box.flags)};
    if (boxes.empty()) {
      ADD_FAILURE() << "unexpected " << Describe(box);
      boxLog.push_back(rec);
      return rec.answer;
    }
    if (!boxes.front()->Matches(box)) {
      ADD_FAILURE() << "unexpected " << Describe(box) << "; the next expected box is "
                    << boxes.front()->Describe();
      boxLog.push_back(rec);
      return rec.answer;
    }
    std::unique_ptr<BoxExpectation> e = std::move(boxes.front());
    boxes.pop_front();
    rec.answer = e->answer_ ? *e->answer_ : FirstButton(box.flags);
    if (!BoxOffers(box.flags, rec.answer)) {
      ADD_FAILURE() << "the script answers " << rec.answer << " to " << Describe(box)
                    << ", which offers no such button";
    }
    boxLog.push_back(rec);
    if (e->while_) e->while_();
    return rec.answer;
  }

  // Logs the dialog first, then pops the front expectation only if it is of the same kind;
  // otherwise the dialog is cancelled and the queue left as it is. An expectation whose path is
  // nullopt cancels too.
  std::optional<std::string> RunFileDialog(const FileDialogRequest& r) override {
    const DialogKind kind = r.kind == FileDialogKind::Open ? DialogKind::Open : DialogKind::Save;
    dialogLog.push_back({kind, r.dialogName, r.title, r.filter, r.defaultExt, r.options, r.fileName, 0, {}, 0, 0, {}});
    if (dialogs.empty() || dialogs.front().kind != kind) {
      ADD_FAILURE() << "unexpected " << (kind == DialogKind::Open ? "open" : "save") << " dialog "
                    << r.dialogName << " \"" << r.title << "\" (cancelled)";
      return std::nullopt;
    }
    auto path = dialogs.front().path;
    dialogs.pop_front();
    return path;
  }

  // Same scheme for colour: a nullopt colour in the expectation cancels.
  std::optional<TColor> RunColorDialog(const ColorDialogRequest& r) override {
    dialogLog.push_back({DialogKind::Color, r.dialogName, "", "", "", {}, "", r.color, {}, 0, 0, {}});
    if (dialogs.empty() || dialogs.front().kind != DialogKind::Color) {
      ADD_FAILURE() << "unexpected colour dialog " << r.dialogName << " (cancelled)";
      return std::nullopt;
    }
    auto color = dialogs.front().color;
    dialogs.pop_front();
    return color;
  }

  std::optional<PrinterSetup> DefaultPrinter() override { return defaultPrinter; }

  // Print and printer set-up dialogs share the expectation's print field; the kind decides which
  // one matches.
  std::optional<PrintDialogAnswer> RunPrintDialog(const PrintDialogRequest& r) override {
    const DialogKind kind = r.setupOnly ? DialogKind::PrinterSetup : DialogKind::Print;
    DialogRecord rec;
    rec.kind = kind;
    rec.printer = r.setup;
    rec.fromPage = r.fromPage;
    rec.toPage = r.toPage;
    rec.ownerName = r.owner ? std::string(r.owner->Name) : std::string();
    dialogLog.push_back(rec);
    if (dialogs.empty() || dialogs.front().kind != kind) {
      ADD_FAILURE() << "unexpected " << (r.setupOnly ? "printer set-up" : "print") << " dialog (cancelled)";
      return std::nullopt;
    }
    auto answer = dialogs.front().print;
    dialogs.pop_front();
    return answer;
  }

  static PrintRecord Record(const PrintJob& job, bool preview) {
    PrintRecord rec{preview, job.setup, job.title, {}};
    for (const auto& page : job.pages) {
      rec.pages.push_back({page->Width(), page->Height(), page->Operations()});
    }
    return rec;
  }

  // A printer set not to work refuses the job, and nothing is logged.
  bool Print(const PrintJob& job) override {
    if (!printerWorks) return false;
    printLog.push_back(Record(job, false));
    return true;
  }

  // The job is logged as a preview before the expectation is checked, so even an unexpected
  // preview appears in Prints. The whilePreview function runs only when there is a job.
  void RunPrintPreview(const PrintPreviewRequest& r) override {
    DialogRecord rec;
    rec.kind = DialogKind::PrintPreview;
    rec.title = r.caption;
    if (r.job) rec.printer = r.job->setup;
    rec.ownerName = r.owner ? std::string(r.owner->Name) : std::string();
    dialogLog.push_back(rec);
    if (r.job) printLog.push_back(Record(*r.job, true));
    if (dialogs.empty() || dialogs.front().kind != DialogKind::PrintPreview) {
      ADD_FAILURE() << "unexpected print preview \"" << r.caption << "\" (closed)";
      return;
    }
    auto fn = std::move(dialogs.front().whilePreview);
    dialogs.pop_front();
    if (fn && r.job) fn(*r.job);
  }

  void ComponentsChanged() override { ++changedCalls; }

  void ModalStarted(Window& w) override {
    if (modalScript) modalScript->ModalStarted(w);
  }

  void ModalEnded(Window& w) override {
    if (modalScript) modalScript->ModalEnded(w);
  }
};

CoreSession::CoreSession(SessionOptions options)
    : CoreSession(options, [] { return std::make_unique<Application>(); }) {}

// Aborts when another session or application exists. The virtual clock is installed before makeApp
// runs, so the application is built under it; the previous clock is kept to put back at the end.
CoreSession::CoreSession(SessionOptions options, const AppFactory& makeApp) {
  if (gSession || plat::Application::Current()) {
    std::fprintf(stderr, "platform testing: a session needs a process without another application\n");
    std::abort();
  }
  previousClock_ = CurrentClockShared();
  SetClock(std::make_shared<VirtualClock>(options.startTick));
  backend_ = std::make_shared<ScriptedBackend>();
  app_ = makeApp();
  app_->SetBackend(backend_);
  gSession = this;
}

// Reports and clears each unmet box, window and dialog expectation, then aborts the process if any
// worker thread is still registered, and only then destroys the application and restores the clock
// it replaced.
CoreSession::~CoreSession() {
  for (const auto& b : backend_->boxes) ADD_FAILURE() << "expected box never shown: " << b->Describe();
  for (const auto& m : backend_->windowModals) ADD_FAILURE() << "expected modal window never shown: " << m.caption;
  backend_->windowModals.clear();
  for (const auto& d : backend_->dialogs) {
    // Indexed by DialogKind, whose enumerators come in this same order.
    const char* names[] = {"open dialog", "save dialog", "colour dialog", "print dialog", "printer set-up dialog",
                           "print preview"};
    ADD_FAILURE() << "expected " << names[static_cast<int>(d.kind)] << " never shown";
  }
  backend_->boxes.clear();
  backend_->dialogs.clear();
  const auto threads = LiveWorkerThreads();
  if (!threads.empty()) {
    std::fprintf(stderr, "platform testing: the test left worker threads alive:\n");
    for (const auto& t : threads) std::fprintf(stderr, "  %s\n", t.c_str());
    std::abort();
  }
  app_.reset();
  gSession = nullptr;
  SetClock(previousClock_);
}

// Aborts when no session exists rather than return a reference to nothing.
CoreSession& CoreSession::Current() {
  if (!gSession) {
    std::fprintf(stderr, "platform testing: no session\n");
    std::abort();
  }
  return *gSession;
}

// Each expectation is heap-allocated, so the returned reference stays valid while further
// expectations are queued.
BoxExpectation& CoreSession::ExpectBox(std::string text) {
  backend_->boxes.push_back(std::make_unique<BoxExpectation>(std::move(text)));
  return *backend_->boxes.back();
}

void CoreSession::ExpectOpenDialog(std::optional<std::string> path) {
  backend_->dialogs.push_back({DialogKind::Open, std::move(path), std::nullopt, std::nullopt, {}});
}

void CoreSession::ExpectSaveDialog(std::optional<std::string> path) {
  backend_->dialogs.push_back({DialogKind::Save, std::move(path), std::nullopt, std::nullopt, {}});
}

void CoreSession::ExpectModalWindow(std::string caption, std::function<void(Window&)> fn) {
  backend_->windowModals.push_back({std::move(caption), std::move(fn)});
}

void CoreSession::ExpectColorDialog(std::optional<TColor> color) {
  backend_->dialogs.push_back({DialogKind::Color, std::nullopt, color, std::nullopt, {}});
}

void CoreSession::ExpectPrintDialog(std::optional<PrintDialogAnswer> answer) {
  backend_->dialogs.push_back({DialogKind::Print, std::nullopt, std::nullopt, std::move(answer), {}});
}

void CoreSession::ExpectPrinterSetupDialog(std::optional<PrinterSetup> setup) {
  std::optional<PrintDialogAnswer> answer;
  // A chosen setup is stored as a print answer wrapped around it; nullopt cancels.
  if (setup) answer = PrintDialogAnswer{*setup, true, 1, 0xFFFF};
  backend_->dialogs.push_back({DialogKind::PrinterSetup, std::nullopt, std::nullopt, std::move(answer), {}});
}

void CoreSession::ExpectPrintPreview(std::function<void(const PrintJob&)> fn) {
  backend_->dialogs.push_back({DialogKind::PrintPreview, std::nullopt, std::nullopt, std::nullopt, std::move(fn)});
}

void CoreSession::SetDefaultPrinter(std::optional<PrinterSetup> printer) { backend_->defaultPrinter = std::move(printer); }
void CoreSession::SetPrinterWorks(bool works) { backend_->printerWorks = works; }
const std::vector<PrintRecord>& CoreSession::Prints() const { return backend_->printLog; }

// Each idle step runs once, in order, when the main loop waits for the person with no modal window
// open.
void CoreSession::WhenIdle(std::function<void()> fn) { backend_->idle.push_back(std::move(fn)); }

const std::vector<BoxRecord>& CoreSession::Boxes() const { return backend_->boxLog; }
const std::vector<DialogRecord>& CoreSession::Dialogs() const { return backend_->dialogLog; }

// Clears only the logs; queued expectations and the changed-call count stay.
void CoreSession::ClearRecords() {
  backend_->boxLog.clear();
  backend_->dialogLog.clear();
  backend_->printLog.clear();
}

int CoreSession::ComponentsChangedCalls() const { return backend_->changedCalls; }

void CoreSession::SetModalScript(std::shared_ptr<ModalScript> script) { backend_->modalScript = std::move(script); }

// ---------------------------------------------------------------- actions
void Advance(std::uint32_t ms) { CoreSession::Current().App().Advance(ms); }

// These forward to CoreSession::Current(), which aborts when no session exists.
BoxExpectation& ExpectBox(std::string text) { return CoreSession::Current().ExpectBox(std::move(text)); }

void ExpectModalWindow(std::string caption, std::function<void(Window&)> fn) {
  CoreSession::Current().ExpectModalWindow(std::move(caption), std::move(fn));
}

}  // namespace plat::testing
