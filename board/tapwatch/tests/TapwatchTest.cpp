// tapwatch run as a child process with its input devices mapped to fixture
// files (or a FIFO) generated here, and the boot script recorded by the shim.

#include "BoardProgramTest.h"
#include "InputEventRecord.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Builds one input record with a fixed timestamp, so only type, code and value differ between
// fixtures; no expected line below shows the time.
InputEventRecord ev(uint16_t type, uint16_t code, int32_t value)
{
    InputEventRecord r;
    r.seconds = 1700000000;
    r.microseconds = 123456;
    r.type = type;
    r.code = code;
    r.value = value;
    return r;
}

// Joins the records in their 16-byte device layout, the same bytes tapwatch decodes, so n records
// make 16·n bytes; up to 64 of them fit one 1024-byte read.
std::string encode(const std::vector<InputEventRecord>& events)
{
    std::string bytes;
    for (const auto& e : events) {
        unsigned char record[InputEventRecord::kSize];
        e.encode(record);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
}

// Printed five times after every touch X position in these tests, even when the script is not
// started again; the spawn log is what shows that it starts only once.
const std::string kReboot = "System We reboot 2.6.10 for blackbox mode!!!!\n";
std::string fiveReboots()
{
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += kReboot;
    return s;
}

// After the max_fd line comes a line made of two line breaks: three in all.
const std::string kBlankLines = "\n\n\n";

// Must match printUsage byte for byte, final line break included, because the argument cases
// compare the whole of stdout.
const std::string kUsage = "Usage: tapwatch only_touch\n"
                           "or\n"
                           "       tapwatch touch\n"
                           "or\n"
                           "       tapwatch keypad_touch\n";

// Each fixture is written into the input folder under the last part of the device path, such as
// event0 or mouse0, and the shim serves it in place of that device. Once a fixture is used up, the
// next read returns 0 bytes, which tapwatch reports as a read error before ending with 1. That is
// why every finite test expects code 1 and a closing read_bytes=0 line.
class TapwatchTest : public BoardProgramTest
{
protected:
    void writeDevice(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(inputDir() + "/" + name, std::ios::binary) << bytes;
    }

    // The descriptor numbers depend on what the runtime has open; read them
    // from the output and check that the header is otherwise exact.
    static std::string header(const std::string& out, bool keypad)
    {
        std::smatch m;
        if (keypad) {
            // With both devices open, max_fd is rebuilt as the larger descriptor, as in main:
            // eventfd 3 and eventfd1 4 give max_fd = 4.
            static const std::regex re("^eventfd = (\\d+)\neventfd1 = (\\d+)\n");
            // When there is no header, the marker can never equal real output, so the comparison
            // fails and shows the whole of stdout.
            if (!std::regex_search(out, m, re))
                return "<no header>";
            const int a = std::stoi(m[1]);
            const int b = std::stoi(m[2]);
            return m.str(0) + "max_fd = " + std::to_string(std::max(a, b)) + "\n" + kBlankLines;
        }
        static const std::regex re("^eventfd = (\\d+)\n");
        if (!std::regex_search(out, m, re))
            return "<no header>";
        // With one device, max_fd is always the eventfd number.
        return m.str(0) + "max_fd = " + m[1].str() + "\n" + kBlankLines;
    }

    // The shim logs one "spawn <path>" line for each process started.
    std::vector<std::string> spawns() const { return logLines("spawn"); }
};

// One argument list that can't get past argument handling or the first open: the test name, the
// arguments after the program name and the exact stdout expected.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

// GoogleTest calls this to show a parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class TapwatchArgumentTest : public TapwatchTest, public ::testing::WithParamInterface<ArgumentCase>
{
};

// Every case stops before the select loop, so exit code 1, the exact text and no script start all
// follow from the argument checks or the first open.
TEST_P(TapwatchArgumentTest, EndsWithOneAndExactText)
{
    ChildResult r = run("tapwatch", GetParam().args);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_TRUE(spawns().empty());
}

// main compares only as many characters as each mode word has, so any argument that starts with
// one is taken as that mode: "only_touch2" is only_touch, "touchpad" is touch and "keypad_touch_x"
// is keypad_touch. "keypad" is shorter than keypad_touch and fails every check. The open errors
// end without a line break because printf is given none.
INSTANTIATE_TEST_SUITE_P(Arguments, TapwatchArgumentTest,
    ::testing::Values(ArgumentCase { "None", {}, kUsage },
        ArgumentCase { "Two", { "touch", "touch" }, kUsage },
        ArgumentCase { "KeypadAlone", { "keypad" }, "device argument error\n" },
        ArgumentCase { "Unknown", { "mouse" }, "device argument error\n" },
        ArgumentCase { "Empty", { "" }, "device argument error\n" },
        // No fixture files: the open error names the device of each mode.
        ArgumentCase { "OnlyTouchOpenError", { "only_touch" }, "/dev/input/event0: open error" },
        ArgumentCase { "OnlyTouchPrefix", { "only_touch2" }, "/dev/input/event0: open error" },
        ArgumentCase { "TouchOpenError", { "touch" }, "/dev/input/mouse0: open error" },
        ArgumentCase { "TouchPrefix", { "touchpad" }, "/dev/input/mouse0: open error" },
        ArgumentCase { "KeypadTouchOpenError", { "keypad_touch" }, "/dev/input/event0: open error" },
        ArgumentCase { "KeypadTouchPrefix", { "keypad_touch_x" }, "/dev/input/event0: open error" }),
    [](const auto& info) { return std::string(info.param.name); });

// event0 exists and event1 does not, so the touch descriptor line is printed and the run stops at
// the keypad open, before any max_fd line.
TEST_F(TapwatchTest, KeypadDeviceOpenErrorNamesTheKeypad)
{
    writeDevice("event0", encode({ ev(0, 0, 0) }));
    ChildResult r = run("tapwatch", { "keypad_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("eventfd = \\d+\n/dev/input/event1: open error")))
        << r.out;
}

// All fourteen records (224 bytes) come in one read, so one event.......touch line comes before
// them. Sync records print a running counter, -0- and then -1-. A button value other than 0 or 1
// prints "Button code 31" running straight into the unknown line. Code 2 prints the value's three
// low bytes, so 0x0A0B0C gives J(10,11,12). Each X position prints the five reboot lines, but the
// script is spawned only once.
TEST_F(TapwatchTest, TouchEventsArePrintedAndTheScriptStartsOnce)
{
    writeDevice("event0",
        encode({
            ev(0, 0, 0),
            ev(1, 30, 1),
            ev(1, 30, 0),
            ev(1, 31, 2),
            ev(3, 0, 100),
            ev(3, 1, 200),
            ev(3, 2, 0x0A0B0C),
            ev(3, 2, 0x010203),
            ev(3, 24, 1),
            ev(3, 24, 0),
            ev(3, 5, -1),
            ev(2, 1, -3),
            ev(0, 0, 0),
            ev(3, 0, 300),
        }));
    ChildResult r = run("tapwatch", { "only_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, false)
            + "event.......touch\n"
              "-0-\n"
              "Button code 30: pressed\n"
              "Button code 30: released\n"
              "Button code 31Unknown: type 1, code 31, value 2"
              "X position: 100\n"
            + fiveReboots()
            + "Y position: 200\n"
              "J(10,11,12)\n"
              "J( 1, 2, 3)\n"
              "Pressure  : yes\n"
              "Pressure  : no\n"
              "Touch Unknown: type 3(0x00000003), code 5(0x00000005), value -1(0xffffffff)\n"
              "Unknown: type 2, code 1, value -3\n"
              "-1-\n"
              "X position: 300\n"
            + fiveReboots()
            + "event.......touch\n"
              "/dev/input/event0: read error -- read_bytes=0(16)");
    EXPECT_EQ(spawns(), std::vector<std::string> { "spawn /root/boot_param_change" });
}

// The record written byte by byte as the board's kernel lays it out: two
// 32-bit time fields, 16-bit type and code, signed 32-bit value, little-endian.
TEST_F(TapwatchTest, RecordLayoutIsTheBoards)
{
    // Three 16-byte records written by hand instead of through encode, so any change to the record
    // layout shows up here as different lines.
    const unsigned char records[] = {
        0x11,
        0x22,
        0x33,
        0x44,
        0x55,
        0x66,
        0x77,
        0x88,
        0x03,
        0x00,
        0x01,
        0x00,
        0x02,
        0x01,
        0x00,
        0x00,
        0xff,
        0xff,
        0xff,
        0xff,
        0xff,
        0xff,
        0xff,
        0xff,
        0x03,
        0x00,
        0x18,
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x01,
        0x00,
        0x02,
        0x01,
        0xfe,
        0xff,
        0xff,
        0xff,
    };
    writeDevice("event0", std::string(reinterpret_cast<const char*>(records), sizeof records));
    ChildResult r = run("tapwatch", { "only_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    // The third record's button value is neither 0 nor 1, so "Button code 258" runs straight into
    // the unknown line.
    EXPECT_EQ(r.out,
        header(r.out, false)
            + "event.......touch\n"
              "Y position: 258\n"
              "Pressure  : yes\n"
              "Button code 258Unknown: type 1, code 258, value -2"
              "event.......touch\n"
              "/dev/input/event0: read error -- read_bytes=0(16)");
}

TEST_F(TapwatchTest, PartialRecordAfterWholeOnesIsDropped)
{
    // 40 bytes arrive in one read. 40 / 16 gives two whole records, and the last 8 bytes are
    // dropped, so the next read returns 0. A Y position starts no script.
    writeDevice("event0", encode({ ev(0, 0, 0), ev(3, 1, 5) }) + std::string(8, '\x7f'));
    ChildResult r = run("tapwatch", { "only_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, false)
            + "event.......touch\n-0-\nY position: 5\n"
              "event.......touch\n/dev/input/event0: read error -- read_bytes=0(16)");
    EXPECT_TRUE(spawns().empty());
}

// 10 bytes is less than one record, so the very first read fails and reports 10 of the 16 bytes it
// needs.
TEST_F(TapwatchTest, ShortReadEndsWithReadError)
{
    writeDevice("event0", std::string(10, '\0'));
    ChildResult r = run("tapwatch", { "only_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, false) + "event.......touch\n/dev/input/event0: read error -- read_bytes=10(16)");
}

// Any read shorter than 16 bytes fails in the same way, as this three-byte mouse packet shows.
TEST_F(TapwatchTest, MouseModeReadsShortPacketsAsReadError)
{
    writeDevice("mouse0", std::string("\x08\x01\xff", 3));
    ChildResult r = run("tapwatch", { "touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        r.out, header(r.out, false) + "event.......touch\n/dev/input/mouse0: read error -- read_bytes=3(16)");
}

// Whatever the mouse device delivers as whole 16-byte records is decoded with
// the touch table, the boot script included.
TEST_F(TapwatchTest, MouseModeDecodesWholeRecordsWithTheTouchTable)
{
    // Even in mouse mode, an X position prints the reboot lines and starts the script.
    writeDevice("mouse0", encode({ ev(1, 272, 1), ev(3, 0, 42), ev(0, 0, 0) }));
    ChildResult r = run("tapwatch", { "touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, false)
            + "event.......touch\n"
              "Button code 272: pressed\n"
              "X position: 42\n"
            + fiveReboots()
            + "-0-\n"
              "event.......touch\n"
              "/dev/input/mouse0: read error -- read_bytes=0(16)");
    EXPECT_EQ(spawns(), std::vector<std::string> { "spawn /root/boot_param_change" });
}

// Both devices are ready at the first select; touch is read first, then keypad. The sync counter
// is shared, so the keypad's first sync prints 1 after the touch's 0, in its long form. Keypad
// button lines end in a space. Type 3 code 0 prints the value's top byte with its sign: 0x05…
// gives 5 and 0x85… gives -123. Type 3 code 1 prints nothing. The next touch read returns 0 and
// ends the run before the keypad is read again.
TEST_F(TapwatchTest, KeypadEventsShareTheSyncCounter)
{
    writeDevice("event0", encode({ ev(0, 0, 0), ev(3, 0, 7) }));
    writeDevice("event1",
        encode({
            ev(0, 0, 0),
            ev(1, 2, 1),
            ev(1, 2, 0),
            ev(1, 3, 2),
            ev(3, 0, 0x05000000),
            ev(3, 0, static_cast<int32_t>(0x85000000u)),
            ev(3, 1, 99),
            ev(4, 4, 9),
            ev(0, 0, 0),
        }));
    ChildResult r = run("tapwatch", { "keypad_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, true)
            + "event.......touch\n"
              "-0-\n"
              "X position: 7\n"
            + fiveReboots()
            + "event.......keypad       "
              "-------------1--------------------------\n"
              "Button code 2: pressed \n"
              "Button code 2: released \n"
              "Button code 3Unknown: type 1, code 3, value 2"
              "Key#: 5 --\n"
              "Key#:-123 --\n"
              "Unknown: type 4, code 4, value 9\n"
              "-------------2--------------------------\n"
              "event.......touch\n"
              "/dev/input/event0: read error -- read_bytes=0(16)");
    EXPECT_EQ(spawns(), std::vector<std::string> { "spawn /root/boot_param_change" });
}

// The five keypad bytes fail after "event.......keypad       " has been printed, so the error
// follows on that same line. The touch device's -0- came earlier in the same pass.
TEST_F(TapwatchTest, KeypadReadErrorNamesTheKeypad)
{
    writeDevice("event0", encode({ ev(0, 0, 0) }));
    writeDevice("event1", std::string(5, '\0'));
    ChildResult r = run("tapwatch", { "keypad_touch" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, true)
            + "event.......touch\n-0-\n"
              "event.......keypad       /dev/input/event1: read error -- read_bytes=5(16)");
}

TEST_F(TapwatchTest, FailingSelectWaitsBeforeTryingAgain)
{
    writeDevice("event0", encode({ ev(0, 0, 0) }));
    // FAKEBOARD_SELECT_FAIL=3 makes the shim fail three selects with ENOMEM. That is not EINTR, so
    // tapwatch sleeps one second after each failure.
    ChildResult r = run("tapwatch", { "only_touch" }, { "FAKEBOARD_SELECT_FAIL=3" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
        header(r.out, false)
            + "event.......touch\n-0-\n"
              "event.......touch\n/dev/input/event0: read error -- read_bytes=0(16)");
    // Only the select and sleep lines of the log are kept, so the check covers their alternation
    // and the one-second pause.
    std::vector<std::string> pacing;
    for (const auto& line : logLines()) {
        if (line.rfind("select", 0) == 0 || line.rfind("sleep", 0) == 0)
            pacing.push_back(line);
    }
    const std::vector<std::string> expected { "select -> ENOMEM", "sleep 1.000000000", "select -> ENOMEM",
        "sleep 1.000000000", "select -> ENOMEM", "sleep 1.000000000" };
    EXPECT_EQ(pacing, expected);
}

// A live device: output must arrive line by line through the pipe while the
// program keeps running, and it runs until it is killed.
TEST_F(TapwatchTest, LiveDeviceOutputArrivesWhileRunningUntilKilled)
{
    // A FIFO keeps tapwatch waiting in select until the test writes.
    const std::string fifo = inputDir() + "/event0";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Read-write so that opening does not wait for a reader and the device
    // never reports end of input.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0) << std::strerror(errno);

    auto child = startProgram("tapwatch", { "only_touch" });
    // Counts matches, overlapping ones included, since each search starts one past the last match.
    // For example, kReboot 10 times means both X positions were handled.
    auto contains = [](const std::string& needle, int times = 1) {
        return [needle, times](const std::string& out) {
            int found = 0;
            for (auto pos = out.find(needle); pos != std::string::npos; pos = out.find(needle, pos + 1))
                ++found;
            return found >= times;
        };
    };
    // The three line breaks end the header, so tapwatch has reached its select loop before
    // anything is written.
    ASSERT_TRUE(child->waitForOutput(contains("\n\n\n"), 20s)) << child->outputSoFar();

    const std::string first = encode({ ev(3, 0, 10), ev(0, 0, 0) });
    ASSERT_EQ(write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // Waiting for -0- makes the second write arrive as a separate read, hence the second
    // event.......touch line in the final output.
    ASSERT_TRUE(child->waitForOutput(contains("-0-\n"), 20s)) << child->outputSoFar();

    const std::string second = encode({ ev(3, 0, 20) });
    ASSERT_EQ(write(writer, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    // Ten reboot lines: five for each X position.
    ASSERT_TRUE(child->waitForOutput(contains(kReboot, 10), 20s)) << child->outputSoFar();

    EXPECT_EQ(spawns(), std::vector<std::string> { "spawn /root/boot_param_change" });

    // The open FIFO never reports end of input, so only the signal ends the run. The output must
    // already hold everything printed before the kill, which line buffering has pushed into the
    // pipe.
    ChildResult r = child->finish(SIGTERM, 20s);
    close(writer);
    EXPECT_FALSE(r.exited) << describe(r);
    EXPECT_EQ(r.signal, SIGTERM) << describe(r);
    EXPECT_EQ(r.out,
        header(r.out, false) + "event.......touch\nX position: 10\n" + fiveReboots() + "-0-\n"
            + "event.......touch\nX position: 20\n" + fiveReboots());
}

} // namespace
