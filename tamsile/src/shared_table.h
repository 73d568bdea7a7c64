#pragma once
// Where the table lives and how it is reached.
//
// The table of a user is one POSIX shared-memory object, "/tamsile-<uid>" (with
// "-<namespace>" added when TAMSILE_NAMESPACE is set), holding a robust,
// process-shared mutex, a version number and copies of the list. Its name
// depends on nothing but the user, so every process of the user finds the same
// table, whatever its environment says about runtime directories.
//
// Nobody who only looks at the table waits for anyone: Kestrum asks it before
// every trace, and a process stopped in a change (Ctrl+Z, a debugger) must not
// stop them. The list is kept in kCopies copies and a version: version / 2
// (modulo kCopies) names the copy in effect, and the version is odd while a
// change is being written. A change, made under the mutex, marks the version
// odd, writes the changed list into the next copy, which nobody takes for the
// list, and then raises the version to the next even number: that one step is
// the moment the change takes effect. A reader reads the copy in effect and
// checks the version afterwards; only when so many changes began meanwhile that
// the copy it read may have been written again does it read once more. A
// writer stopped or killed at any point therefore leaves every reader the list
// as it was before its change, whole; a change half made is never seen.
// Changes wait for the mutex at most kChangeLockWait: a change that cannot have
// it by then is not made (the process says so on standard error, once until a
// change succeeds again), and the call returns as always.
//
// The object is made once and never replaced: it is built complete under no
// name (O_TMPFILE in the shared-memory folder) and then linked to its name, so
// no process ever sees a half-made table, and of two processes making it at
// once one links it and the other opens what the first linked.
//
// Every process that maps the table keeps a read lock (an open-file-description
// lock, F_OFD_SETLK) on its first byte until it ends; the kernel drops it
// however the process ends. A process joining the table takes the table's mutex
// and, when nobody else holds a read lock, empties the list (whoever held it
// before has gone), then takes its own read lock. That short step under the
// mutex is the only part of the set-up that another process can be made to wait
// for, exactly as for a change; a process stopped anywhere else in its set-up
// holds nothing that anyone waits for.
//
// When the table cannot be had safely (the object belongs to someone else, is
// open to others or is not a table of this build, shared memory is not there,
// or the mutex is held beyond kSetupLockWait by a process that does not let it
// go) the process works on a table of its own and says so on standard error.

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "msg_id_table.h"

namespace tamsile {

// How many copies of the list the table keeps: a reader reads again only when
// kCopies - 1 changes were made and another begun while it read.
inline constexpr std::uint32_t kCopies = 4;
static_assert((kCopies & (kCopies - 1)) == 0, "the version wraps around: kCopies divides 2^31");

// The copy that holds the list while the version has this value.
constexpr std::uint32_t CopyInEffect(std::uint32_t version) { return (version >> 1) % kCopies; }

struct SharedRegion {
  std::uint32_t magic;
  std::uint32_t layout;
  pthread_mutex_t mutex;
  std::uint32_t version;  // read and written atomically only
  MsgIdTable copies[kCopies];
};

// How long the set-up waits for the table's mutex before it gives up on sharing.
inline constexpr std::chrono::milliseconds kSetupLockWait{2000};
// How long a change waits for the table's mutex before it is not made.
inline constexpr std::chrono::milliseconds kChangeLockWait{2000};

// The object's name for a user: name_space is the value of TAMSILE_NAMESPACE
// (null or empty: none). No name when the namespace holds anything but letters,
// digits, '_' and '-' or is longer than 64 characters.
std::optional<std::string> TableNameFor(const char* name_space, unsigned uid);

// Points of the set-up at which a test may stop the process.
enum class SetupStep {
  kMade,    // a new table is made and counted, but not yet linked to its name
  kOpened,  // the named table is mapped, but its mutex not yet asked for
  kLocked,  // the mutex is held, the table not yet emptied or counted
};

struct SetupOptions {
  void (*at_step)(SetupStep) = nullptr;  // called at each point reached
  std::chrono::milliseconds lock_wait = kSetupLockWait;
  // For the process's later changes: the wait for the mutex, and a call made
  // when a change is written but not yet in effect (where a test stops it).
  std::chrono::milliseconds change_wait = kChangeLockWait;
  void (*before_publish)() = nullptr;
};

struct Attached {
  struct SharedRegion* region = nullptr;  // null when the table cannot be had
  std::string problem;                    // why, when it cannot
};

// Maps the table of that name (making it when there is none) and keeps this
// process counted as a holder until it ends. Nothing is left held on failure.
Attached AttachShared(const std::string& name, const SetupOptions& options = {});

// Called once when the library is loaded: attaches to the table named by the
// environment's namespace, or settles on the process's own table and says why
// on standard error.
void AttachProcessTable(const SetupOptions& options = {});

// The table the entries work on: the shared one once attached, else the
// process's own one. Never null.
SharedRegion& CurrentRegion();

// The list as it is, read without waiting for anyone. Gives up reading again
// after kReadRounds rounds (only changes made by others without a pause all the
// while can make it): the last round's list then answers, cut to the table's
// rules (within capacity, no ID twice).
inline constexpr int kReadRounds = 1000;
MsgIdTable ReadTable(const SharedRegion& region);
bool IsEnabledIn(const SharedRegion& region, std::uint16_t id);

// Holds a region's mutex for one change, waiting at most the given time for it.
class ChangeLock {
 public:
  ChangeLock(SharedRegion& region, std::chrono::milliseconds wait);
  ~ChangeLock();
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

  bool held() const { return held_; }
  // The list in effect, to be changed (held only).
  MsgIdTable Current() const;
  // Marks the version and writes the list into the copy that is next, without
  // putting it in effect: what a writer stopped or killed in mid-change leaves
  // (held only). Returns the marked version.
  std::uint32_t WriteNext(const MsgIdTable& next);
  // Writes the list into the next copy and puts it in effect; before_publish,
  // when given, is called in between (held only).
  void Publish(const MsgIdTable& next, void (*before_publish)() = nullptr);

 private:
  SharedRegion& region_;
  bool held_ = false;
};

// The three entries' work on the current table (exports.cpp only forwards).
std::int32_t ListEntry(std::uint16_t* count, std::uint16_t* ids);
std::int32_t SetEnableEntry(std::uint16_t id, std::uint8_t enable);
std::int32_t GetEnableEntry(std::uint16_t id);

}  // namespace tamsile
