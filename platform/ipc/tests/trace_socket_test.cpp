// The sender and the receiver over a real socket in a private test directory.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ipc_test_support.h"
#include "platform/ipc/socket_directory.h"
#include "platform/ipc/trace_receiver.h"
#include "platform/ipc/trace_sender.h"

namespace {

using namespace plat::ipc;
using ipc_test::Exists;
using ipc_test::TempDir;

// Adds three helpers to the receiver fixture: DrainAll collects what one Drain call hands out,
// SendRaw sends bytes as a foreign client would, and LeaveStaleSocket leaves a socket file with
// nobody behind it. kept_ holds at most one connection open until the fixture is destroyed.
class TraceSocket : public ipc_test::ReceiverTest {
 protected:
  // Makes a single Drain call. Tests that may queue more than one call hands out loop on Drain
  // themselves until it returns zero.
  std::vector<TraceDatagram> DrainAll(TraceReceiver& receiver) {
    std::vector<TraceDatagram> got;
    receiver.Drain([&](const TraceDatagram& d) { got.push_back(d); });
    return got;
  }

  // Sends raw bytes (and optional ancillary data) on a connection of its
  // own, as some other client would.
  // With keep the connection stays open until the test ends (an empty
  // record sent last cannot be told from the sender's hang-up).
  void SendRaw(const void* bytes, std::size_t size, const void* control = nullptr,
               std::size_t control_size = 0, bool keep = false) {
    // Each call makes a fresh connection, so every raw send comes from a client of its own, and
    // closing it below is a hang-up the receiver sees.
    int fd = ipc_test::ConnectRaw(socket_path());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // iovec and msghdr take non-const pointers; sendmsg only reads through them, so casting away
    // const here is harmless.
    iovec iov{const_cast<void*>(bytes), size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = const_cast<void*>(control);
    msg.msg_controllen = control_size;
    // With MSG_DONTWAIT a full socket fails with EAGAIN and this expectation fails, so the test
    // never hangs. The whole size must go out in one call.
    EXPECT_EQ(sendmsg(fd, &msg, MSG_DONTWAIT), static_cast<ssize_t>(size)) << std::strerror(errno);
    // Only the first kept connection is held. A later call with keep set closes its connection at
    // once, because kept_ is already taken.
    if (keep && kept_ < 0) kept_ = fd;
    else close(fd);
  }
  // Closes the kept connection, if any, only when the test ends, so the receiver has read the
  // empty record before it sees the hang-up.
  ~TraceSocket() override {
    if (kept_ >= 0) close(kept_);
  }
  int kept_ = -1;

  // An ASSERT inside a void helper only returns from the helper; gtest still records the failure
  // against the test.
  void LeaveStaleSocket() { ASSERT_TRUE(ipc_test::LeaveStaleSocket(dir(), socket_path())); }

};

TEST_F(TraceSocket, EveryMessageArrivesInOrder) {
  auto receiver = OpenReceiver();
  ASSERT_TRUE(receiver);
  TraceSender sender(socket_path());
  // Covers a text with a space, empty texts and a stop/start pair. Comparing whole vectors checks
  // the kind, both params and the text of each datagram, in order.
  const std::vector<TraceDatagram> sent = {
      {TraceMessage::kString, 3, 0, "quenmark#~01.02.2026#~08:00:00.000#~%s%n"},
      {TraceMessage::kSetColor, 2, 0x0000FF00, ""},
      {TraceMessage::kSetDevice, 2, 5, ""},
      {TraceMessage::kSetFileName, 2, 0, "/tmp/x y.txt"},
      {TraceMessage::kStop, 0, 0, ""},
      {TraceMessage::kStart, 0, 0, ""},
  };
  for (const auto& d : sent) EXPECT_TRUE(sender.Send(d.message, d.wparam, d.lparam, d.text));
  EXPECT_EQ(DrainAll(*receiver), sent);
  EXPECT_EQ(receiver->Stats().delivered, sent.size());
  EXPECT_EQ(receiver->Stats().TotalRejected(), 0u);
  EXPECT_EQ(sender.Stats().sent, sent.size());
  EXPECT_EQ(sender.Stats().TotalDropped(), 0u);
  // Drain returns how many it handed out. The callback fails the test if anything is still queued.
  EXPECT_EQ(receiver->Drain([](const TraceDatagram&) { FAIL(); }), 0u);  // nothing left
}

// Two ways to have no viewer, each counted as kNoReceiver: no socket file at all, and a socket
// file that nobody listens on.
TEST_F(TraceSocket, WithoutAViewerASendIsDroppedAndCounted) {
  TraceSender no_file(socket_path());
  EXPECT_FALSE(no_file.Send(TraceMessage::kString, 1, 0, "x"));
  EXPECT_EQ(no_file.Stats().Dropped(SendDrop::kNoReceiver), 1u);

  LeaveStaleSocket();
  TraceSender stale(socket_path());
  EXPECT_FALSE(stale.Send(TraceMessage::kString, 1, 0, "x"));
  EXPECT_EQ(stale.Stats().Dropped(SendDrop::kNoReceiver), 1u);
  // A refused send never counts as sent.
  EXPECT_EQ(stale.Stats().sent, 0u);
}

TEST_F(TraceSocket, SenderRefusesWhatCannotTravel) {
  // The path is longer than sockaddr_un's path field can hold. The sender finds this at
  // construction, reports it in setup_error, and counts each Send as kNoSocket.
  TraceSender long_path("/" + std::string(200, 'p'));
  EXPECT_FALSE(long_path.setup_error().empty());
  EXPECT_FALSE(long_path.Send(TraceMessage::kStart, 0, 0, ""));
  EXPECT_EQ(long_path.Stats().Dropped(SendDrop::kNoSocket), 1u);

  auto receiver = OpenReceiver();
  TraceSender sender(socket_path());
  // A 300-character text is refused before anything is sent and counted as kNotEncoded, so the
  // receiver gets nothing.
  EXPECT_FALSE(sender.Send(TraceMessage::kSetFileName, 1, 0, std::string(300, 'f')));
  EXPECT_EQ(sender.Stats().Dropped(SendDrop::kNotEncoded), 1u);
  EXPECT_TRUE(DrainAll(*receiver).empty());
}

TEST_F(TraceSocket, DefaultSenderFindsTheUsersDirectory) {
  // Open() and the default sender both resolve the socket from this variable, so both must arrive
  // at the fixture's socket_path.
  ipc_test::ScopedEnv env(kSocketDirVariable, dir().c_str());
  ReceiverOpen r = TraceReceiver::Open();
  ASSERT_EQ(r.error, OpenError::kNone) << r.message;
  EXPECT_EQ(r.receiver->socket_path(), socket_path());
  TraceSender sender;
  EXPECT_TRUE(sender.setup_error().empty()) << sender.setup_error();
  EXPECT_TRUE(sender.Send(TraceMessage::kStart, 0, 0, ""));
  EXPECT_EQ(DrainAll(*r.receiver).size(), 1u);
}

TEST_F(TraceSocket, UntrustedDirectoryIsRefusedByBothEnds) {
  ASSERT_EQ(mkdir(dir().c_str(), 0700), 0);
  // mkdir's mode is narrowed by the umask and chmod's is not, so this is what makes the directory
  // writable by all.
  ASSERT_EQ(chmod(dir().c_str(), 0777), 0);
  ReceiverOpen r = TraceReceiver::OpenIn(dir());
  EXPECT_EQ(r.error, OpenError::kDirectory);
  EXPECT_FALSE(r.receiver);
  // The receiver refuses the directory before it creates a socket there.
  EXPECT_FALSE(Exists(socket_path()));

  ipc_test::ScopedEnv env(kSocketDirVariable, dir().c_str());
  TraceSender sender;
  EXPECT_NE(sender.setup_error().find("open to other users"), std::string::npos);
  EXPECT_FALSE(sender.Send(TraceMessage::kStart, 0, 0, ""));
  EXPECT_EQ(sender.Stats().Dropped(SendDrop::kNoSocket), 1u);
}

TEST_F(TraceSocket, FullQueueDropsWithoutBlockingAndNothingIsTorn) {
  auto receiver = OpenReceiver();
  TraceSender sender(socket_path());
  // Sent until the connection nobody reads is full, and some more.
  int total = 0;
  // more counts down on every iteration once any drop has happened. If the first drop is send k,
  // the loop stops with total = k + 10. The cap of a million ends the loop if the queue never
  // fills.
  for (int more = 10; more > 0 && total < 1000000; ++total) {
    sender.Send(TraceMessage::kString, total, 0, "record " + std::to_string(total));
    if (sender.Stats().TotalDropped() > 0) --more;
  }
  SendStats s = sender.Stats();
  // Every attempt lands in exactly one of the two counters.
  EXPECT_EQ(s.sent + s.TotalDropped(), static_cast<std::uint64_t>(total));
  EXPECT_GE(s.Dropped(SendDrop::kQueueFull), 10u);
  std::vector<TraceDatagram> got;
  // Loops because one Drain call may stop at its limit with records still queued.
  while (receiver->Drain([&](const TraceDatagram& d) { got.push_back(d); }) > 0) {
  }
  ASSERT_EQ(got.size(), s.sent);
  // Each text must match its own wparam, so no record came back cut short or mixed with another.
  for (const auto& d : got) EXPECT_EQ(d.text, "record " + std::to_string(d.wparam));
  EXPECT_EQ(receiver->Stats().TotalRejected(), 0u);
}

TEST_F(TraceSocket, DrainStopsAtItsLimitAfterAFairTurnOfEachSender) {
  auto receiver = OpenReceiver();
  TraceSender a(socket_path()), b(socket_path());
  // The two connections are interleaved, with wparam 2i for a and 2i+1 for b, so the order of all
  // 600 sends is simply 0 to 599.
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(a.Send(TraceMessage::kString, 2 * i, 0, "a"));
    ASSERT_TRUE(b.Send(TraceMessage::kString, 2 * i + 1, 0, "b"));
  }
  std::vector<int> channels;
  auto keep = [&](const TraceDatagram& d) { channels.push_back(d.wparam); };
  // With a limit of 10, the checks only require that the count lands between 1 and 599. A call may
  // hand out more than its limit, but it must not empty all 600.
  const std::size_t first = receiver->Drain(keep, 10);
  EXPECT_GT(first, 0u);
  EXPECT_LT(first, 600u) << "the limit did not stop the drain";
  // A zero timeout polls without waiting: what is left must keep the descriptor readable so an
  // event loop calls Drain again.
  pollfd ready{receiver->fd(), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 1) << "the rest does not wake the loop";
  while (receiver->Drain(keep) > 0) {
  }
  EXPECT_EQ(poll(&ready, 1, 0), 0) << "nothing is left, yet the loop is woken";
  ASSERT_EQ(channels.size(), 600u);
  // Across both connections the receiver must hand out records in the order they were sent, not
  // one connection after the other.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(channels[static_cast<std::size_t>(i)], i) << "out of the order sent";
}

TEST_F(TraceSocket, ACallbackThatDrainsAgainGetsEveryMessageOnceInOrder) {
  auto receiver = OpenReceiver();
  TraceSender a(socket_path()), b(socket_path());
  int next = 0;
  auto send = [&](int count) {
    // Even counts go through a and odd counts through b, so each wparam equals its place in the
    // overall send order. An ASSERT here returns only from the lambda.
    for (int i = 0; i < count; ++i, ++next) ASSERT_TRUE((next % 2 ? b : a).Send(TraceMessage::kString, next, 0, "m"));
  };
  send(6);
  std::vector<int> got;
  std::size_t inner = 0;
  // A std::function is used because the handler calls Drain with itself; a lambda cannot name
  // itself, so it reaches itself through the captured handle.
  std::function<void(const TraceDatagram&)> handle = [&](const TraceDatagram& d) {
    got.push_back(d.wparam);
    // Only the first message's handler sends more and drains again. Every later call, including
    // those made by the inner Drain, only records.
    if (got.size() != 1) return;
    // The first message's handler runs the window loop, as a box would, while
    // more arrive: the loop drains again with the outer Drain midway.
    send(100);
    inner = receiver->Drain(handle);
  };
  // Six are queued, then 100 more, so next ends at 106. The outer call must count only the first
  // message; the inner call takes the other five and whatever else it reaches.
  const std::size_t outer = receiver->Drain(handle);
  while (receiver->Drain(handle) > 0) {
  }
  std::vector<int> sent(static_cast<std::size_t>(next));
  for (int i = 0; i < next; ++i) sent[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(got, sent);
  EXPECT_EQ(outer, 1u) << "the inner Drain handed out the rest of the outer one's";
  EXPECT_GE(inner, 5u);
  EXPECT_EQ(receiver->Stats().delivered, sent.size());
  pollfd ready{receiver->fd(), POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0) << "nothing is left, yet the loop is woken";
}

TEST_F(TraceSocket, BadDatagramsAreDroppedAndCountedByReason) {
  auto receiver = OpenReceiver();
  auto valid = Encode(TraceMessage::kString, 3, 0, "ok");
  ASSERT_TRUE(valid);
  std::vector<std::uint8_t> base(valid->view().begin(), valid->view().end());
  // Each spoiled copy differs from base at one offset only, so the reason counted comes from that
  // byte alone.
  auto spoiled = [&](std::size_t at, std::uint8_t value) {
    auto b = base;
    b[at] = value;
    return b;
  };
  struct {
    std::vector<std::uint8_t> bytes;
    Reject why;
  } cases[] = {
      {std::vector<std::uint8_t>(base.begin(), base.begin() + 10), Reject::kTruncated},
      {spoiled(0, 'Q'), Reject::kBadMagic},
      {spoiled(4, 0), Reject::kOldVersion},
      {spoiled(4, 9), Reject::kNewVersion},
      {spoiled(10, 'x'), Reject::kUnknownMessage},
      {std::vector<std::uint8_t>(kMaxDatagramSize + 1, 'L'), Reject::kOversized},
      {std::vector<std::uint8_t>(4000, 'L'), Reject::kOversized},
      {{}, Reject::kTruncated},  // an empty datagram
  };
  const TraceDatagram good{TraceMessage::kString, 3, 0, "ok"};
  for (const auto& c : cases) {
    SCOPED_TRACE(RejectName(c.why));
    const std::uint64_t before = receiver->Stats().Rejected(c.why);
    // Only the empty datagram keeps its connection open, since an empty record followed by a close
    // could not be told from the hang-up.
    SendRaw(c.bytes.data(), c.bytes.size(), nullptr, 0, c.bytes.empty());
    // The good datagram goes on a new connection; it must still arrive after a rejected one.
    SendRaw(base.data(), base.size());  // a good one after a bad one still arrives
    EXPECT_EQ(DrainAll(*receiver), std::vector<TraceDatagram>{good});
    EXPECT_EQ(receiver->Stats().Rejected(c.why), before + 1);
  }
  // Eight cases give eight rejections and eight good deliveries, one of each per case.
  EXPECT_EQ(receiver->Stats().TotalRejected(), std::size(cases));
  EXPECT_EQ(receiver->Stats().delivered, std::size(cases));
}

TEST_F(TraceSocket, AnEmptyRecordIsNoHangUpEvenWhenItsSenderHasLeft) {
  auto receiver = OpenReceiver();
  auto first = Encode(TraceMessage::kString, 1, 0, "first");
  auto second = Encode(TraceMessage::kString, 2, 0, "second");
  SetCounters(*second, 1, 0);
  // An empty record, then two good ones, and the sender goes before the
  // viewer reads any of it.
  int fd = ipc_test::ConnectRaw(socket_path());
  ASSERT_GE(fd, 0);
  // A zero-length send returns 0 and queues an empty record ahead of the two good ones.
  ASSERT_EQ(send(fd, "", 0, 0), 0);
  ASSERT_EQ(send(fd, first->bytes.data(), first->size, 0), static_cast<ssize_t>(first->size));
  ASSERT_EQ(send(fd, second->bytes.data(), second->size, 0), static_cast<ssize_t>(second->size));
  // Closed before any read, so the receiver must get past the empty record, deliver both records,
  // and only then act on the hang-up.
  close(fd);
  const std::vector<TraceDatagram> expected = {{TraceMessage::kString, 1, 0, "first"},
                                               {TraceMessage::kString, 2, 0, "second"}};
  EXPECT_EQ(DrainAll(*receiver), expected);
  EXPECT_EQ(receiver->Stats().Rejected(Reject::kTruncated), 1u);
  // The hang-up is still noticed after the queued records, so the connection is dropped.
  EXPECT_EQ(receiver->Connections(), 0u);
}

TEST_F(TraceSocket, ACallbackThatThrowsLeavesTheReceiverWhole) {
  auto receiver = OpenReceiver();
  std::vector<LossReport> reports;
  receiver->OnLoss = [&](const LossReport& r) { reports.push_back(r); };
  TraceSender sender(socket_path());
  ASSERT_TRUE(sender.Send(TraceMessage::kString, 1, 0, "thrown at"));
  ASSERT_TRUE(sender.Send(TraceMessage::kString, 2, 0, "after"));
  // The datagram whose handler threw counts as consumed: the next Drain must not hand it out
  // again.
  EXPECT_THROW(receiver->Drain([](const TraceDatagram&) { throw std::runtime_error("handler"); }),
               std::runtime_error);
  EXPECT_EQ(DrainAll(*receiver), (std::vector<TraceDatagram>{{TraceMessage::kString, 2, 0, "after"}}));
  // A client that lost two on the way: the receiver tells of it as it drains.
  auto a = Encode(TraceMessage::kStart, 0, 0, "");
  // b repeats a with the sequence changed to 3. The receiver must read the jump as two lost at the
  // sender, which reports[0].atSender checks.
  auto b = *a;
  SetCounters(b, 3, 0);
  int fd = ipc_test::ConnectRaw(socket_path());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, a->bytes.data(), a->size, 0), static_cast<ssize_t>(a->size));
  ASSERT_EQ(send(fd, b.bytes.data(), b.size, 0), static_cast<ssize_t>(b.size));
  EXPECT_EQ(DrainAll(*receiver).size(), 2u);
  ASSERT_EQ(reports.size(), 1u) << "losses go untold once a handler has thrown";
  EXPECT_EQ(reports[0].pid, 0);
  EXPECT_EQ(reports[0].atSender, 2u);
  close(fd);
}

TEST_F(TraceSocket, PassedDescriptorsAreClosedAndTheDatagramRejected) {
  auto receiver = OpenReceiver();
  auto valid = Encode(TraceMessage::kStart, 0, 0, "");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The buffer is aligned for cmsghdr and holds one SCM_RIGHTS message carrying both ends of the
  // pipe.
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  msghdr carrier{};
  carrier.msg_control = control;
  carrier.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&carrier);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(2 * sizeof(int));
  std::memcpy(CMSG_DATA(c), pipe_fds, sizeof pipe_fds);

  // The sender and the receiver share this process, so any copies of the pipe ends that the
  // receiver failed to close would show up in this count.
  const int before = ipc_test::OpenDescriptorCount();
  SendRaw(valid->bytes.data(), valid->size, control, sizeof control);
  EXPECT_TRUE(DrainAll(*receiver).empty());
  EXPECT_EQ(ipc_test::OpenDescriptorCount(), before);
  EXPECT_EQ(receiver->Stats().Rejected(Reject::kControlData), 1u);
  // These are the test's own ends; the receiver has already closed the copies it received.
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Ancillary data as recvmsg would hand it over, made by hand.
struct Crafted {
  // Has room for one credentials message followed by one int-sized message.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  // Sets this process's pid and gid with the given uid, and sets msg_controllen to exactly one
  // credentials message, so that Extra appends after it.
  Crafted& Credentials(uid_t uid) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(ucred));
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_CREDENTIALS;
    c->cmsg_len = CMSG_LEN(sizeof(ucred));
    ucred cred{getpid(), uid, getgid()};
    std::memcpy(CMSG_DATA(c), &cred, sizeof cred);
    return *this;
  }
  // Appends at the current msg_controllen. With no Credentials call, used is 0 and the message
  // starts at the buffer.
  Crafted& Extra(int level, int type) {
    std::size_t used = msg.msg_controllen;
    msg.msg_control = control;
    msg.msg_controllen = used + CMSG_SPACE(sizeof(int));
    auto* c = reinterpret_cast<cmsghdr*>(control + used);
    c->cmsg_level = level;
    c->cmsg_type = type;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    int value = -1;  // no descriptor to close
    std::memcpy(CMSG_DATA(c), &value, sizeof value);
    return *this;
  }
  // Sets msg_flags as recvmsg would report them, for example MSG_CTRUNC when the control data was
  // cut.
  Crafted& Flags(int flags) {
    msg.msg_flags = flags;
    return *this;
  }
};

// A sender's counters are its word: what one datagram adds is bounded, and
// nothing wraps, whatever numbers it makes up.
TEST_F(TraceSocket, LossCountersASenderMadeUpAreBoundedAndNeverWrap) {
  auto receiver = OpenReceiver();
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::vector<LossReport> reports;
  receiver->OnLoss = [&](const LossReport& r) { reports.push_back(r); };
  struct Case {
    std::uint64_t sequence, unconnected;
  };
  // Each on a connection of its own: the first two claim the most there is,
  // the third one a loss that fits.
  const Case cases[] = {{kMost, kMost}, {kMost, kMost}, {7, 3}};
  for (const Case& c : cases) {
    auto d = Encode(TraceMessage::kString, 1, 0, "p#~d#~t#~x");
    SetCounters(*d, c.sequence, c.unconnected);
    SendRaw(d->bytes.data(), d->size);
  }
  EXPECT_EQ(DrainAll(*receiver).size(), 3u);
  const ReceiveStats& stats = receiver->Stats();
  EXPECT_EQ(stats.lostAtSenders, 2 * kMaxLossPerDatagram + 7);
  EXPECT_EQ(stats.lostWithoutViewer, 2 * kMaxLossPerDatagram + 3);
  EXPECT_EQ(stats.TotalLost(), 4 * kMaxLossPerDatagram + 10);
  ASSERT_EQ(reports.size(), 4u);  // three connections that ended, one total
  EXPECT_EQ(reports[0].atSender, kMaxLossPerDatagram);
  EXPECT_EQ(reports[0].withoutViewer, kMaxLossPerDatagram);

  // The last number there is, and later ones on the same connection: no
  // further gap, no number that wraps back to a gap.
  const int client = ipc_test::ConnectRaw(socket_path());
  ASSERT_GE(client, 0);
  // On one connection, only the first kMost adds a capped gap; the repeat, the 0 and kMost − 1 add
  // nothing. lostAtSenders goes from 2 × cap + 7 to 3 × cap + 7.
  for (std::uint64_t sequence : {kMost, kMost, std::uint64_t{0}, kMost - 1}) {
    auto d = Encode(TraceMessage::kString, 1, 0, "p#~d#~t#~y");
    SetCounters(*d, sequence, 0);
    ASSERT_EQ(send(client, d->bytes.data(), d->size, 0), static_cast<ssize_t>(d->size));
  }
  EXPECT_EQ(DrainAll(*receiver).size(), 4u);
  EXPECT_EQ(receiver->Stats().lostAtSenders, 3 * kMaxLossPerDatagram + 7);
  close(client);

  // Sums stop at the largest number.
  EXPECT_EQ(SaturatingAdd(kMost - 1, 1), kMost);
  EXPECT_EQ(SaturatingAdd(kMost - 1, 2), kMost);
  EXPECT_EQ(SaturatingAdd(kMost, kMost), kMost);
  EXPECT_EQ(SaturatingAdd(2, 3), 5u);
  // Two rejection counts at the maximum must sum to the maximum rather than wrap. notFiled also
  // counts toward TotalLost, which must stay at kMost.
  ReceiveStats full;
  full.lostAtSenders = kMost;
  full.notFiled = 1;
  full.rejected[0] = kMost;
  full.rejected[1] = kMost;
  EXPECT_EQ(full.TotalRejected(), kMost);
  EXPECT_EQ(full.TotalLost(), kMost);
}

// CheckAncillary returns nullopt for a pass and otherwise the reason. When a foreign uid and extra
// data come together, kForeignUser is the reason expected.
TEST(AncillaryCheck, NothingButOwnCredentialsPasses) {
  const uid_t me = geteuid();
  const uid_t other = me + 1;
  struct {
    const char* what;
    Crafted data;
    std::optional<Reject> why;
  } cases[] = {
      {"own credentials", Crafted().Credentials(me), std::nullopt},
      {"no ancillary data (checked by the connection)", Crafted(), std::nullopt},
      {"another user's credentials", Crafted().Credentials(other), Reject::kForeignUser},
      {"another user's, with more", Crafted().Credentials(other).Extra(SOL_SOCKET, SCM_RIGHTS),
       Reject::kForeignUser},
      {"own, with a descriptor", Crafted().Credentials(me).Extra(SOL_SOCKET, SCM_RIGHTS),
       Reject::kControlData},
      {"own, with something unknown", Crafted().Credentials(me).Extra(SOL_SOCKET, 99),
       Reject::kControlData},
      {"own, but the control data was cut", Crafted().Credentials(me).Flags(MSG_CTRUNC),
       Reject::kControlData},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The crafted header points into its own buffer; fix that after the copy.
    if (c.data.msg.msg_control) c.data.msg.msg_control = c.data.control;
    EXPECT_EQ(CheckAncillary(c.data.msg, me), c.why);
  }
}

// Runs body in a child process that has become another user; returns its exit code.
template <typename Body>
int AsOtherUser(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    // setgid must come before setuid, because once setuid drops root the process may no longer
    // change its group. _exit skips the gtest teardown in the child.
    if (setgid(ipc_test::kOtherUid) != 0 || setuid(ipc_test::kOtherUid) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The child exits with 100 if it could not switch users, and the parent returns 200 if the child
  // did not exit normally, so neither can pass as the body's 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(TraceSocket, AnotherUserCannotReachTheViewer) {
  // Only root can fork a child that switches to another uid.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  auto receiver = OpenReceiver();
  auto datagram = Encode(TraceMessage::kSetFileName, 1, 0, "/root/.bashrc");
  sockaddr_un address{};
  socklen_t length = 0;
  ASSERT_TRUE(MakeSocketAddress(socket_path(), address, length));

  // First wall: the private directory keeps the socket out of reach.
  int code = AsOtherUser([&] {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    // The child passes only if connect fails with EACCES, meaning the private directory itself
    // kept the socket out of reach.
    return connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 && errno == EACCES ? 0 : 1;
  });
  EXPECT_EQ(code, 0);

  // Second wall: with the directory opened to others by mistake, a
  // connection another user makes is refused by its peer credentials, and
  // everything sent on it counted as another user's.
  ASSERT_EQ(chmod(tmp_.path().c_str(), 0711), 0);
  // Search-only access on the parent and the directory, and a socket open to all, let the other
  // user's connect succeed. Only the receiver's peer-credentials check is left to stop it.
  ASSERT_EQ(chmod(dir().c_str(), 0711), 0);
  ASSERT_EQ(chmod(socket_path().c_str(), 0777), 0);
  code = AsOtherUser([&] {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) return 2;
    return send(fd, datagram->bytes.data(), datagram->size, MSG_DONTWAIT) ==
                   static_cast<ssize_t>(datagram->size)
               ? 0
               : 1;
  });
  // Restored before the checks, so a failing expectation below does not leave the directory open.
  ASSERT_EQ(chmod(dir().c_str(), 0700), 0);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(DrainAll(*receiver).empty());
  // The whole connection is refused once and counted as a single foreign-user rejection, with
  // nothing delivered and the connection dropped.
  EXPECT_EQ(receiver->Stats().Rejected(Reject::kForeignUser), 1u);
  EXPECT_EQ(receiver->Connections(), 0u);
}

TEST_F(TraceSocket, AStaleSocketIsReplaced) {
  LeaveStaleSocket();
  // The leftover socket file has no listener, so opening must take over its path.
  auto receiver = OpenReceiver();
  ASSERT_TRUE(receiver);
  TraceSender sender(socket_path());
  EXPECT_TRUE(sender.Send(TraceMessage::kStart, 0, 0, ""));
  EXPECT_EQ(DrainAll(*receiver).size(), 1u);
}

TEST_F(TraceSocket, AViewerThatDiedLeavesNothingInTheWay) {
  // The child opens a receiver and leaves without cleanup, so the parent faces a real socket file
  // and a lock file left by a dead viewer.
  pid_t pid = fork();
  if (pid == 0) {
    ReceiverOpen r = TraceReceiver::OpenIn(dir());
    _exit(r.receiver ? 0 : 1);  // no destructor runs: socket and lock file stay
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(Exists(socket_path()));
  auto receiver = OpenReceiver();
  EXPECT_TRUE(receiver);
}

TEST_F(TraceSocket, ASecondViewerDoesNotStealTheSocket) {
  struct {
    const char* what;
    bool remove_lock_file;  // someone cleaned the directory behind the viewer
  } cases[] = {{"lock held", false}, {"lock file removed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = OpenReceiver();
    ASSERT_TRUE(first);
    if (c.remove_lock_file) {
      // With the lock file gone, the second open must still find the live first viewer and refuse
      // to take its socket.
      ASSERT_EQ(unlink((dir() + "/" + kLockFileName).c_str()), 0);
    }
    ReceiverOpen second = TraceReceiver::OpenIn(dir());
    EXPECT_EQ(second.error, OpenError::kInUse);
    EXPECT_FALSE(second.receiver);
    // The message must name the socket path, and the first viewer must keep receiving afterwards.
    EXPECT_NE(second.message.find(socket_path()), std::string::npos) << second.message;
    TraceSender sender(socket_path());
    EXPECT_TRUE(sender.Send(TraceMessage::kStop, 0, 0, ""));
    EXPECT_EQ(DrainAll(*first).size(), 1u);
  }
}

TEST_F(TraceSocket, ClosingTheViewerRemovesItsSocketOnly) {
  auto first = OpenReceiver();
  first.reset();
  EXPECT_FALSE(Exists(socket_path()));
  EXPECT_TRUE(OpenReceiver());  // and the next viewer starts cleanly

  // Makes sure the directory exists, then puts a regular file at the socket's path.
  ASSERT_TRUE(MakePrivateDirectory(dir()).ok());
  std::ofstream(socket_path()) << "not a socket";
  ReceiverOpen r = TraceReceiver::OpenIn(dir());
  // The open fails with kSocket and leaves the file it did not create in place.
  EXPECT_EQ(r.error, OpenError::kSocket);
  EXPECT_TRUE(Exists(socket_path()));  // a file we did not make is left alone
}

}  // namespace
