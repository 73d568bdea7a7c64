/*
 * Opens a trace receiver, hands its file descriptor to the application loop so that Drain runs
 * whenever datagrams arrive, and passes each datagram to the trace window as a window message.
 * Open starts by closing any earlier receiver. Close reports the losses, removes the watch and
 * drops the receiver, and the destructor calls it. Loss reports arrive through TellLoss, which
 * writes one line to LossLog when that is set and to the platform log otherwise. FindTraceWindow
 * and DeliverTraceMessage do the lookup and the sending for Drain.
 */
#include "lorvex/trace_socket.h"

#include "lorvex/lorvex_view.h"
#include "lorvex/main_frame.h"
#include "platform/afx/app.h"
#include "platform/log_line.h"
#include <array>
#include <cstdio>

#include <string>

CTraceSocket::~CTraceSocket() { Close(); }

void CTraceSocket::Open(bool tellThePerson) {
  Close();
  plat::ipc::ReceiverOpen opened = plat::ipc::TraceReceiver::Open();
  // The open result is recorded even when the open succeeds, so the last attempt can be told apart
  // later.
  openError_ = opened.error;
  if (!opened.receiver) {
    if (tellThePerson) {
      if (opened.error == plat::ipc::OpenError::kInUse) {
        afx::AfxMessageBox(kSocketInUseText, plat::MB_OK | plat::MB_ICONINFORMATION);
      } else {
        afx::AfxMessageBox(std::string(kSocketFailedText) + "\n" + opened.message,
                           plat::MB_OK | plat::MB_ICONEXCLAMATION);
      }
    }
    return;
  }
  receiver_ = std::move(opened.receiver);
  receiver_->OnLoss = [this](const plat::ipc::LossReport& r) { TellLoss(r); };
  // With no current Application no watch is added, and datagrams are taken only when Drain is
  // called directly.
  if (plat::Application* loop = plat::Application::Current()) {
    watch_ = loop->AddFdWatch(receiver_->fd(), [this] { Drain(); });
  }
}

void CTraceSocket::TellLoss(const plat::ipc::LossReport& r) {
  using std::to_string;
  std::string line;
  // A pid of 0 asks for the running totals over all clients. For one process, 3 dropped and 4 sent
  // early make "7 trace records of process … never arrived", and SaturatingAdd keeps that sum from
  // wrapping.
  if (r.pid != 0) {
    line = "lorvex: " + to_string(plat::ipc::SaturatingAdd(r.atSender, r.withoutViewer)) +
           " trace records of process " + to_string(r.pid) + " never arrived: " + to_string(r.atSender) + " dropped by the client, " + to_string(r.withoutViewer) +
           " sent before it reached a viewer";
  } else {
    line = "lorvex: trace records lost so far: " + to_string(r.atSender) + " dropped by clients, " +
           to_string(r.withoutViewer) + " sent before they reached a viewer, " + to_string(r.rejected) +
           " refused here, " + to_string(r.notFiled) + " not written to their trace files";
  }
  // Never waits: a log nobody reads must not stop the window thread.
  if (LossLog) LossLog(line);
  else plat::WriteLogLine(line);
}

void CTraceSocket::CountNotFiled() {
  // Counted here as well, so the count grows even while no receiver is open.
  notFiled_ = plat::ipc::SaturatingAdd(notFiled_, 1);
  if (receiver_) receiver_->CountNotFiled();
}

void CTraceSocket::Close() {
  // The losses are reported before the receiver goes, so the final totals still reach the log.
  if (receiver_) receiver_->ReportLosses();
  if (watch_ != 0) {
    if (plat::Application* loop = plat::Application::Current()) loop->RemoveFdWatch(watch_);
    // Cleared even without a loop, so a second Close does not try the removal again.
    watch_ = 0;
  }
  receiver_.reset();
}

std::size_t CTraceSocket::Drain() {
  if (!receiver_) return 0;
  afx::CWnd* window = FindTraceWindow();
  const std::uint64_t id = window ? window->Id() : 0;
  // The global destruction count is taken before delivery starts. A change in it shows that some
  // component was destroyed while an earlier datagram was handled, and the window is then looked
  // up again by its id instead of through the pointer.
  std::uint64_t destructions = plat::Component::Destructions();
  return receiver_->Drain([&](const plat::ipc::TraceDatagram& message) {
    // A handler may have closed the window meanwhile.
    if (plat::Component::Destructions() != destructions) {
      window = dynamic_cast<afx::CWnd*>(plat::Component::FromId(id));
      destructions = plat::Component::Destructions();
    }
    // Also counts datagrams that found no window, because DeliverTraceMessage returns 0 for those.
    if (DeliverTraceMessage(window, message) == 0) ++undelivered_;
  });
}

// Takes the first child, with the trace window's text, of a top-level window of the viewer's
// class. Returns null when there is no loop or no such window.
afx::CWnd* FindTraceWindow() {
  plat::Application* loop = plat::Application::Current();
  if (!loop) return nullptr;
  for (plat::Window* top : loop->TopLevelWindows()) {
    auto* frame = dynamic_cast<afx::CWnd*>(top);
    if (!frame || frame->GetWindowClass() != kLorvexWindowClass) continue;
    for (int i = 0; i < frame->GetControlCount(); ++i) {
      auto* child = dynamic_cast<afx::CWnd*>(frame->Controls(i));
      if (child && child->GetWindowText() == kTraceWindowText) return child;
    }
  }
  return nullptr;
}

afx::LRESULT DeliverTraceMessage(afx::CWnd* window, const plat::ipc::TraceDatagram& message) {
  if (!window) return 0;
  // The six registered numbers, looked up once.
  static const auto numbers = [] {
    std::array<std::uint32_t, plat::ipc::kMessageCount> n{};
    for (std::size_t i = 0; i < n.size(); ++i)
      n[i] = plat::RegisterWindowMessage(plat::ipc::MessageName(static_cast<plat::ipc::TraceMessage>(i)));
    return n;
  }();
  // The datagram's kind indexes the table directly, so it must be below kMessageCount.
  const std::uint32_t msg = numbers[static_cast<std::size_t>(message.message)];
  // Only the low 32 bits of wparam arrive: 0x1'0000'0002 is sent as 2.
  const auto wParam = static_cast<afx::WPARAM>(static_cast<std::uint32_t>(message.wparam));
  if (!plat::ipc::CarriesText(message.message)) {
    return window->SendMessage(msg, wParam, static_cast<afx::LPARAM>(message.lparam));
  }
  // The sender's part: its text is readable while the message is handled,
  // as an atom's name would be - handed over in place, no atom made.
  const InPlaceText text(message.text);
  // text is a local, so the sender's text stays readable only until SendMessage returns.
  return window->SendMessage(msg, wParam, kInPlaceText);
}
