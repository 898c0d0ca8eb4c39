#include "BoardTarget.h"

#include <cstdlib>
#include <cstring>
#include <link.h>
#include <unistd.h>

extern char** environ;

namespace
{

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The AddressSanitizer runtime this test driver runs with, empty in a normal build. A sanitized
// program refuses to start unless that runtime is the first library in its list, so it is
// preloaded before the fake board.
std::string sanitizerRuntime()
{
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "/libasan.so")) {
                *static_cast<std::string*>(data) = name;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

} // namespace

BoardTarget& BoardTarget::instance()
{
    static BoardTarget target;
    return target;
}

BoardTarget::BoardTarget()
    : m_binDir(envOr("BOARD_BIN_DIR", BOARD_DEFAULT_BIN_DIR))
    , m_qemu(envOr("BOARD_QEMU", ""))
    , m_sysroot(envOr("BOARD_QEMU_SYSROOT", "/usr/arm-linux-gnueabi"))
{
}

std::string BoardTarget::unavailableReason() const
{
    if (emulated() && access(m_qemu.c_str(), X_OK) != 0)
        return std::string(kBoardTargetMissing) + ": no emulator at " + m_qemu;
    for (const char* name : { "regpoke", "tapwatch", "libregbus.so", "libfakeboard.so", "regbusprobe" }) {
        if (access(path(name).c_str(), R_OK) != 0)
            return std::string(kBoardTargetMissing) + ": " + path(name) + " was not built";
    }
    return {};
}

std::vector<std::string> BoardTarget::command(
    const std::string& program, const std::vector<std::string>& args) const
{
    std::vector<std::string> argv;
    if (emulated()) {
        // The shim is preloaded into the emulated program, not into qemu itself.
        argv = { m_qemu, "-L", m_sysroot, "-E", "LD_PRELOAD=" + path("libfakeboard.so") };
    }
    argv.push_back(path(program));
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::vector<std::string> BoardTarget::environment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (startsWith(*e, "LD_PRELOAD=") || startsWith(*e, "FAKEBOARD_") || startsWith(*e, "PROBE_")
            || startsWith(*e, "QEMU_"))
            continue;
        env.emplace_back(*e);
    }
    if (!emulated()) {
        static const std::string runtime = sanitizerRuntime();
        env.push_back("LD_PRELOAD=" + (runtime.empty() ? "" : runtime + ":") + path("libfakeboard.so"));
    }
    // A later setting of the same name replaces an earlier one.
    for (const std::string& setting : extra) {
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
        env.push_back(setting);
    }
    return env;
}
