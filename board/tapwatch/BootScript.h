// Starts /root/boot_param_change in the background and does not wait for it.
#pragma once

namespace BootScript
{

inline constexpr const char* kPath = "/root/boot_param_change";

// Starts the script (the board's one unless told otherwise). Returns false,
// and says why on standard error, when it could not be started.
bool start(const char* path = kPath);

} // namespace BootScript
