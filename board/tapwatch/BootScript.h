// Starts /root/boot_param_change in the background and does not wait for it.
#pragma once

namespace BootScript {

inline constexpr const char* kPath = "/root/boot_param_change";

// Returns false (and says why on standard error) when it could not be started.
bool start();

}  // namespace BootScript
