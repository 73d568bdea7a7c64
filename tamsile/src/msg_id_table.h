#pragma once
// The list itself, free of any knowledge where it lives: a change is worked out
// on a private copy of the list and then put in place (shared_table.h), the
// same for the table that all processes share and a process's own one.

#include <cstdint>

namespace tamsile {

inline constexpr std::uint16_t kCapacity = 1000;

struct MsgIdTable {
  std::uint16_t ids[kCapacity];  // positions at and beyond count are stale
  std::uint16_t count;
};

// The count as it may be trusted: a value past the capacity (left by a foreign
// writer) reads as a full table.
std::uint16_t ValidCount(const MsgIdTable& table);

// Copies the enabled IDs in table order to ids (skipped when null) and returns
// how many there are.
std::uint16_t CopyIds(const MsgIdTable& table, std::uint16_t* ids);

// Appends the ID unless it is present or the table is full.
void EnableId(MsgIdTable& table, std::uint16_t id);

// Removes the ID, moving the last entry into its place.
void DisableId(MsgIdTable& table, std::uint16_t id);

bool IsEnabled(const MsgIdTable& table, std::uint16_t id);

// Brings a list that a foreign writer may have left, or one read while changes
// overtook the reader, back to its rules: the count within capacity and no ID
// twice (the first one stays).
void Repair(MsgIdTable& table);

}  // namespace tamsile
