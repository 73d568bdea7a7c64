// The slot poll threads: the slot's shared values, one pass of the poll loop,
// and the thread that runs it against the master API and the window thread.

#include "kestrum/app/thread_io.h"

#include <algorithm>
#include <optional>

#include "driver/hardware_kind.h"
#include "driver/master_api.h"
#include "kestrum/app/app_trace.h"
#include "kestrum/app/globals.h"
#include "kestrum/app/main_form.h"
#include "platform/format.h"

using namespace vcl;

namespace kestrum {

// ---------------------------------------------------------------- slot data
SlotValues SlotData::Get() const {
  // A copy is returned under the lock, so the caller gets a consistent snapshot and does not hold
  // the mutex while using it.
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

// The callback runs while the mutex is held. Calling back into this SlotData from it would lock
// the non-recursive std::mutex again.
void SlotData::Change(const std::function<void(SlotValues&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(values_);
}

// The change applies only if Device still matches the value the caller read. After Hide or Fill
// has incremented it, a pass that started earlier writes nothing.
bool SlotData::ChangeFor(std::uint32_t device, const std::function<void(SlotValues&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (values_.Device != device) return false;
  change(values_);
  return true;
}

// OnPanel uses this check so that only a pass for the current device, on the selected slot,
// reaches the shared detail panel.
bool SlotData::SelectedFor(std::uint32_t device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.Device == device && values_.Selected == 1;
}

namespace {
void EmptyTexts(SlotValues& v) {
  v.DeviceName.clear();
  v.ErrorCode.clear();
  v.InputData.clear();
}
}  // namespace

// Hide clears the texts and numbers and increments Device. Any pass still holding the old Device
// number then fails ChangeFor and SelectedFor, and the poller treats the next shown device as new.
void SlotData::Hide() {
  std::lock_guard<std::mutex> lock(mutex_);
  EmptyTexts(values_);
  values_.Selected = 0;
  values_.MACID = values_.IOType = values_.InputLen = values_.OutputLen = kNoSlotValue;
  values_.Shown = false;
  values_.LabelMAC = kNoSlotValue;
  ++values_.Device;
}

void SlotData::Show() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.Shown = true;
}

// With no connection, the stored MACID is compared and kept. The texts are cleared only when the
// label MAC or the MACID differs from the stored one. For example, Fill(5, null) on a slot already
// holding label 5 and MACID 5 keeps the texts.
void SlotData::Fill(std::uint16_t label_mac, const SlotConnection* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint16_t mac = connection ? connection->MACID : values_.MACID;
  if (label_mac != values_.LabelMAC || mac != values_.MACID) EmptyTexts(values_);
  values_.LabelMAC = label_mac;
  if (connection) {
    values_.MACID = connection->MACID;
    values_.IOType = connection->IOType;
    values_.InputLen = connection->InputLen;
    values_.OutputLen = connection->OutputLen;
  }
  // Device is incremented even when the texts were kept. A kept non-empty name means the poller
  // then just shows it again and does not request it anew.
  ++values_.Device;
}

// ---------------------------------------------------------------- one pass
std::string InputDataText(const std::uint8_t* data, std::size_t length) {
  // Each byte becomes two uppercase hex digits, followed by a comma, or a semicolon after the last
  // byte. For example, {0x0A, 0xFF} gives "0A,FF;", and a length of 0 gives "".
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += plat::Format("%02X", data[i]);
    text += i + 1 < length ? ',' : ';';
  }
  return text;
}

namespace {
void TraceStatus(const std::string& text) { TraceTextIfEnabled(kPollStatusMsgId, text, kTraceChannel); }

bool KnownKind(std::uint16_t kind) { return kind >= kPoll && kind <= kCyclic; }
}  // namespace

// device_ starts at the slot's current Device, so the first pass does not count as a new device.
// Both timers start at start_tick, so the first status read waits a full kStatusPeriodMs.
SlavePoller::SlavePoller(SlotData& slot, PollPort& port, plat::CriticalSection& name_lock,
                         plat::CriticalSection& input_lock, ExplicitRequests& requests, std::uint32_t start_tick)
    : slot_(slot),
      port_(port),
      name_lock_(name_lock),
      input_lock_(input_lock),
      requests_(requests),
      device_(slot.Get().Device),
      status_time_(start_tick),
      blink_time_(start_tick) {}

bool SlavePoller::Idle(std::uint8_t board) const {
  // A pass needs an active board and a shown slot; otherwise the thread sleeps longer.
  return board == driver::kNoActiveBoard || !slot_.Get().Shown;
}

void SlavePoller::Pass(std::uint8_t board, std::uint32_t now) {
  // The pass works from one snapshot; changes made meanwhile are seen only on the next pass.
  const SlotValues slot = slot_.Get();
  if (slot.Device != device_) {
    // Another device (or the same one hidden and shown again): its name is asked for anew.
    device_ = slot.Device;
    name_state_ = kNameNotRequested;
    name_length_ = 0;
  }
  // Only the low 8 bits of MACID go to the driver.
  const auto mac = static_cast<std::uint8_t>(slot.MACID);

  // Unsigned 32-bit differences, so that the tick count's wrap changes nothing.
  if (static_cast<std::uint32_t>(now - status_time_) >= kStatusPeriodMs && slot.Shown) {
    if (port_.Ending()) return;
    const std::int32_t status = port_.GetSlaveStatus(board, mac);
    // The hint text is always set, but it is shown only when the status is nonzero.
    port_.ShowStatusHint(plat::Format("ID: %d ,Status Error(%d)", slot.MACID, status), status != 0);
    led_state_ = status == 0 ? kLEDOk : kLEDError;
    status_time_ = now;
  }
  TraceStatus(plat::Format("ID: %d , LEDStatus: %d", slot.MACID, led_state_));

  // Only the selected slot reads its name and input; every shown slot reads its status and LED.
  if (slot.Selected == 1) {
    if (slot.DeviceName.empty()) {
      // The name is requested only after the last status read was OK. Once the name is known, it
      // is shown again on each pass.
      if (led_state_ == kLEDOk) NameStep(board, slot);
    } else {
      port_.ShowDeviceName(slot.Device, slot.DeviceName);
    }
    if (led_state_ == kLEDOk) InputStep(board, slot);
  }

  if (led_state_ == kLEDOk) {
    led_color_ = clLime;
  } else {
    // A nonzero status makes the LED alternate colours instead of staying lime.
    BlinkStep(now);
  }
  if (port_.Ending()) return;
  port_.UpdateLED(led_color_);
}

// The whole step runs under name_lock_, from the check of Ending to the last panel update.
void SlavePoller::NameStep(std::uint8_t board, const SlotValues& slot) {
  plat::CriticalSectionGuard guard(name_lock_);
  TraceStatus(plat::Format("ID(%d),IsRequest(%d)", slot.MACID, name_state_));
  if (port_.Ending()) return;
  const auto mac = static_cast<std::uint8_t>(slot.MACID);
  // A zero result clears the error text, both in the slot data and on the panel.
  auto show_error = [&](std::int32_t result) {
    const std::string error = result == 0 ? std::string() : ErrorCodeText(result);
    slot_.ChangeFor(slot.Device, [&](SlotValues& v) { v.ErrorCode = error; });
    port_.ShowErrorCode(slot.Device, error);
  };
  // The name request goes out only while no person's request of the slave
  // is out, and a person's request that replaced it in the master sends the
  // state back: the name is asked for again once the person's request ends.
  if (name_state_ == kNameRequested) {
    std::uint16_t length = 0;
    const std::optional<std::int32_t> result = requests_.FetchName(
        mac, [&] { return port_.GetAttributeValue(board, mac, &length, name_buffer_.data()); });
    if (result) {
      // The driver's length never reaches beyond the buffer.
      name_length_ = std::min<std::size_t>(length, kBufferBytes);
      TraceStatus(plat::Format("Get OK! Len(%d)", name_length_));
      // A nonzero result leaves the state at kNameRequested, so the next pass fetches again.
      if (*result == 0) name_state_ = kNameValueRead;
      show_error(*result);
      return;
    }
    // No reply means the request was replaced. The code falls into the switch below and sends the
    // name request again in this same step, if no person's request is out.
    name_state_ = kNameNotRequested;
  }
  // kNameValueRead reaches the default case on the pass after the value was read, because the
  // fetch branch returns right away.
  switch (name_state_) {
    case kNameNotRequested: {
      const std::optional<std::int32_t> result = requests_.SendName(
          mac, [&] { return port_.GetAttribute(board, mac, kNameClass, kNameInstance, kNameAttribute); });
      if (!result) break;  // a person's request is out: not now
      // A refused send keeps kNameNotRequested, so each later pass tries again and shows the
      // error.
      if (*result == 0) name_state_ = kNameRequested;
      show_error(*result);
      break;
    }
    default: {
      std::string name;
      // Each of the name_length_ bytes is appended as one character.
      for (std::size_t i = 0; i < name_length_; ++i) name += plat::Format("%c", name_buffer_[i]);
      slot_.ChangeFor(slot.Device, [&](SlotValues& v) { v.DeviceName = name; });
      TraceStatus(name);
      port_.ShowDeviceName(slot.Device, name);
      // The next device the slot shows gets a request of its own.
      name_state_ = kNameNotRequested;
      break;
    }
  }
}

void SlavePoller::InputStep(std::uint8_t board, const SlotValues& slot) {
  if (!KnownKind(slot.IOType)) return;  // a slot without a connection reads nothing
  plat::CriticalSectionGuard guard(input_lock_);
  if (port_.Ending()) return;
  std::uint16_t length = 0;
  const std::int32_t result = port_.ReadInputData(board, static_cast<std::uint8_t>(slot.MACID),
                                                  static_cast<std::uint8_t>(slot.IOType), &length,
                                                  input_buffer_.data());
  // A failed read is only traced; the slot keeps its previous input text.
  if (result != 0) {
    TraceTextIfEnabled(kReadFailureMsgId, plat::Format("ID(%d) ReadIO Fail! (Error: %d)", slot.MACID, result),
                       kTraceChannel);
    return;
  }
  // The copy is limited to the buffer even if the driver reports a longer length.
  const std::string text = InputDataText(input_buffer_.data(), std::min<std::size_t>(length, kBufferBytes));
  slot_.ChangeFor(slot.Device, [&](SlotValues& v) { v.InputData = text; });
  port_.ShowInputData(slot.Device, text);
}

void SlavePoller::BlinkStep(std::uint32_t now) {
  // For example, with kBlinkStepMs elapsed since the last step, the colour changes once and the
  // timer restarts from now.
  if (static_cast<std::uint32_t>(now - blink_time_) < kBlinkStepMs) return;
  blink_time_ = now;
  // The colour alternates between red and silver, and the phase flips each time.
  led_color_ = blink_phase_ == 1 ? clRed : clSilver;
  blink_phase_ ^= 1;
}

}  // namespace kestrum

// ---------------------------------------------------------------- the thread
ThreadIO::ThreadIO(std::uint8_t slot, bool create_suspended, TShape* led, TImage* image,
                   plat::CriticalSection& name_lock, plat::CriticalSection& input_lock)
    : TThread(create_suspended),
      SlotNo(slot),
      LEDShape(led),
      image_(image),
      name_lock_(name_lock),
      input_lock_(input_lock) {
  // The thread is named after its slot, e.g. "ThreadIO 3".
  SetName(plat::Format("ThreadIO %d", slot));
}

ThreadIO::~ThreadIO() {
  // The loop uses this object's members: it ends before they go.
  Terminate();
  // The loop sees Terminate at its next check, after at most one pass and one sleep of up to 500
  // ms.
  WaitFor();
}

void ThreadIO::Execute() {
  // The poller is built on the poll thread itself, with this object serving as its port to the
  // driver and the window.
  kestrum::SlavePoller poll(Slot, *this, name_lock_, input_lock_, kestrum::SlaveExplicitRequests(),
                            plat::GetTickCount());
  while (!Terminated()) {
    const std::uint8_t board = ActiveBoardNo;  // one board for the whole pass
    if (poll.Idle(board)) {
      // The thread checks every 500 ms while idle and runs a pass every 50 ms while active.
      Sleep(500);
      continue;
    }
    poll.Pass(board, plat::GetTickCount());
    Sleep(50);
  }
}

// Each driver call is forwarded unchanged, so the poller can be run against another PollPort.
std::int32_t ThreadIO::GetSlaveStatus(std::uint8_t board, std::uint8_t mac) {
  return BrantelAPI_GetSlaveStatus(board, mac);
}

std::int32_t ThreadIO::GetAttribute(std::uint8_t board, std::uint8_t mac, std::uint16_t class_id,
                                    std::uint16_t instance_id, std::uint8_t attribute_id) {
  return BrantelAPI_GetAttribute(board, mac, class_id, instance_id, attribute_id);
}

std::int32_t ThreadIO::GetAttributeValue(std::uint8_t board, std::uint8_t mac, std::uint16_t* length,
                                         std::uint8_t* data) {
  return BrantelAPI_GetAttributeValue(board, mac, length, data);
}

std::int32_t ThreadIO::ReadInputData(std::uint8_t board, std::uint8_t mac, std::uint8_t type,
                                     std::uint16_t* length, std::uint8_t* data) {
  return BrantelAPI_ReadInputData(board, mac, type, length, data);
}

void ThreadIO::OnWindow(const std::function<void()>& change) {
  // Synchronize waits for the change to run on the window thread, so the captured references stay
  // valid. After Terminate, no window change is made.
  Synchronize([&] {
    if (!Terminated()) change();
  });
}

void ThreadIO::OnPanel(std::uint32_t device, const std::function<void()>& change) {
  OnWindow([&] {
    // A pass still running for the previously selected slot, or for the
    // slot's previous device, leaves the panel alone.
    if (Form_Main && Slot.SelectedFor(device)) change();
  });
}

void ThreadIO::UpdateLED(TColor color) {
  OnWindow([&] {
    // A slot built without an LED shape simply gets no colour.
    if (LEDShape) LEDShape->Brush->Color = color;
  });
}

void ThreadIO::ShowStatusHint(const std::string& hint, bool show) {
  OnWindow([&] {
    if (!image_) return;
    image_->Hint = hint;
    image_->ShowHint = show;
  });
}

void ThreadIO::ShowErrorCode(std::uint32_t device, const std::string& text) {
  OnPanel(device, [&] { Form_Main->Edit_ErrorCode->Text = text; });
}

void ThreadIO::ShowDeviceName(std::uint32_t device, const std::string& text) {
  OnPanel(device, [&] { Form_Main->Edit_DeviceName->Text = text; });
}

void ThreadIO::ShowInputData(std::uint32_t device, const std::string& text) {
  OnPanel(device, [&] {
    // The memo always holds exactly one line: the latest input text.
    Form_Main->Memo_Input->Lines->Clear();
    Form_Main->Memo_Input->Lines->Add(text);
  });
}
