#include "shared_table.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tamsile/tamsile.h"

namespace tamsile {
namespace {

constexpr std::uint32_t kMagic = 0x4C534D54;  // "TMSL"
// Changes whenever the mapping's layout does, so that two builds of the library
// never work on each other's table.
constexpr std::uint32_t kLayout = (3u << 24) | static_cast<std::uint32_t>(sizeof(SharedRegion));
constexpr std::size_t kMaxNamespace = 64;
// Where shm_open keeps its objects: a new table is made there under no name.
constexpr const char* kShmFolder = "/dev/shm";
// Rounds of "make it, someone else was first, open theirs" before giving up.
constexpr int kAttachRounds = 8;

std::atomic<SharedRegion*> g_shared{nullptr};
std::atomic<std::int64_t> g_change_wait_ms{kChangeLockWait.count()};
std::atomic<void (*)()> g_before_publish{nullptr};
// Whether this process has said that a change was not made, since its last
// change that was.
std::atomic<bool> g_said_held{false};

// Every word of the mapping that readers share with a writer is read and
// written atomically: readers run beside a writer by design. (The builtins
// rather than std::atomic_ref: these run in every look at the table, and an
// unoptimised build would otherwise make calls of calls of each.)
[[gnu::always_inline]] inline std::uint32_t LoadVersion(const SharedRegion& region) {
  return __atomic_load_n(&region.version, __ATOMIC_ACQUIRE);
}

[[gnu::always_inline]] inline std::uint16_t Load16(const std::uint16_t& word) {
  return __atomic_load_n(&word, __ATOMIC_RELAXED);
}

[[gnu::always_inline]] inline void Store16(std::uint16_t& word, std::uint16_t value) {
  __atomic_store_n(&word, value, __ATOMIC_RELAXED);
}

// Runs look on the copy in effect until a round is not overtaken by changes,
// at most kReadRounds times. True when the last round read a whole list; false
// when the rounds ran out.
template <typename Look>
bool ReadSteadily(const SharedRegion& region, Look look) {
  for (int round = 1;; ++round) {
    const std::uint32_t seen = LoadVersion(region);
    look(region.copies[CopyInEffect(seen)]);
    // Read by an exchange that changes nothing rather than by a load: the
    // words above are read before it, and it is ordered against the exchange
    // with which a writer marks the version before writing any word. Either
    // the writer marked after this (and wrote nothing this round read), or
    // this sees its mark.
    const std::uint32_t now = __atomic_fetch_add(const_cast<std::uint32_t*>(&region.version), 0, __ATOMIC_RELEASE);
    // The copy read is written again only by the change that follows
    // kCopies - 1 others, which marks the version 2 * kCopies - 1 past the
    // even version of the copy: short of that, what was read is whole.
    if (now - (seen & ~1u) < 2 * kCopies - 1) return true;
    if (round == kReadRounds) return false;
    if (round > 8) sched_yield();  // let the writers finish rather than race them
  }
}

// The list of a copy, read atomically word by word, its count within capacity.
MsgIdTable CopyOf(const MsgIdTable& copy) {
  MsgIdTable table{};
  table.count = std::min(Load16(copy.count), kCapacity);
  for (std::uint16_t i = 0; i < table.count; ++i) table.ids[i] = Load16(copy.ids[i]);
  return table;
}

bool SameList(const MsgIdTable& a, const MsgIdTable& b) {
  return a.count == b.count && std::equal(a.ids, a.ids + a.count, b.ids);
}

bool ValidNamespace(const std::string& name) {
  if (name.size() > kMaxNamespace) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string PathOf(const std::string& name) { return std::string(kShmFolder) + name; }

// The holders' mark: a read lock on the first byte, held by every process
// that maps the table. Nobody ever takes a write lock there; asking whether
// one could be had only tells whether anyone else holds a mark.
struct flock FirstByte(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return lock;
}

bool CountAsHolder(int fd) {
  struct flock lock = FirstByte(F_RDLCK);
  int rc;
  while ((rc = fcntl(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
  }
  return rc == 0;
}

// True when another process holds the table; also when that cannot be told,
// so that a table in use is never emptied.
bool OthersHold(int fd) {
  struct flock lock = FirstByte(F_WRLCK);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

void Step(const SetupOptions& options, SetupStep step) {
  if (options.at_step != nullptr) options.at_step(step);
}

SharedRegion* Map(int fd) {
  void* p = mmap(nullptr, sizeof(SharedRegion), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<SharedRegion*>(p);
}

void Unmap(SharedRegion* region) { munmap(region, sizeof(SharedRegion)); }

// Takes the mutex within the wait; a dead holder left the list as it was
// before its change (its change was never put in effect), so nothing needs
// mending. 0 when held, else why not (ETIMEDOUT when it stayed taken).
#if defined(__SANITIZE_THREAD__)
constexpr clockid_t kStepClock = CLOCK_REALTIME;
#else
constexpr clockid_t kStepClock = CLOCK_MONOTONIC;
#endif

int LockWithin(SharedRegion& region, std::chrono::milliseconds wait) {
  // Asked without waiting first: a holder that died is found here (and tools
  // that watch locks see the repair of a dead holder's lock only on this path).
  int rc = pthread_mutex_trylock(&region.mutex);
  const auto until = std::chrono::steady_clock::now() + wait;
  while (rc == EBUSY) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return ETIMEDOUT;
    // Asked in short steps, the wait as a whole measured on the steady clock.
    // Each step waits by the monotonic clock too, so that a calendar clock
    // set back cannot stretch one; ThreadSanitizer knows only the calendar
    // clock's wait, which its builds take instead.
    const auto step = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
    timespec deadline{};
    clock_gettime(kStepClock, &deadline);
    deadline.tv_sec += static_cast<time_t>(step.count() / 1000000000);
    deadline.tv_nsec += static_cast<long>(step.count() % 1000000000);
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
#if defined(__SANITIZE_THREAD__)
    rc = pthread_mutex_timedlock(&region.mutex, &deadline);
#else
    rc = pthread_mutex_clocklock(&region.mutex, kStepClock, &deadline);
#endif
    if (rc == ETIMEDOUT) rc = EBUSY;
  }
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(&region.mutex);
    return 0;
  }
  return rc;
}

struct Made {
  SharedRegion* region = nullptr;
  bool someone_else_first = false;
  std::string problem;
};

// A new, empty table, counted as held by us, linked to its name unless a
// table of that name appeared meanwhile.
Made MakeTable(const std::string& name, const SetupOptions& options, int& holder_fd) {
  Made made;
  const int fd = open(kShmFolder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    made.problem = std::string("cannot make a table in ") + kShmFolder + ": " + ErrorText(errno);
    return made;
  }
  SharedRegion* region = nullptr;
  // The memory is taken now: a mapping of a file with a hole would kill the
  // process (SIGBUS) at its first write when shared memory is full.
  int error = fchmod(fd, 0600) == 0 ? posix_fallocate(fd, 0, sizeof(SharedRegion)) : errno;
  if (error == 0 && (region = Map(fd)) == nullptr) error = errno;
  if (region == nullptr) {
    made.problem = "cannot make a table: " + ErrorText(error);
    close(fd);
    return made;
  }
  // posix_fallocate gave zeroes: an empty list.
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  const int rc = pthread_mutex_init(&region->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  region->layout = kLayout;
  region->magic = kMagic;
  // Counted before it has a name: whoever opens it by name finds it held.
  if (rc != 0 || !CountAsHolder(fd)) {
    made.problem = "cannot set a new table up: " + ErrorText(rc != 0 ? rc : errno);
    Unmap(region);
    close(fd);
    return made;
  }
  Step(options, SetupStep::kMade);

  const std::string path = PathOf(name);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  if (linked != 0 && errno == ENOENT) {
    // No /proc: the descriptor itself (a right not every process has).
    linked = linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
  }
  if (linked != 0) {
    if (errno == EEXIST) {
      made.someone_else_first = true;
    } else {
      made.problem = "cannot name the table " + path + ": " + ErrorText(errno);
    }
    Unmap(region);
    close(fd);
    return made;
  }
  holder_fd = fd;
  made.region = region;
  return made;
}

}  // namespace

std::optional<std::string> TableNameFor(const char* name_space, unsigned uid) {
  const std::string ns = name_space != nullptr ? name_space : "";
  if (!ValidNamespace(ns)) return std::nullopt;
  return "/tamsile-" + std::to_string(uid) + (ns.empty() ? "" : "-" + ns);
}

Attached AttachShared(const std::string& name, const SetupOptions& options) {
  Attached result;
  const std::string path = PathOf(name);
  for (int round = 0; round < kAttachRounds; ++round) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT) {
      int holder_fd = -1;
      Made made = MakeTable(name, options, holder_fd);
      if (made.region != nullptr) {
        result.region = made.region;  // holder_fd stays open: our mark lasts as long
        return result;
      }
      if (!made.someone_else_first) {
        result.problem = made.problem;
        return result;
      }
      continue;
    }
    if (fd < 0) {
      result.problem = "cannot open " + path + ": " + ErrorText(errno);
      return result;
    }

    struct stat st {};
    SharedRegion* region = nullptr;
    if (fstat(fd, &st) != 0) {
      result.problem = "cannot look at " + path + ": " + ErrorText(errno);
    } else if (st.st_uid != geteuid()) {
      result.problem = path + " belongs to another user";
    } else if ((st.st_mode & 077) != 0) {
      result.problem = path + " is open to other users";
    } else if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != sizeof(SharedRegion) ||
               (region = Map(fd)) == nullptr ||
               region->magic != kMagic || region->layout != kLayout) {
      result.problem = path + " is not a trace table of this library";
    }
    if (!result.problem.empty()) {
      if (region != nullptr) Unmap(region);
      close(fd);
      return result;
    }
    Step(options, SetupStep::kOpened);

    const int locked = LockWithin(*region, options.lock_wait);
    if (locked != 0) {
      result.problem = locked == ETIMEDOUT
                           ? "the table in " + path + " is held by a process that does not let it go"
                           : "cannot lock the table in " + path + ": " + ErrorText(locked);
      Unmap(region);
      close(fd);
      return result;
    }
    Step(options, SetupStep::kLocked);
    // Nobody else holds it: what the list holds was left by processes that
    // have all ended, and the first holder finds the table empty.
    // (Nobody reads it either, so the list in effect is emptied in place.)
    if (!OthersHold(fd)) {
      Store16(region->copies[CopyInEffect(LoadVersion(*region))].count, 0);
    }
    const bool counted = CountAsHolder(fd);
    const int counted_error = errno;
    pthread_mutex_unlock(&region->mutex);
    if (!counted) {
      result.problem = "cannot mark " + path + " as in use: " + ErrorText(counted_error);
      Unmap(region);
      close(fd);
      return result;
    }
    result.region = region;  // fd stays open: our mark lasts as long
    return result;
  }
  result.problem = "the table " + path + " keeps disappearing";
  return result;
}

void AttachProcessTable(const SetupOptions& options) {
  if (g_shared.load(std::memory_order_acquire) != nullptr) return;
  g_change_wait_ms.store(options.change_wait.count(), std::memory_order_relaxed);
  g_before_publish.store(options.before_publish, std::memory_order_relaxed);
  const char* name_space = std::getenv(TAMSILE_NAMESPACE_VARIABLE);
  const std::optional<std::string> name = TableNameFor(name_space, geteuid());
  Attached attached;
  if (name) {
    attached = AttachShared(*name, options);
  } else {
    attached.problem = std::string(TAMSILE_NAMESPACE_VARIABLE) + " holds more than letters, digits, '_' and '-'";
  }
  if (attached.region == nullptr) {
    std::fprintf(stderr,
                 "Tamsile.DLL: the trace message-ID table cannot be shared (%s); "
                 "this process works on a table of its own\n",
                 attached.problem.c_str());
    return;
  }
  g_shared.store(attached.region, std::memory_order_release);
}

SharedRegion& CurrentRegion() {
  static SharedRegion* own = [] {
    auto* region = new SharedRegion{};
    pthread_mutex_init(&region->mutex, nullptr);
    return region;
  }();
  SharedRegion* shared = g_shared.load(std::memory_order_acquire);
  return shared != nullptr ? *shared : *own;
}

MsgIdTable ReadTable(const SharedRegion& region) {
  MsgIdTable table{};
  if (!ReadSteadily(region, [&](const MsgIdTable& copy) { table = CopyOf(copy); })) Repair(table);
  return table;
}

bool IsEnabledIn(const SharedRegion& region, std::uint16_t id) {
  bool found = false;
  ReadSteadily(region, [&](const MsgIdTable& copy) {
    const std::uint16_t n = std::min(Load16(copy.count), kCapacity);
    found = false;
    for (std::uint16_t i = 0; i < n && !found; ++i) found = Load16(copy.ids[i]) == id;
  });
  return found;
}

ChangeLock::ChangeLock(SharedRegion& region, std::chrono::milliseconds wait) : region_(region) {
  held_ = LockWithin(region, wait) == 0;
}

ChangeLock::~ChangeLock() {
  if (held_) pthread_mutex_unlock(&region_.mutex);
}

MsgIdTable ChangeLock::Current() const {
  // Nobody else writes while the mutex is held, and the copy in effect is not
  // written until a later change: plain reads are safe here.
  const MsgIdTable& copy = region_.copies[CopyInEffect(LoadVersion(region_))];
  MsgIdTable table{};
  table.count = std::min(copy.count, kCapacity);
  std::copy_n(copy.ids, table.count, table.ids);
  return table;
}

std::uint32_t ChangeLock::WriteNext(const MsgIdTable& next) {
  // Marked before any word is written (a writer that died after marking left
  // it marked: marking again changes nothing).
  const std::uint32_t marked = __atomic_fetch_or(&region_.version, 1u, __ATOMIC_ACQ_REL) | 1u;
  MsgIdTable& copy = region_.copies[CopyInEffect(marked + 1)];
  const std::uint16_t n = std::min(next.count, kCapacity);
  for (std::uint16_t i = 0; i < n; ++i) Store16(copy.ids[i], next.ids[i]);
  Store16(copy.count, n);
  return marked;
}

void ChangeLock::Publish(const MsgIdTable& next, void (*before_publish)()) {
  WriteNext(next);
  if (before_publish != nullptr) before_publish();
  // An exchange too, as every change of the version: so a reader's exchange
  // is ordered against every writer's mark after it, whoever wrote between.
  __atomic_fetch_add(&region_.version, 1u, __ATOMIC_RELEASE);
}

std::int32_t ListEntry(std::uint16_t* count, std::uint16_t* ids) {
  if (count == nullptr) return 0;
  const MsgIdTable table = ReadTable(CurrentRegion());
  *count = CopyIds(table, ids);
  return 0;
}

std::int32_t SetEnableEntry(std::uint16_t id, std::uint8_t enable) {
  ChangeLock lock(CurrentRegion(), std::chrono::milliseconds(g_change_wait_ms.load(std::memory_order_relaxed)));
  if (!lock.held()) {
    if (!g_said_held.exchange(true)) {
      std::fprintf(stderr,
                   "Tamsile.DLL: the trace message-ID table is held by a process that does not let it go; "
                   "changes of it are not made while it holds it\n");
    }
    return 0;
  }
  const MsgIdTable before = lock.Current();
  MsgIdTable table = before;
  if (enable != 0) {
    EnableId(table, id);
  } else {
    DisableId(table, id);
  }
  // A change that changes nothing is not made: readers need not read again.
  if (!SameList(table, before)) lock.Publish(table, g_before_publish.load(std::memory_order_relaxed));
  g_said_held.store(false);
  return 0;
}

std::int32_t GetEnableEntry(std::uint16_t id) { return IsEnabledIn(CurrentRegion(), id) ? 1 : 0; }

}  // namespace tamsile
