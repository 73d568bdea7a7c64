/*
 * Simulates a fieldbus master with its boards, ports and slaves behind a set of entry calls,
 * keeping the whole network in one State object guarded by a mutex. Each entry builds a Call,
 * which takes the lock, records the arguments, applies any injected fault and the address and
 * running-master checks, and logs what the entry returns in a bounded call log. Activation, reset,
 * network searches and attribute requests are countdowns of polls: the starting call sets a count,
 * and later status or fetch calls use it up until the operation completes. A new master MAC ID or
 * baud rate stays pending until ResetFirmware applies it. The test hooks configure the network,
 * inject faults and inspect or change state under the same mutex.
 */
#include "dnsim/simulation.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace dnsim {
namespace {

// Connection type codes; IsConnectionType below checks only that a type lies between kPoll and
// kCyclic inclusive.
constexpr std::uint8_t kPoll = 1;
constexpr std::uint8_t kStrobe = 2;
constexpr std::uint8_t kCyclic = 4;
// Caps the ports of a board in AddressExists, whatever count a board is configured with.
constexpr std::size_t kPortsPerBoard = 4;

bool IsConnectionType(std::uint8_t type) { return type >= kPoll && type <= kCyclic; }

// A countdown of polls: `left` polls answer "not yet", the next one completes.
// kNever never completes.
bool PollDone(int& left) {
  if (left == kNever) return false;
  // With left = 2, the first two polls return false and bring left to 0; the third returns true,
  // and so does every later one, because left stays at 0.
  if (left > 0) {
    --left;
    return false;
  }
  return true;
}

// Joins the bytes as two-digit uppercase hex separated by commas, so {0x0A, 0xFF} gives "0A,FF"
// and n = 0 gives an empty string; buf holds a comma, two digits and the terminator.
std::string Hex(const std::uint8_t* data, std::size_t n) {
  std::string text;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? ",%02X" : "%02X", data[i]);
    text += buf;
  }
  return text;
}

}  // namespace

const char* OpName(Op op) {
  static constexpr const char* kNames[] = {
      "Total", "Active", "Close", "GetFirmwareVersion", "ResetFirmware", "GetMasterMACID",
      "SetMasterMACID", "GetBaudRate", "SetBaudRate", "GetMasterStatus", "StartDevice",
      "StopDevice", "StartAllDevice", "StopAllDevice", "AddDevice", "RemoveDevice",
      "AddIOConnection", "GetSlaveStatus", "GetAttribute", "IsGetAttributeOK",
      "GetAttributeValue", "SetAttribute", "IsSetAttributeOK", "ClearAllConfig",
      "SearchAllDevices", "SearchSpecificDevice", "IsSearchOK", "GetSearchedDevices",
      "GetScanList", "ReadInputData", "WriteOutputData", "FirmDebugWndEnable", "GetFirmDebugWnd",
      "Unused"};
  // kNames is indexed by the numeric value of op, so its order has to follow the order of Op's
  // enumerators.
  return kNames[static_cast<std::size_t>(op)];
}

// An explicit request of one slave, pending for some polls.
struct Request {
  AttributeId id;
  bool is_set = false;
  // Polls still to answer kRequestPending before Poll completes the request.
  int polls_left = 0;
  // Once set, outcome and data stay fixed, and later polls repeat them without reading the slave
  // again.
  bool complete = false;
  std::int32_t outcome = kOk;
  std::vector<std::uint8_t> data;  // what a set writes, what a get replies
};

struct Simulation::State {
  NetworkConfig config;
  MasterState master = MasterState::Closed;
  // Countdown that GetMasterStatus uses up while the master is Activating or Resetting.
  int master_polls_left = 0;
  // The settings in effect; pending_mac and pending_baud replace them only at ResetFirmware.
  std::uint8_t mac = 0;
  std::uint8_t baud = 0;
  std::optional<std::uint8_t> pending_mac;
  std::optional<std::uint8_t> pending_baud;
  std::vector<SlaveConfig> slaves;  // in the order a search reports them
  std::vector<ScanEntry> scan;
  // MAC IDs stopped by StopDevice or StopAllDevice; emptied by Restart, StartAllDevice and
  // ClearAllConfig.
  std::set<std::uint8_t> stopped;
  // Last output written per (MAC ID, connection type); no entry call clears it.
  std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> outputs;
  std::vector<std::uint16_t> debug_ids;
  bool searching = false;
  int search_polls_left = 0;
  // Search result fixed when the search starts; GetSearchedDevices hands it out only once
  // IsSearchOK has reported the search done.
  std::vector<ScanEntry> found;
  // One explicit request per slave, as a master keeps it: a read or a write
  // sent while another request of the slave is pending replaces that one, and
  // asking about the replaced one finds no request of its kind.
  std::map<std::uint8_t, Request> requests;
  struct Fault {
    std::int32_t code;
    int remaining;  // kUntilCleared: every call
  };
  // At most one fault per Op; injecting again for the same Op replaces it.
  std::map<Op, Fault> faults;

  explicit State(NetworkConfig c) : config(std::move(c)) {
    mac = config.master.mac;
    baud = config.master.baud;
    // Works on a copy of the configured slaves, so the test hooks and attribute writes change this
    // copy and config keeps what was given.
    slaves = config.slaves;
    for (SlaveConfig& slave : slaves) {
      // try_emplace leaves an attribute already configured under kProductName in place, so the
      // product name only fills it when it is absent.
      if (!slave.product_name.empty()) slave.attributes.try_emplace(kProductName, slave.product_name.begin(),
                                                                    slave.product_name.end());
    }
    scan = config.scan_list;
    debug_ids = config.master.debug_window_ids;
  }

  SlaveConfig* FindSlave(std::uint8_t m) {
    for (SlaveConfig& slave : slaves) {
      // Returns the first slave with that MAC ID, or nullptr when none has it.
      if (slave.mac == m) return &slave;
    }
    return nullptr;
  }
  bool Answers(std::uint8_t m) {
    const SlaveConfig* slave = FindSlave(m);
    // A slave answers only while present and set to the master's current baud, so a baud change
    // applied by ResetFirmware silences every slave left on the old rate.
    return slave && slave->present && slave->baud == baud;
  }
  bool InScanList(std::uint8_t m) const {
    return std::any_of(scan.begin(), scan.end(), [&](const ScanEntry& e) { return e.mac == m; });
  }
  bool InScanList(std::uint8_t m, std::uint8_t type) const {
    return std::any_of(scan.begin(), scan.end(), [&](const ScanEntry& e) { return e.mac == m && e.type == type; });
  }
  bool AddressExists(const Where& w) const {
    // kNoPort makes a board-only address, checked against the board count; otherwise the board
    // must index ports and the port must be below its count capped at kPortsPerBoard, so with
    // ports = {6} board 0 port 5 fails because 5 is not below min(6, 4) = 4.
    if (w.port == kNoPort) return w.board < config.master.boards;
    const auto& ports = config.master.ports;
    return w.board < ports.size() && w.port >= 0 &&
           static_cast<std::size_t>(w.port) < std::min<std::size_t>(ports[w.board], kPortsPerBoard);
  }
  // Gives one entry per connection of each answering slave, in slave order, with extra set to 0;
  // `only`, when given, limits the slaves searched, and the result stops at kMaxScanEntries even
  // partway through a slave.
  std::vector<ScanEntry> Search(const std::set<std::uint8_t>* only) {
    std::vector<ScanEntry> result;
    for (const SlaveConfig& slave : slaves) {
      if (only && !only->count(slave.mac)) continue;
      if (!Answers(slave.mac)) continue;
      for (const Connection& c : slave.connections) {
        if (result.size() == kMaxScanEntries) return result;
        result.push_back({slave.mac, c.type, c.input_length, c.output_length, 0});
      }
    }
    return result;
  }
  std::vector<std::uint8_t> InputOf(const SlaveConfig& slave) const {
    // Data set through SetInputData wins, even an empty vector, which then reads as zero bytes.
    if (slave.input) return *slave.input;
    std::uint16_t longest = 0;
    for (const Connection& c : slave.connections) longest = std::max(longest, c.input_length);
    // Otherwise a ramp as long as the longest input connection, capped at kMaxDataBytes: lengths 3
    // and 8 give 00,01,...,07.
    std::vector<std::uint8_t> data(std::min<std::size_t>(longest, kMaxDataBytes));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    return data;
  }
  // Polls a request; completes it when its polls are over.
  std::int32_t Poll(std::uint8_t m, Request& request) {
    if (!request.complete) {
      if (!PollDone(request.polls_left)) return kRequestPending;
      request.complete = true;
      SlaveConfig* slave = FindSlave(m);
      // Whether the slave answers is judged when the request completes, not when it was sent; a
      // missing slave makes Answers false, so slave is only dereferenced when it was found.
      if (!Answers(m)) {
        request.outcome = kSlaveNotAnswering;
      } else if (request.is_set) {
        slave->attributes[request.id] = request.data;
      } else {
        auto it = slave->attributes.find(request.id);
        // A get of an attribute the slave lacks replies with the master's configured default
        // value.
        request.data = it != slave->attributes.end() ? it->second : config.master.default_attribute;
      }
    }
    return request.outcome;
  }
  // Drops searches, attribute requests and stopped devices; the scan list, outputs, faults and
  // debug window IDs survive an activation or reset.
  void Restart(int polls) {
    master_polls_left = polls;
    searching = false;
    found.clear();
    requests.clear();
    stopped.clear();
  }
};

// One entry call: holds the lock, collects the arguments for the log, applies
// injected faults and the address and master checks, and logs the result.
class Simulation::Call {
  // Members are built in declaration order, so the lock is taken before anything else and released
  // only after Return has logged, at the end of the entry.
  std::lock_guard<std::mutex> lock_;  // first: everything below is used under it
  Simulation& sim_;

 public:
  State& s;

  Call(Simulation& sim, const char* entry, Op op) : lock_(sim.mutex_), sim_(sim), s(*sim.state_), entry_(entry), op_(op) {}
  Call(Simulation& sim, const Where& w, Op op) : Call(sim, w.entry, op) {
    // kNoAddress leaves where_ null, so Refused skips the address check and no board or port is
    // logged.
    if (w.port == kNoAddress) return;
    where_ = &w;
    Arg("board", w.board);
    if (w.port != kNoPort) Arg("port", w.port);
  }

  Call& Arg(const char* name, long value) {
    // Builds the logged argument text, so Arg("mac", 5).Arg("type", 1) gives "mac=5 type=1".
    Separate() << name << '=' << value;
    return *this;
  }
  Call& Bytes(const char* name, const std::uint8_t* data, std::size_t n) {
    Separate() << name << '=' << Hex(data, n);
    return *this;
  }

  // The answer of a call that goes no further: an injected fault, an address
  // that names no board or port, or a master that is not running.
  std::optional<std::int32_t> Refused(bool needs_running = true) {
    // An injected fault comes first and answers even when the address is bad or the master is
    // closed; the address check comes before the running check.
    auto fault = s.faults.find(op_);
    if (fault != s.faults.end()) {
      const std::int32_t code = fault->second.code;
      // With times = 2 the first call returns the code and leaves 1, and the second returns it and
      // erases the fault; kUntilCleared short-circuits the decrement and never runs out.
      if (fault->second.remaining != kUntilCleared && --fault->second.remaining == 0) s.faults.erase(fault);
      return Return(code);
    }
    if (where_ && !s.AddressExists(*where_)) return Return(kTimeout);
    if (needs_running && s.master != MasterState::Running) return Return(kTimeout);
    return std::nullopt;
  }

  // Every answer goes through here to be logged; arguments are collected before Refused, so
  // refused calls are logged with them too.
  std::int32_t Return(std::int32_t result) {
    sim_.log_.push_back({entry_, op_, args_.str(), result});
    // Keeps at most kCallLogLimit records by dropping the oldest.
    if (sim_.log_.size() > kCallLogLimit) sim_.log_.pop_front();
    return result;
  }

 private:
  std::ostringstream& Separate() {
    // Puts a space before every argument but the first.
    if (args_.tellp() > 0) args_ << ' ';
    return args_;
  }

  const char* entry_;
  Op op_;
  const Where* where_ = nullptr;
  std::ostringstream args_;
};

Simulation::Simulation(NetworkConfig config) : state_(std::make_unique<State>(std::move(config))) {}
Simulation::~Simulation() = default;

// ---- for tests

void Simulation::Configure(NetworkConfig config) {
  std::lock_guard lock(mutex_);
  // Replaces all state, faults included, so the master is Closed again, and empties the call log.
  state_ = std::make_unique<State>(std::move(config));
  log_.clear();
}

std::vector<CallRecord> Simulation::CallLog() const {
  std::lock_guard lock(mutex_);
  // Returns a snapshot copy of the log.
  return {log_.begin(), log_.end()};
}

void Simulation::ClearCallLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void Simulation::InjectFault(Op op, std::int32_t code, int times) {
  std::lock_guard lock(mutex_);
  // times = 0 leaves any fault already injected for op in place; a negative count lasts until
  // ClearFaults.
  if (times == 0) return;
  state_->faults[op] = {code, times < 0 ? kUntilCleared : times};
}

void Simulation::ClearFaults() {
  std::lock_guard lock(mutex_);
  state_->faults.clear();
}

MasterView Simulation::Master() const {
  std::lock_guard lock(mutex_);
  return {state_->master, state_->mac, state_->baud, state_->pending_mac, state_->pending_baud};
}

std::vector<ScanEntry> Simulation::ScanList() const {
  std::lock_guard lock(mutex_);
  return state_->scan;
}

std::vector<std::uint8_t> Simulation::OutputData(std::uint8_t mac, std::uint8_t type) const {
  std::lock_guard lock(mutex_);
  auto it = state_->outputs.find({mac, type});
  // A pair never written reads as empty.
  return it == state_->outputs.end() ? std::vector<std::uint8_t>{} : it->second;
}

std::vector<std::uint16_t> Simulation::DebugWindowIds() const {
  std::lock_guard lock(mutex_);
  return state_->debug_ids;
}

void Simulation::SetInputData(std::uint8_t mac, std::vector<std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  // An unknown MAC ID is ignored, as in the two hooks below.
  if (SlaveConfig* slave = state_->FindSlave(mac)) slave->input = std::move(data);
}

void Simulation::SetSlavePresent(std::uint8_t mac, bool present) {
  std::lock_guard lock(mutex_);
  if (SlaveConfig* slave = state_->FindSlave(mac)) slave->present = present;
}

void Simulation::SetSlaveStatus(std::uint8_t mac, std::int32_t status) {
  std::lock_guard lock(mutex_);
  if (SlaveConfig* slave = state_->FindSlave(mac)) slave->status = status;
}

// ---- master

std::int32_t Simulation::Total(const Where& w, std::uint8_t* count, std::uint8_t* numbers,
                               std::uint8_t* port_counts) {
  Call c(*this, w, Op::Total);
  // Refused(false): Total, Active and Close work while the master is closed.
  if (auto r = c.Refused(false)) return *r;
  const MasterConfig& m = c.s.config.master;
  // Never more than the room every caller provides, whatever a test configured.
  const std::size_t boards = std::min<std::size_t>(port_counts ? m.ports.size() : m.boards, kMaxBoards);
  *count = static_cast<std::uint8_t>(boards);
  for (std::size_t i = 0; i < boards; ++i) {
    numbers[i] = static_cast<std::uint8_t>(i);
    if (port_counts) port_counts[i] = m.ports[i];
  }
  return c.Return(kOk);
}

std::int32_t Simulation::Active(const Where& w) {
  Call c(*this, w, Op::Active);
  if (auto r = c.Refused(false)) return *r;
  // Calling Active again on a running master starts a fresh activation and drops searches,
  // requests and stopped devices.
  c.s.master = MasterState::Activating;
  c.s.Restart(c.s.config.master.activation_polls);
  return c.Return(kOk);
}

std::int32_t Simulation::Close(const Where& w) {
  Call c(*this, w, Op::Close);
  if (auto r = c.Refused(false)) return *r;
  // Only the master state changes; the scan list, outputs and pending settings stay.
  c.s.master = MasterState::Closed;
  return c.Return(kOk);
}

std::int32_t Simulation::GetFirmwareVersion(const Where& w) {
  Call c(*this, w, Op::GetFirmwareVersion);
  if (auto r = c.Refused()) return *r;
  return c.Return(c.s.config.master.firmware_version);
}

std::int32_t Simulation::ResetFirmware(const Where& w) {
  Call c(*this, w, Op::ResetFirmware);
  if (auto r = c.Refused()) return *r;
  State& s = c.s;
  // std::exchange hands over the pending value and empties it, so each pending setting is applied
  // once.
  if (s.pending_mac) s.mac = *std::exchange(s.pending_mac, std::nullopt);
  if (s.pending_baud) s.baud = *std::exchange(s.pending_baud, std::nullopt);
  // Reset requires a running master; GetMasterStatus then counts reset_polls before it runs again.
  s.master = MasterState::Resetting;
  s.Restart(s.config.master.reset_polls);
  return c.Return(kOk);
}

// A master setting: read as it is now, written as pending until the next reset.
std::int32_t Simulation::ReadSetting(const Where& w, Op op, std::uint8_t State::*value) {
  Call c(*this, w, op);
  if (auto r = c.Refused()) return *r;
  return c.Return(c.s.*value);
}

std::int32_t Simulation::WriteSetting(const Where& w, Op op, const char* name, std::uint8_t value,
                                      std::uint8_t most, std::optional<std::uint8_t> State::*pending) {
  Call c(*this, w, op);
  // The value is logged before Refused, so refused writes still show it.
  c.Arg(name, value);
  if (auto r = c.Refused()) return *r;
  // Accepts 0 through most, so SetBaudRate accepts 0, 1 and 2.
  if (value > most) return c.Return(kBadArgument);
  c.s.*pending = value;
  return c.Return(kOk);
}

std::int32_t Simulation::GetMasterMACID(const Where& w) { return ReadSetting(w, Op::GetMasterMACID, &State::mac); }
std::int32_t Simulation::GetBaudRate(const Where& w) { return ReadSetting(w, Op::GetBaudRate, &State::baud); }
std::int32_t Simulation::SetMasterMACID(const Where& w, std::uint8_t mac) {
  return WriteSetting(w, Op::SetMasterMACID, "mac", mac, kMaxMacId, &State::pending_mac);
}
std::int32_t Simulation::SetBaudRate(const Where& w, std::uint8_t baud) {
  return WriteSetting(w, Op::SetBaudRate, "baud", baud, 2, &State::pending_baud);
}

std::int32_t Simulation::GetMasterStatus(const Where& w) {
  Call c(*this, w, Op::GetMasterStatus);
  if (auto r = c.Refused(false)) return *r;
  State& s = c.s;
  // With activation_polls = 1 the first status after Active returns kTimeout and the second
  // switches to Running and returns the configured status; with 0 the first does.
  switch (s.master) {
    case MasterState::Closed:
      return c.Return(kTimeout);
    case MasterState::Activating:
    case MasterState::Resetting:
      if (!PollDone(s.master_polls_left)) return c.Return(kTimeout);
      s.master = MasterState::Running;
      break;
    case MasterState::Running:
      break;
  }
  // The status the running master was given; one that reports a CAN error
  // still answers every other entry, as a master on a troubled bus does.
  return c.Return(s.config.master.status);
}

// ---- communication with the slaves

std::int32_t Simulation::StartOrStop(const Where& w, Op op, std::uint8_t mac, bool start) {
  Call c(*this, w, op);
  c.Arg("mac", mac);
  if (auto r = c.Refused()) return *r;
  // The MAC ID range is checked only after Refused, so a fault or closed master answers first.
  if (mac > kMaxMacId) return c.Return(kBadArgument);
  if (!c.s.InScanList(mac)) return c.Return(kNotInScanList);
  if (start) {
    // Starting a device that is not stopped, or stopping one that is, still returns kOk.
    c.s.stopped.erase(mac);
  } else {
    c.s.stopped.insert(mac);
  }
  return c.Return(kOk);
}

std::int32_t Simulation::StartDevice(const Where& w, std::uint8_t mac) {
  return StartOrStop(w, Op::StartDevice, mac, true);
}
std::int32_t Simulation::StopDevice(const Where& w, std::uint8_t mac) {
  return StartOrStop(w, Op::StopDevice, mac, false);
}

std::int32_t Simulation::StartAllDevice(const Where& w) {
  Call c(*this, w, Op::StartAllDevice);
  if (auto r = c.Refused()) return *r;
  c.s.stopped.clear();
  return c.Return(kOk);
}

std::int32_t Simulation::StopAllDevice(const Where& w) {
  Call c(*this, w, Op::StopAllDevice);
  if (auto r = c.Refused()) return *r;
  // Stops every MAC ID in the scan list; several connections of one device collapse into one set
  // entry.
  for (const ScanEntry& e : c.s.scan) c.s.stopped.insert(e.mac);
  return c.Return(kOk);
}

std::int32_t Simulation::GetSlaveStatus(const Where& w, std::uint8_t mac) {
  Call c(*this, w, Op::GetSlaveStatus);
  c.Arg("mac", mac);
  if (auto r = c.Refused()) return *r;
  if (mac > kMaxMacId) return c.Return(kBadArgument);
  // Checks run in a fixed order: range, scan list, stopped, answering; the first that fails
  // decides the result.
  if (!c.s.InScanList(mac)) return c.Return(kNotInScanList);
  if (c.s.stopped.count(mac)) return c.Return(kDeviceStopped);
  if (!c.s.Answers(mac)) return c.Return(kSlaveNotAnswering);
  return c.Return(c.s.FindSlave(mac)->status);
}

std::int32_t Simulation::ReadInputData(const Where& w, std::uint8_t mac, std::uint8_t type, std::uint16_t* length,
                                       std::uint8_t* data) {
  Call c(*this, w, Op::ReadInputData);
  c.Arg("mac", mac).Arg("type", type);
  if (auto r = c.Refused()) return *r;
  if (mac > kMaxMacId || !IsConnectionType(type)) return c.Return(kBadArgument);
  if (!c.s.InScanList(mac, type)) return c.Return(kNotInScanList);
  if (c.s.stopped.count(mac)) return c.Return(kDeviceStopped);
  if (!c.s.Answers(mac)) return c.Return(kSlaveNotAnswering);
  const std::vector<std::uint8_t> input = c.s.InputOf(*c.s.FindSlave(mac));
  // Input longer than kMaxDataBytes, as SetInputData allows, is cut to that size before copying
  // into data.
  const std::size_t n = std::min(input.size(), kMaxDataBytes);
  std::copy_n(input.begin(), n, data);
  *length = static_cast<std::uint16_t>(n);
  return c.Return(kOk);
}

std::int32_t Simulation::WriteOutputData(const Where& w, std::uint8_t mac, std::uint8_t type, std::uint16_t length,
                                         const std::uint8_t* data) {
  Call c(*this, w, Op::WriteOutputData);
  c.Arg("mac", mac).Arg("type", type).Arg("length", length);
  // The bytes are logged only when length is within kMaxDataBytes, so the log never reads more
  // than that from data.
  if (length <= kMaxDataBytes) c.Bytes("data", data, length);
  if (auto r = c.Refused()) return *r;
  // Strobe connections take no output.
  if (mac > kMaxMacId || !IsConnectionType(type) || type == kStrobe || length > kMaxDataBytes) {
    return c.Return(kBadArgument);
  }
  if (!c.s.InScanList(mac, type)) return c.Return(kNotInScanList);
  // Replaces the previous output; a stopped or silent device still has its output stored.
  c.s.outputs[{mac, type}].assign(data, data + length);
  return c.Return(kOk);
}

// ---- scan list

std::int32_t Simulation::AddDevice(const Where& w, std::uint8_t mac, std::uint16_t value) {
  Call c(*this, w, Op::AddDevice);
  c.Arg("mac", mac).Arg("value", value);
  if (auto r = c.Refused()) return *r;
  if (mac > kMaxMacId) return c.Return(kBadArgument);
  // A MAC ID already in the scan list, with or without connections, is refused.
  if (c.s.InScanList(mac)) return c.Return(kDeviceConfigured);
  if (c.s.scan.size() >= kMaxScanEntries) return c.Return(kScanListFull);
  // A placeholder entry: type 0, both lengths 0, extra = value.
  c.s.scan.push_back({mac, 0, 0, 0, value});
  return c.Return(kOk);
}

std::int32_t Simulation::AddIOConnection(const Where& w, std::uint8_t mac, std::uint8_t type,
                                         std::uint16_t input_length, std::uint16_t output_length,
                                         std::uint16_t value) {
  Call c(*this, w, Op::AddIOConnection);
  c.Arg("mac", mac).Arg("type", type).Arg("in", input_length).Arg("out", output_length).Arg("value", value);
  if (auto r = c.Refused()) return *r;
  if (mac > kMaxMacId || !IsConnectionType(type)) return c.Return(kBadArgument);
  std::vector<ScanEntry>& scan = c.s.scan;
  if (!c.s.InScanList(mac)) return c.Return(kNotInScanList);
  // The result names the connection already present, so type 2 returns kConnectionPresentBase + 2.
  if (c.s.InScanList(mac, type)) return c.Return(kConnectionPresentBase + type);
  const ScanEntry entry{mac, type, input_length, output_length, value};
  // A device added without a connection holds one empty entry; its first
  // connection takes that place.
  auto empty = std::find_if(scan.begin(), scan.end(), [&](const ScanEntry& e) { return e.mac == mac && e.type == 0; });
  // Reusing the placeholder means a device's first connection needs no free entry, even when the
  // list is full.
  if (empty != scan.end()) {
    *empty = entry;
  } else if (scan.size() >= kMaxScanEntries) {
    return c.Return(kScanListFull);
  } else {
    scan.push_back(entry);
  }
  return c.Return(kOk);
}

std::int32_t Simulation::RemoveDevice(const Where& w, std::uint8_t mac) {
  Call c(*this, w, Op::RemoveDevice);
  c.Arg("mac", mac);
  if (auto r = c.Refused()) return *r;
  // An out-of-range MAC ID is never in the scan list, so it gets kNotInScanList rather than
  // kBadArgument.
  if (!c.s.InScanList(mac)) return c.Return(kNotInScanList);
  // Removes every connection of the device; its stored outputs remain.
  std::erase_if(c.s.scan, [&](const ScanEntry& e) { return e.mac == mac; });
  c.s.stopped.erase(mac);
  return c.Return(kOk);
}

std::int32_t Simulation::ClearAllConfig(const Where& w) {
  Call c(*this, w, Op::ClearAllConfig);
  if (auto r = c.Refused()) return *r;
  // Attribute requests and outputs are kept.
  c.s.scan.clear();
  c.s.stopped.clear();
  return c.Return(kOk);
}

namespace {
template <class Entries>
void WriteEntries(const Entries& entries, std::uint16_t* count, std::uint8_t* macs, std::uint8_t* types,
                  std::uint16_t* input_lengths, std::uint16_t* output_lengths, std::uint16_t* extra) {
  // Copies at most kMaxScanEntries entries; extra is written only when the caller gives room for
  // it.
  const std::size_t n = std::min(entries.size(), kMaxScanEntries);
  for (std::size_t i = 0; i < n; ++i) {
    macs[i] = entries[i].mac;
    types[i] = entries[i].type;
    input_lengths[i] = entries[i].input_length;
    output_lengths[i] = entries[i].output_length;
    if (extra) extra[i] = entries[i].extra;
  }
  *count = static_cast<std::uint16_t>(n);
}
}  // namespace

std::int32_t Simulation::GetScanList(const Where& w, std::uint16_t* count, std::uint8_t* macs, std::uint8_t* types,
                                     std::uint16_t* input_lengths, std::uint16_t* output_lengths,
                                     std::uint16_t* extra) {
  Call c(*this, w, Op::GetScanList);
  if (auto r = c.Refused()) return *r;
  // Placeholders of devices added without a connection are listed with type 0.
  WriteEntries(c.s.scan, count, macs, types, input_lengths, output_lengths, extra);
  return c.Return(kOk);
}

// ---- network search

std::int32_t Simulation::SearchAllDevices(const Where& w) {
  Call c(*this, w, Op::SearchAllDevices);
  if (auto r = c.Refused()) return *r;
  // The result is fixed now; presence or baud changes during the search do not alter it.
  c.s.found = c.s.Search(nullptr);
  c.s.searching = true;
  c.s.search_polls_left = c.s.config.master.search_polls;
  return c.Return(kOk);
}

std::int32_t Simulation::SearchSpecificDevice(const Where& w, std::uint16_t number, const std::uint8_t* macs) {
  Call c(*this, w, Op::SearchSpecificDevice);
  c.Arg("number", number);
  // As with output data, the MAC IDs are logged only when number is in range.
  if (number <= kMaxMacId + 1) c.Bytes("macs", macs, number);
  if (auto r = c.Refused()) return *r;
  if (number == 0 || number > kMaxMacId + 1) return c.Return(kBadArgument);
  // Duplicate MAC IDs collapse, and MAC IDs of no configured slave simply find nothing.
  const std::set<std::uint8_t> only(macs, macs + number);
  c.s.found = c.s.Search(&only);
  c.s.searching = true;
  c.s.search_polls_left = c.s.config.master.search_polls;
  return c.Return(kOk);
}

std::int32_t Simulation::IsSearchOK(const Where& w) {
  Call c(*this, w, Op::IsSearchOK);
  if (auto r = c.Refused()) return *r;
  // With search_polls = 1 the first call returns kSearchRunning and the second kOk; with no search
  // started it returns kOk at once.
  if (c.s.searching && !PollDone(c.s.search_polls_left)) return c.Return(kSearchRunning);
  c.s.searching = false;
  return c.Return(kOk);
}

std::int32_t Simulation::GetSearchedDevices(const Where& w, std::uint16_t* count, std::uint8_t* macs,
                                            std::uint8_t* types, std::uint16_t* input_lengths,
                                            std::uint16_t* output_lengths) {
  Call c(*this, w, Op::GetSearchedDevices);
  if (auto r = c.Refused()) return *r;
  // Until IsSearchOK reports the search done, no result is handed out; before any search, found is
  // empty and count becomes 0.
  if (c.s.searching) return c.Return(kSearchRunning);
  WriteEntries(c.s.found, count, macs, types, input_lengths, output_lengths, nullptr);
  return c.Return(kOk);
}

// ---- explicit messages

std::int32_t Simulation::GetAttribute(const Where& w, std::uint8_t mac, std::uint16_t class_id,
                                      std::uint16_t instance_id, std::uint8_t attribute_id) {
  Call c(*this, w, Op::GetAttribute);
  c.Arg("mac", mac).Arg("class", class_id).Arg("instance", instance_id).Arg("attribute", attribute_id);
  if (auto r = c.Refused()) return *r;
  if (mac > kMaxMacId) return c.Return(kBadArgument);
  // Any MAC ID in range is accepted, whether in the scan list or not, and replaces any pending get
  // or set for it.
  c.s.requests[mac] =
      Request{{class_id, instance_id, attribute_id}, false, c.s.config.master.attribute_polls, false, kOk, {}};
  return c.Return(kOk);
}

std::int32_t Simulation::IsGetAttributeOK(const Where& w, std::uint8_t mac) {
  Call c(*this, w, Op::IsGetAttributeOK);
  c.Arg("mac", mac);
  if (auto r = c.Refused()) return *r;
  auto it = c.s.requests.find(mac);
  // A pending set is not the request asked about, so it reports kNoRequest.
  if (it == c.s.requests.end() || it->second.is_set) return c.Return(kNoRequest);
  return c.Return(c.s.Poll(mac, it->second));
}

// A value fetch counts as a poll of its request too: the poll threads fetch
// without ever asking whether the request is done.
std::int32_t Simulation::GetAttributeValue(const Where& w, std::uint8_t mac, std::uint16_t* length,
                                           std::uint8_t* data) {
  Call c(*this, w, Op::GetAttributeValue);
  c.Arg("mac", mac);
  if (auto r = c.Refused()) return *r;
  auto it = c.s.requests.find(mac);
  if (it == c.s.requests.end() || it->second.is_set) return c.Return(kNoRequest);
  const std::int32_t outcome = c.s.Poll(mac, it->second);
  // While pending, or when the slave did not answer, nothing is written to length or data.
  if (outcome != kOk) return c.Return(outcome);
  const std::vector<std::uint8_t>& reply = it->second.data;
  // A completed reply can be fetched again and gives the same bytes.
  const std::size_t n = std::min(reply.size(), kMaxDataBytes);
  std::copy_n(reply.begin(), n, data);
  *length = static_cast<std::uint16_t>(n);
  return c.Return(kOk);
}

std::int32_t Simulation::SetAttribute(const Where& w, std::uint8_t mac, std::uint16_t class_id,
                                      std::uint16_t instance_id, std::uint8_t attribute_id, std::uint16_t length,
                                      const std::uint8_t* data) {
  Call c(*this, w, Op::SetAttribute);
  c.Arg("mac", mac).Arg("class", class_id).Arg("instance", instance_id).Arg("attribute", attribute_id);
  c.Arg("length", length);
  if (length <= kMaxDataBytes) c.Bytes("data", data, length);
  if (auto r = c.Refused()) return *r;
  if (mac > kMaxMacId || length > kMaxDataBytes) return c.Return(kBadArgument);
  c.s.requests[mac] = Request{
      {class_id, instance_id, attribute_id}, true, c.s.config.master.attribute_polls, false, kOk, {data, data + length}};
  return c.Return(kOk);
}

std::int32_t Simulation::IsSetAttributeOK(const Where& w, std::uint8_t mac) {
  Call c(*this, w, Op::IsSetAttributeOK);
  c.Arg("mac", mac);
  if (auto r = c.Refused()) return *r;
  auto it = c.s.requests.find(mac);
  if (it == c.s.requests.end() || !it->second.is_set) return c.Return(kNoRequest);
  return c.Return(c.s.Poll(mac, it->second));
}

// ---- firmware debug windows

std::int32_t Simulation::FirmDebugWndEnable(const Where& w, std::uint16_t id, std::uint8_t flag) {
  Call c(*this, w, Op::FirmDebugWndEnable);
  c.Arg("id", id).Arg("flag", flag);
  if (auto r = c.Refused()) return *r;
  std::vector<std::uint16_t>& ids = c.s.debug_ids;
  const auto it = std::find(ids.begin(), ids.end(), id);
  // Flag 0 removes the ID, absent or not; flag 1 adds it once; any other flag is refused.
  if (flag == 0) {
    if (it != ids.end()) ids.erase(it);
  } else if (flag == 1) {
    // Enabling an ID already listed returns kOk even when the list is full.
    if (it != ids.end()) return c.Return(kOk);
    if (ids.size() >= kMaxDebugWindowIds) return c.Return(kDebugListFull);
    ids.push_back(id);
  } else {
    return c.Return(kBadArgument);
  }
  return c.Return(kOk);
}

std::int32_t Simulation::GetFirmDebugWnd(const Where& w, std::uint16_t* count, std::uint16_t* ids) {
  Call c(*this, w, Op::GetFirmDebugWnd);
  if (auto r = c.Refused()) return *r;
  const std::vector<std::uint16_t>& list = c.s.debug_ids;
  // At most kMaxDebugWindowIds IDs are copied into ids.
  const std::size_t n = std::min(list.size(), kMaxDebugWindowIds);
  std::copy_n(list.begin(), n, ids);
  *count = static_cast<std::uint16_t>(n);
  return c.Return(kOk);
}

std::int32_t Simulation::Unused(const char* entry) {
  // Skips Refused, so it returns kOk and is logged whatever the master state or injected faults.
  Call c(*this, entry, Op::Unused);
  return c.Return(kOk);
}

}  // namespace dnsim
