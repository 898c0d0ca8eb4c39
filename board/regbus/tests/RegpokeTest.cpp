// regpoke run as a child process against the fake bus: exact output, the
// bus traffic it causes, and exit code 0 in every case.

#include "BoardProgramTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Base configuration for every regpoke case. On 38, registers 02 (34) and 03 (12) make register 2
// read as the word 0x1234, low byte first. 56 is a plain byte device with register 15 set to 42.
const char kBaseBus[] = "paged16 5d\n"
                        "reg 5d 010 1234\n"
                        "reg 5d 123 beef\n"
                        "byte 38\n"
                        "reg 38 02 34\n"
                        "reg 38 03 12\n"
                        "byte 56\n"
                        "reg 56 15 42\n";

// Line of 78 dashes that separates the sections of the usage text.
const std::string kRule(78, '-');
// Exact usage text. The Usage cases expect it on standard output, with standard error empty, exit
// code 0 and no bus log at all.
const std::string kUsage = "Usage : regpoke slave_addr r[|w] reg [value(if write cmd)]\n" + kRule + "\n"
    + "slave_addr : slave address to be controlled\n"
      "r[|w] : read or write mode\n"
      "reg : register address(or called 'command')\n"
      "[value(if write cmd)] : data to be written(when read mode, it'll be ignored)\n"
    + kRule + "\n"
    + "Example (read): regpoke 0x56 r 0x15\n"
      "Example (write): regpoke 0x56 w 0x15 0x88\n"
    + kRule + "\n\n";

// One parameterized case. name becomes the test-name suffix through the instantiation lambdas and
// is all that PrintTo shows.
struct RegpokeCase {
    const char* name;
    std::vector<std::string> args;
    std::string extraBus; // added to the base configuration
    std::string out; // exact standard output
    std::vector<std::string> bus; // exact "i2c" log lines
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const RegpokeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegpokeTest : public BoardProgramTest, public ::testing::WithParamInterface<RegpokeCase>
{
};

// Every case must exit normally with code 0 and write nothing to standard error; standard output
// and the i2c log lines must match exactly.
TEST_P(RegpokeTest, PrintsAndTransfersExactly)
{
    const RegpokeCase& c = GetParam();
    writeBusConfig(std::string(kBaseBus) + c.extraBus);
    ChildResult r = run("regpoke", c.args);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, c.out) << describe(r);
    EXPECT_EQ(r.err, "") << describe(r);
    EXPECT_EQ(logLines("i2c"), c.bus);
}

// Every case that reaches the library brackets its bus log between these two lines.
const std::string kOpen = "i2c open";
const std::string kClose = "i2c close";

// Address and register are hex with or without 0x, and the mode may be r, R or read. Only low bits
// count: 0x156 selects 56 and 0x10015 reads register 15. On 5d, 0x123 writes page 1 to f0 and then
// reads the word at 23, MSB first. On 38, 0x102 is read as the byte register 02, not as word
// register 2. Failures print the error line and then val 0x0. An unknown mode only opens and
// closes.
INSTANTIATE_TEST_SUITE_P(Reads, RegpokeTest,
    ::testing::Values(RegpokeCase { "ByteRead", { "0x56", "r", "0x15" }, "", "[I2C Read] val = [0x42]\n",
                          { kOpen, "i2c slave 56", "i2c read byte 56 15 42", kClose } },
        RegpokeCase { "WithoutPrefixAndLongMode", { "56", "read", "15" }, "", "[I2C Read] val = [0x42]\n",
            { kOpen, "i2c slave 56", "i2c read byte 56 15 42", kClose } },
        RegpokeCase { "UpperCaseMode", { "0x56", "R", "0X15" }, "", "[I2C Read] val = [0x42]\n",
            { kOpen, "i2c slave 56", "i2c read byte 56 15 42", kClose } },
        RegpokeCase { "AddressAndRegisterCut", { "0x156", "r", "0x10015" }, "", "[I2C Read] val = [0x42]\n",
            { kOpen, "i2c slave 56", "i2c read byte 56 15 42", kClose } },
        RegpokeCase { "PagedDeviceSelectsPageThenReadsMsbFirst", { "0x5d", "r", "0x123" }, "",
            "[I2C Read] val = [0xbeef]\n",
            { kOpen, "i2c slave 5d", "i2c write word 5d f0 00 01", "i2c slave 5d",
                "i2c read word 5d 23 be ef", kClose } },
        RegpokeCase { "PagedDeviceWritesPageZeroOnFirstAccess", { "0x5d", "r", "0x10" }, "",
            "[I2C Read] val = [0x1234]\n",
            { kOpen, "i2c slave 5d", "i2c write word 5d f0 00 00", "i2c slave 5d",
                "i2c read word 5d 10 12 34", kClose } },
        RegpokeCase { "PageOutOfRange", { "0x5d", "r", "0x300" }, "",
            "I2C READ Error!!!\n[I2C Read] val = [0x0]\n", { kOpen, kClose } },
        RegpokeCase { "MixedDeviceWordRegisterLowByteFirst", { "0x38", "r", "2" }, "",
            "[I2C Read] val = [0x1234]\n", { kOpen, "i2c slave 38", "i2c read word 38 02 34 12", kClose } },
        RegpokeCase { "MixedDeviceByteRegister", { "0x38", "r", "3" }, "", "[I2C Read] val = [0x12]\n",
            { kOpen, "i2c slave 38", "i2c read byte 38 03 12", kClose } },
        RegpokeCase { "MixedDeviceComparesWholeRegister", { "0x38", "r", "0x102" }, "",
            "[I2C Read] val = [0x34]\n", { kOpen, "i2c slave 38", "i2c read byte 38 02 34", kClose } },
        RegpokeCase { "AbsentDevice", { "0x57", "r", "1" }, "", "I2C READ Error!!!\n[I2C Read] val = [0x0]\n",
            { kOpen, "i2c slave 57", "i2c read byte 57 01 -> ENXIO", kClose } },
        RegpokeCase { "SlaveSelectionFails", { "0x56", "r", "0x15" }, "fail-slave 56\n",
            "I2C READ Error!!!\n[I2C Read] val = [0x0]\n", { kOpen, "i2c slave 56 -> EBUSY", kClose } },
        RegpokeCase { "TransferFails", { "0x56", "r", "0x15" }, "fail-read 56 15\n",
            "I2C READ Error!!!\n[I2C Read] val = [0x0]\n",
            { kOpen, "i2c slave 56", "i2c read byte 56 15 -> EIO", kClose } },
        RegpokeCase { "PageSelectionFails", { "0x5d", "r", "0x123" }, "fail-write 5d f0\n",
            "I2C READ Error!!!\n[I2C Read] val = [0x0]\n",
            { kOpen, "i2c slave 5d", "i2c write word 5d f0 -> EIO", kClose } },
        RegpokeCase { "OtherModeOnlyOpensAndCloses", { "0x56", "x", "0x15" }, "", "", { kOpen, kClose } }),
    [](const auto& info) { return std::string(info.param.name); });

// Byte devices get the value's low byte only: 1ff sends ff and 0x12345 sends 45. On 5d, 0x210
// writes page 2 and then the word at 10, MSB first. On 38 even register 2 is written as one byte,
// 34. Failures print the write error line.
INSTANTIATE_TEST_SUITE_P(Writes, RegpokeTest,
    ::testing::Values(RegpokeCase { "ByteWrite", { "0x56", "w", "0x15", "0x88" }, "", "",
                          { kOpen, "i2c slave 56", "i2c write byte 56 15 88", kClose } },
        RegpokeCase { "ByteWriteSendsLowByteOnly", { "0x56", "Write", "15", "1ff" }, "", "",
            { kOpen, "i2c slave 56", "i2c write byte 56 15 ff", kClose } },
        RegpokeCase { "ValueCutTo16Bits", { "0x56", "W", "0x15", "0x12345" }, "", "",
            { kOpen, "i2c slave 56", "i2c write byte 56 15 45", kClose } },
        RegpokeCase { "PagedDeviceMsbFirst", { "0x5d", "w", "0x210", "0xbeef" }, "", "",
            { kOpen, "i2c slave 5d", "i2c write word 5d f0 00 02", "i2c slave 5d",
                "i2c write word 5d 10 be ef", kClose } },
        RegpokeCase { "MixedDeviceWritesBytes", { "0x38", "w", "2", "0x1234" }, "", "",
            { kOpen, "i2c slave 38", "i2c write byte 38 02 34", kClose } },
        RegpokeCase {
            "PageOutOfRange", { "0x5d", "w", "0x3ff", "1" }, "", "I2C WRITE Error!!!\n", { kOpen, kClose } },
        RegpokeCase { "AbsentDevice", { "0x57", "w", "1", "2" }, "", "I2C WRITE Error!!!\n",
            { kOpen, "i2c slave 57", "i2c write byte 57 01 -> ENXIO", kClose } },
        RegpokeCase { "TransferFails", { "0x56", "w", "0x15", "0x88" }, "fail-write 56 15\n",
            "I2C WRITE Error!!!\n", { kOpen, "i2c slave 56", "i2c write byte 56 15 -> EIO", kClose } }),
    [](const auto& info) { return std::string(info.param.name); });

// Too few arguments, w or W without a value, or any field that is not hex gives the usage text
// with no bus access at all.
INSTANTIATE_TEST_SUITE_P(Usage, RegpokeTest,
    ::testing::Values(RegpokeCase { "NoArguments", {}, "", kUsage, {} },
        RegpokeCase { "OneArgument", { "0x56" }, "", kUsage, {} },
        RegpokeCase { "NoRegister", { "0x56", "r" }, "", kUsage, {} },
        RegpokeCase { "WriteWithoutValue", { "0x56", "w", "0x15" }, "", kUsage, {} },
        RegpokeCase { "UpperWriteWithoutValue", { "0x56", "W", "0x15" }, "", kUsage, {} },
        RegpokeCase { "AddressNotHex", { "zz", "r", "0x15" }, "", kUsage, {} },
        RegpokeCase { "RegisterNotHex", { "0x56", "r", "reg" }, "", kUsage, {} },
        RegpokeCase { "ValueNotHex", { "0x56", "w", "0x15", "value" }, "", kUsage, {} }),
    [](const auto& info) { return std::string(info.param.name); });

using RegpokeOpenTest = BoardProgramTest;

// When the bus cannot be opened, standard output stays empty, the library's message goes to
// standard error, and the log holds only the failed open, with no close.
TEST_F(RegpokeOpenTest, UnopenableBusReportsThroughTheLibraryAndExitsZero)
{
    writeBusConfig(std::string(kBaseBus) + "fail-open\n");
    ChildResult r = run("regpoke", { "0x56", "r", "0x15" });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "regbus was not openned!\n");
    EXPECT_EQ(logLines("i2c"), std::vector<std::string> { "i2c open -> ENOENT" });
}

} // namespace
