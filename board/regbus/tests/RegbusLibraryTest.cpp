// libregbus driven by a test host (regbusprobe) whose lock functions trace
// each call and abort on a handle that is not alive.

#include "BoardProgramTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Fake bus configuration shared by every probe run: 5d is declared paged16 with registers 010 and
// 123 set, 38 and 56 are declared byte devices with a few registers set, and reading register 16
// of 56 is made to fail. Tests append further lines through probe's extraBus.
const char kBus[] = "paged16 5d\n"
                    "reg 5d 010 1234\n"
                    "reg 5d 123 beef\n"
                    "byte 38\n"
                    "reg 38 04 cd\n"
                    "reg 38 05 ab\n"
                    "byte 56\n"
                    "reg 56 15 42\n"
                    "fail-read 56 16\n";

// Exact standard-error line the library prints for each refused call; tests compare against
// repeats of it to count how many calls were refused.
const std::string kNotOpen = "regbus was not openned!\n";

// Fixture whose probe writes the bus configuration, runs regbusprobe with the commands as its
// arguments, and checks for a normal exit with code 0 before the caller compares output and logs.
class RegbusLibraryTest : public BoardProgramTest
{
protected:
    ChildResult probe(const std::vector<std::string>& commands, const std::vector<std::string>& env = {},
        const std::string& extraBus = "")
    {
        // The configuration is rewritten for each run, so extra lines such as fail-open or
        // fail-write affect only the test that passes them.
        writeBusConfig(std::string(kBus) + extraBus);
        ChildResult r = run("regbusprobe", commands, env);
        // EXPECT rather than ASSERT: a bad exit is reported, but the caller still gets the result
        // and its output comparisons still run.
        EXPECT_TRUE(r.exited && r.exitCode == 0) << describe(r);
        return r;
    }

    // Concatenates text times times, for example repeat(kNotOpen, 4) for four refused calls; zero
    // or a negative count gives an empty string.
    std::string repeat(const std::string& text, int times)
    {
        std::string all;
        for (int i = 0; i < times; ++i)
            all += text;
        return all;
    }
};

// Two opens make one lock (#1) and open the device once. The first close only takes and releases
// the lock. The second close also destroys the lock, and returns DestroySem's result: 7 here, set
// through PROBE_DESTROY_RESULT.
TEST_F(RegbusLibraryTest, NestedOpensShareOneDeviceAndLockUntilTheLastClose)
{
    ChildResult r = probe({ "open", "open", "close", "close" }, { "PROBE_DESTROY_RESULT=7" });
    EXPECT_EQ(r.out,
        "MakeSem #1\nopen -> 0\n"
        "open -> 0\n"
        "SemWait #1\nSemRelease #1\nclose -> 0\n"
        "SemWait #1\nSemRelease #1\nDestroySem #1\nclose -> 7\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(logLines("i2c"), (std::vector<std::string> { "i2c open", "i2c close" }));
}

// After the last close, the next open starts from nothing: a new lock (#2) and a second device
// open, followed by a normal slave selection and byte read giving 0x0042.
TEST_F(RegbusLibraryTest, ReopenAfterLastCloseStartsOver)
{
    ChildResult r = probe({ "open", "close", "open", "read", "56", "15", "close" });
    EXPECT_EQ(r.out,
        "MakeSem #1\nopen -> 0\nSemWait #1\nSemRelease #1\nDestroySem #1\nclose -> 0\n"
        "MakeSem #2\nopen -> 0\nSemWait #2\nSemRelease #2\nread 56 15 -> 0 value=0x0042\n"
        "SemWait #2\nSemRelease #2\nDestroySem #2\nclose -> 0\n");
    EXPECT_EQ(logLines("i2c"),
        (std::vector<std::string> {
            "i2c open", "i2c close", "i2c open", "i2c slave 56", "i2c read byte 56 15 42", "i2c close" }));
}

// With nothing open, read, write, close and cmd each return -1 and print kNotOpen. The read
// reports 0xa5a5, and the empty log shows no lock or bus activity at all.
TEST_F(RegbusLibraryTest, CommandsBeforeOpenAreRefusedWithoutLockCalls)
{
    ChildResult r = probe({ "read", "56", "15", "write", "56", "15", "1", "close", "cmd", "9" });
    EXPECT_EQ(r.out,
        "read 56 15 -> -1 value=0xa5a5\n"
        "write 56 15 1 -> -1\n"
        "close -> -1\n"
        "cmd 9 -> -1\n");
    EXPECT_EQ(r.err, repeat(kNotOpen, 4));
    EXPECT_TRUE(logLines().empty());
}

// quiet removes the lock trace from the output. A close that drops the count to zero leaves the
// library closed, so the later read and the second close are both refused.
TEST_F(RegbusLibraryTest, CommandsAfterLastCloseAreRefused)
{
    ChildResult r = probe({ "quiet", "open", "close", "read", "56", "15", "close" });
    EXPECT_EQ(r.out, "open -> 0\nclose -> 0\nread 56 15 -> -1 value=0xa5a5\nclose -> -1\n");
    EXPECT_EQ(r.err, repeat(kNotOpen, 2));
}

// Unknown command numbers, including a negative one, still take and release the lock and return
// -1; only open and close reach the bus log.
TEST_F(RegbusLibraryTest, UnknownCommandTakesAndReleasesTheLock)
{
    ChildResult r = probe({ "open", "cmd", "7", "cmd", "-1", "close" });
    EXPECT_EQ(r.out,
        "MakeSem #1\nopen -> 0\n"
        "SemWait #1\nSemRelease #1\ncmd 7 -> -1\n"
        "SemWait #1\nSemRelease #1\ncmd -1 -> -1\n"
        "SemWait #1\nSemRelease #1\nDestroySem #1\nclose -> 0\n");
    EXPECT_EQ(logLines("i2c"), (std::vector<std::string> { "i2c open", "i2c close" }));
}

// PROBE_MAKESEM_FAIL makes lock creation fail. open returns -1 and closes the device it had
// already opened, and the later read is refused as not open.
TEST_F(RegbusLibraryTest, FailedLockCreationClosesTheDeviceAndStaysClosed)
{
    ChildResult r = probe({ "open", "read", "56", "15" }, { "PROBE_MAKESEM_FAIL=1" });
    EXPECT_EQ(r.out, "MakeSem failed #0\nopen -> -1\nread 56 15 -> -1 value=0xa5a5\n");
    EXPECT_EQ(r.err, kNotOpen);
    EXPECT_EQ(logLines("i2c"), (std::vector<std::string> { "i2c open", "i2c close" }));
}

// With fail-open, no MakeSem line appears. Only the close writes kNotOpen, once, to standard
// error.
TEST_F(RegbusLibraryTest, UnopenableDeviceMakesNoLock)
{
    ChildResult r = probe({ "open", "close" }, {}, "fail-open\n");
    EXPECT_EQ(r.out, "open -> -1\nclose -> -1\n");
    EXPECT_EQ(r.err, kNotOpen);
}

// Page register f0 of 5d is written as page 0 on the first access and as page 1 for 123. It is not
// written again for 124, which is written as register 24 on page 1, MSB first. Page 0 is written
// again for 5. After close and reopen, reading 6 writes no page, so the remembered page 0 outlives
// the close: three page writes in all.
TEST_F(RegbusLibraryTest, PageIsWrittenOnlyWhenItChangesAndSurvivesReopen)
{
    ChildResult r = probe({ "quiet", "open", "read", "5d", "10", "read", "5d", "11", "read", "5d", "123",
        "write", "5d", "124", "abcd", "read", "5d", "5", "close", "open", "read", "5d", "6", "close" });
    EXPECT_EQ(r.out,
        "open -> 0\n"
        "read 5d 10 -> 0 value=0x1234\n"
        "read 5d 11 -> 0 value=0x0000\n"
        "read 5d 123 -> 0 value=0xbeef\n"
        "write 5d 124 abcd -> 0\n"
        "read 5d 5 -> 0 value=0x0000\n"
        "close -> 0\nopen -> 0\n"
        "read 5d 6 -> 0 value=0x0000\n"
        "close -> 0\n");
    EXPECT_EQ(logLines("i2c write word 5d f0"),
        (std::vector<std::string> {
            "i2c write word 5d f0 00 00", "i2c write word 5d f0 00 01", "i2c write word 5d f0 00 00" }));
    const auto all = logLines("i2c");
    EXPECT_NE(std::find(all.begin(), all.end(), "i2c write word 5d 24 ab cd"), all.end());
}

// A page write that fails is not remembered, so the second read tries the page write again and
// fails again.
TEST_F(RegbusLibraryTest, FailedPageWriteIsRetriedOnTheNextAccess)
{
    ChildResult r = probe(
        { "quiet", "open", "read", "5d", "10", "read", "5d", "10", "close" }, {}, "fail-write 5d f0\n");
    EXPECT_EQ(r.out, "open -> 0\nread 5d 10 -> -1 value=0xa5a5\nread 5d 10 -> -1 value=0xa5a5\nclose -> 0\n");
    EXPECT_EQ(logLines("i2c write word 5d f0"),
        (std::vector<std::string> { "i2c write word 5d f0 -> EIO", "i2c write word 5d f0 -> EIO" }));
}

// The page is the register's upper byte: 0x300 gives page 3 and 0xffff gives page 0xff. Both are
// refused before any slave selection, so the log shows only open and close.
TEST_F(RegbusLibraryTest, PagesAboveTwoAreRefusedWithoutBusTraffic)
{
    ChildResult r = probe(
        { "quiet", "open", "read", "5d", "300", "write", "5d", "3ff", "1", "read", "5d", "ffff", "close" });
    EXPECT_EQ(r.out,
        "open -> 0\nread 5d 300 -> -1 value=0xa5a5\nwrite 5d 3ff 1 -> -1\n"
        "read 5d ffff -> -1 value=0xa5a5\nclose -> 0\n");
    EXPECT_EQ(logLines("i2c"), (std::vector<std::string> { "i2c open", "i2c close" }));
}

// The failed read of 56 16 turns the probe's 0xa5a5 into 0x00a5: the high byte is cleared and the
// low byte is left as it was. On 38, register 4 reads as the word 0xabcd, with register 04 (cd) as
// the low byte. Register 5 reads as the single byte 0x00ab.
TEST_F(RegbusLibraryTest, ByteReadsClearTheHighByteEvenWhenTheyFail)
{
    ChildResult r = probe({ "quiet", "open", "read", "56", "15", "read", "56", "16", "read", "38", "4",
        "read", "38", "5", "close" });
    EXPECT_EQ(r.out,
        "open -> 0\n"
        "read 56 15 -> 0 value=0x0042\n"
        "read 56 16 -> -1 value=0x00a5\n"
        "read 38 4 -> 0 value=0xabcd\n"
        "read 38 5 -> 0 value=0x00ab\n"
        "close -> 0\n");
}

// rawread and rawwrite reach the library's direct access while it is closed. The high byte is
// still cleared (0x00a5), and the log shows both requests on descriptor -1, both before the open
// and after the close.
TEST_F(RegbusLibraryTest, DirectAccessWhileClosedNeverTouchesStandardInput)
{
    ChildResult r = probe({ "quiet", "rawread", "56", "15", "open", "close", "rawwrite", "56", "15", "1" });
    EXPECT_EQ(r.out, "rawread 56 15 -> -1 value=0x00a5\nopen -> 0\nclose -> 0\nrawwrite 56 15 1 -> -1\n");
    // Both accesses went to the invalid descriptor, not to descriptor 0.
    EXPECT_EQ(logLines("i2c request"),
        (std::vector<std::string> { "i2c request on fd -1", "i2c request on fd -1" }));
}

// Each device's register 0 holds its own address. Zero mismatches means no read returned another
// slave's value, which would happen if another caller's slave selection fell between a selection
// and its transfer.
TEST_F(RegbusLibraryTest, LockKeepsSlaveSelectionAndTransferTogether)
{
    writeBusConfig(
        "byte 50\nreg 50 0 50\nbyte 51\nreg 51 0 51\nbyte 52\nreg 52 0 52\nbyte 53\nreg 53 0 53\n");
    ChildResult r
        = run("regbusprobe", { "quiet", "open", "hammer", "4", "300", "close" }, { "FAKEBOARD_LOG=" });
    ASSERT_TRUE(r.exited && r.exitCode == 0) << describe(r);
    EXPECT_EQ(r.out, "open -> 0\nhammer mismatches=0 failures=0\nclose -> 0\n");
}

// The probe's lock functions report LOCK MISUSE on a handle that is not alive, so its absence from
// standard error after 200 rounds shows no reader used a lock the last close had destroyed.
TEST_F(RegbusLibraryTest, ReadersRacingTheLastCloseNeverUseADestroyedLock)
{
    writeBusConfig("byte 50\nreg 50 0 50\n");
    ChildResult r = run("regbusprobe", { "quiet", "race", "200" }, { "FAKEBOARD_LOG=" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "race rounds=200\n");
    EXPECT_EQ(r.err.find("LOCK MISUSE"), std::string::npos) << r.err;
}

} // namespace
