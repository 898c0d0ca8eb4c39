// Where the board programs under test live and how to start them: directly
// (host build) or under qemu-arm (armel build), always with the fake-hardware
// shim preloaded.
//
//   BOARD_BIN_DIR        folder of the programs (default: this build's)
//   BOARD_QEMU           qemu-arm to run them with (empty: run directly)
//   BOARD_QEMU_SYSROOT   the target's library root for qemu-arm -L
#pragma once

#include <string>
#include <vector>

class BoardTarget
{
public:
    static BoardTarget& instance();

    const std::string& binDir() const { return m_binDir; }
    std::string path(const std::string& name) const { return m_binDir + "/" + name; }
    bool emulated() const { return !m_qemu.empty(); }

    // Empty when usable, otherwise why not (tests then skip with it).
    std::string unavailableReason() const;

    // Command line and environment for one program of the board folder.
    std::vector<std::string> command(const std::string& program, const std::vector<std::string>& args) const;
    std::vector<std::string> environment(const std::vector<std::string>& extra) const;

private:
    BoardTarget();

    std::string m_binDir;
    std::string m_qemu;
    std::string m_sysroot;
};

// Marker printed with every skip caused by a missing target build, so the
// test runner can tell "no cross toolchain" apart from a real result.
inline constexpr const char* kBoardTargetMissing = "BOARD TARGET MISSING";
