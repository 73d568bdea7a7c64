// Work that waits for the world outside the program (a network transfer) on
// a worker of its own, while the window thread turns the loop without a
// person's input: in virtual time, with the outside played by pipes.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/ui/testing.h"
#include "platform/ui/thread.h"

namespace {

using namespace plat;
using Session = plat::testing::CoreSession;

// A pipe closed with the test.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  void Put(char c) const { EXPECT_EQ(::write(fds[1], &c, 1), 1); }
  // Waits (in real time, as outside work does) for a byte; false after 10 s.
  bool Take() const {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    char c;
    return ::read(fds[0], &c, 1) == 1;
  }
};

TEST(OutsideWork, TheLoopServesDescriptorsPostedAndSynchronisedCallsButHoldsThePersonsInputBack) {
  Session ui;
  Application& app = ui.App();
  constexpr int kBytes = 300;
  Pipe client, release;
  int received = 0;
  const int watch = app.AddFdWatch(client.fds[0], [&] {
    char buf[64];
    const ssize_t n = ::read(client.fds[0], buf, sizeof buf);
    if (n > 0) received += static_cast<int>(n);
    if (received == kBytes) release.Put('x');
  });
  std::atomic<bool> postedRan{false};
  bool heldInSync = false, syncOnWindowThread = false;
  const std::uint64_t before = CurrentClock().NowMs();
  bool workSawRelease = false;
  std::thread sender;

  const bool finished = app.RunOutsideWork(
      [&] {
        CurrentThread()->Synchronize([&] {
          heldInSync = app.InputHeld();
          syncOnWindowThread = IsWindowThread();
          // A client of the program starts sending only now.
          sender = std::thread([&] {
            for (int i = 0; i < kBytes; ++i) client.Put('t');
            app.Post([&] { postedRan = true; });
          });
        });
        workSawRelease = release.Take();
      },
      [] { ADD_FAILURE() << "nothing ended the application"; });
  sender.join();
  app.RemoveFdWatch(watch);

  EXPECT_TRUE(finished);
  EXPECT_TRUE(workSawRelease) << "the loop did not read the descriptor while the work waited";
  EXPECT_EQ(received, kBytes);
  EXPECT_TRUE(heldInSync);
  EXPECT_TRUE(syncOnWindowThread);
  app.Idle();
  EXPECT_TRUE(postedRan);
  EXPECT_FALSE(app.InputHeld()) << "held back after the work";
  EXPECT_EQ(CurrentClock().NowMs(), before) << "virtual time moved by itself";
}

TEST(OutsideWork, TheApplicationsEndOrGivingUpCancelsTheWorkAndWaitsForIt) {
  for (const bool terminate : {true, false}) {
    SCOPED_TRACE(terminate ? "terminated" : "given up");
    Session ui;
    Application& app = ui.App();
    Pipe cancelled;
    bool over = false;
    std::atomic<bool> returned{false};
    int cancels = 0;
    const bool finished = app.RunOutsideWork(
        [&] {
          CurrentThread()->Synchronize([&] {
            if (terminate) app.Terminate();
            else over = true;
          });
          EXPECT_TRUE(cancelled.Take()) << "never cancelled";
          returned = true;
        },
        [&] {
          ++cancels;
          cancelled.Put('c');
        },
        [&] { return over; });
    EXPECT_FALSE(finished);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(returned) << "the call returned before the work";
  }
}

TEST(OutsideWork, WhatTheWorkThrowsIsThrownOnTheWindowThread) {
  Session ui;
  Application& app = ui.App();
  EXPECT_THROW(app.RunOutsideWork([] { throw std::runtime_error("the transfer broke"); }, {}), std::runtime_error);
  EXPECT_FALSE(app.InputHeld());
  EXPECT_TRUE(LiveWorkerThreads().empty());
}

TEST(OutsideWork, ABoxOpenedMeanwhileTakesThePersonsInputWhileItIsOpen) {
  Session ui;
  Application& app = ui.App();
  bool heldUnderTheBox = true, heldAfterTheBox = false;
  ui.ExpectBox("A trace file cannot be written.").While([&] { heldUnderTheBox = app.InputHeld(); });
  EXPECT_TRUE(app.RunOutsideWork(
      [&] {
        CurrentThread()->Synchronize([&] {
          plat::MessageBox(nullptr, "A trace file cannot be written.", "Viewer", MB_OK);
          heldAfterTheBox = app.InputHeld();
        });
      },
      {}));
  EXPECT_FALSE(heldUnderTheBox);
  EXPECT_TRUE(heldAfterTheBox);
}

}  // namespace
