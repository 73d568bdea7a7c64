/*
 * Each call takes the one lock, makes the driver call inside it and changes the bookkeeping only
 * when the driver returns 0, so a failed send or fetch leaves the state as it was. name_out_ has
 * one flag per possible MAC byte; person_ holds the slave of the pending read and the pending
 * write.
 */
#include "kestrum/app/explicit_requests.h"

namespace kestrum {

namespace {
// Get maps to person_[0] and Set to person_[1].
std::size_t Index(ExplicitRequests::Person kind) { return kind == ExplicitRequests::Person::Get ? 0 : 1; }
}  // namespace

bool ExplicitRequests::PersonOutLocked(std::uint8_t mac) const {
  for (const std::optional<std::uint8_t>& p : person_) {
    if (p == mac) return true;
  }
  return false;
}

std::optional<std::int32_t> ExplicitRequests::SendName(std::uint8_t mac,
                                                       const std::function<std::int32_t()>& send) {
  plat::CriticalSectionGuard guard(lock_);
  // The driver is not called at all; the caller gets nothing and may try again in a later pass.
  if (PersonOutLocked(mac)) return std::nullopt;
  const std::int32_t result = send();
  if (result == 0) name_out_[mac] = true;
  return result;
}

std::optional<std::int32_t> ExplicitRequests::FetchName(std::uint8_t mac,
                                                        const std::function<std::int32_t()>& fetch) {
  plat::CriticalSectionGuard guard(lock_);
  // SendPerson cleared the flag, so the name request was replaced and has to be sent again.
  if (!name_out_[mac]) return std::nullopt;
  const std::int32_t result = fetch();
  // Any nonzero result leaves the request out, so a later call fetches it again.
  if (result == 0) name_out_[mac] = false;
  return result;
}

std::int32_t ExplicitRequests::SendPerson(Person kind, std::uint8_t mac, const std::function<std::int32_t()>& send) {
  plat::CriticalSectionGuard guard(lock_);
  const std::int32_t result = send();
  if (result == 0) {
    // A later request of the same kind overwrites the slave held here.
    person_[Index(kind)] = mac;
    name_out_[mac] = false;  // replaced in the master
  }
  return result;
}

void ExplicitRequests::PersonDone(Person kind) {
  plat::CriticalSectionGuard guard(lock_);
  person_[Index(kind)].reset();
}

void ExplicitRequests::Reset() {
  plat::CriticalSectionGuard guard(lock_);
  for (bool& out : name_out_) out = false;
  for (std::optional<std::uint8_t>& p : person_) p.reset();
}

ExplicitRequests& SlaveExplicitRequests() {
  static ExplicitRequests requests;
  return requests;
}

}  // namespace kestrum
