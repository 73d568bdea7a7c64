#pragma once
// The lock keys' state from the window system the program shows on.

namespace gui {

// Whether the lock of afx::VK_CAPITAL, VK_NUMLOCK or VK_SCROLL is on (false
// for any other key, and where the window system does not tell).
bool LockKeyOn(int virtualKey);

}  // namespace gui
