#pragma once
// Who has an explicit request of a slave out in the master.
//
// The master keeps one explicit request per slave: a read or a write sent
// while another request of the same slave is pending replaces that one, and
// whoever sent the first then reads the second one's reply, or none. Two
// kinds of sender share the slaves: the selected slot's poll thread, which
// reads the product name, and the person's reads and writes on the window
// thread. Both send and fetch through here, so that a person's request and
// the poll thread's name read of the same slave never overlap:
//   - a person's request is sent at once; a name read it replaces is given
//     up, and the poll thread asks for the name again later;
//   - the poll thread sends no name request while a person's request of the
//     slave is out (from its start until its poll ends).
// The lock is held only around the driver call and the bookkeeping, never
// across a synchronised call: the window thread may wait for it without ever
// waiting for a worker that waits for the window thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ui/thread.h"

namespace kestrum {

class ExplicitRequests {
 public:
  enum class Person { Get, Set };

  // The poll thread: sends the name request unless a person's request of the
  // slave is out. The driver's result, or nothing when it was not sent.
  std::optional<std::int32_t> SendName(std::uint8_t mac, const std::function<std::int32_t()>& send);
  // The poll thread: fetches the name unless a person's request replaced the
  // name request since it was sent. The driver's result (0 ends the name
  // read), or nothing: the name has to be requested again.
  std::optional<std::int32_t> FetchName(std::uint8_t mac, const std::function<std::int32_t()>& fetch);

  // The window thread: sends a person's read or write. With result 0 it is
  // the person's request of that kind that is out (one of each kind at most:
  // a later one replaces an earlier one) until PersonDone.
  std::int32_t SendPerson(Person kind, std::uint8_t mac, const std::function<std::int32_t()>& send);
  // The window thread: the poll of the person's request of that kind has
  // seen its end (and a read's reply has been fetched).
  void PersonDone(Person kind);

  // Nothing out (for tests, while no poll thread runs).
  void Reset();

 private:
  bool PersonOutLocked(std::uint8_t mac) const;

  plat::CriticalSection lock_;
  // Under lock_: the slaves whose name request the poll thread has out, and
  // the slave of the person's pending read and write.
  bool name_out_[256] = {};
  std::optional<std::uint8_t> person_[2];
};

// The one instance of the program: every poll thread and the window share it.
ExplicitRequests& SlaveExplicitRequests();

}  // namespace kestrum
