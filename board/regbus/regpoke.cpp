// regpoke: read or write one register of an I2C device from the command line.
//
//   regpoke slave_addr r|w reg [value]     (numbers in hexadecimal)
//
// The exit code is 0 in every case; failures are reported as text.

#include "regbus.h"

#include <stdint.h>
#include <stdio.h>

namespace
{

void printUsage()
{
    static const char kRule[]
        = "------------------------------------------------------------------------------\n";
    fputs("Usage : regpoke slave_addr r[|w] reg [value(if write cmd)]\n", stdout);
    fputs(kRule, stdout);
    fputs("slave_addr : slave address to be controlled\n", stdout);
    fputs("r[|w] : read or write mode\n", stdout);
    fputs("reg : register address(or called 'command')\n", stdout);
    fputs("[value(if write cmd)] : data to be written(when read mode, it'll be ignored)\n", stdout);
    fputs(kRule, stdout);
    fputs("Example (read): regpoke 0x56 r 0x15\n", stdout);
    fputs("Example (write): regpoke 0x56 w 0x15 0x88\n", stdout);
    fputs(kRule, stdout);
    fputs("\n", stdout);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a hexadecimal number the way scanf's %x does (leading blanks, an
// optional sign, an optional 0x, digits; anything after them is ignored),
// without depending on the locale. Returns false when there is no digit.
bool parseHex(const char* text, unsigned int* out)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0)
        p += 2;
    if (hexDigit(*p) < 0)
        return false;
    unsigned int value = 0;
    for (; hexDigit(*p) >= 0; ++p)
        value = value * 16u + static_cast<unsigned int>(hexDigit(*p));
    *out = negative ? 0u - value : value;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        printUsage();
        return 0;
    }

    unsigned int slave = 0;
    unsigned int reg = 0;
    char mode = argv[2][0];
    if (!parseHex(argv[1], &slave) || !parseHex(argv[3], &reg)) {
        printUsage();
        return 0;
    }

    const bool writing = (mode == 'w' || mode == 'W');
    unsigned int writeValue = 0;
    if (writing && (argc < 5 || !parseHex(argv[4], &writeValue))) {
        printUsage();
        return 0;
    }

    const auto slaveAddress = static_cast<uint8_t>(slave & 0xFF);
    const auto regNumber = static_cast<uint16_t>(reg & 0xFFFF);

    if (i2c_ioctl(I2C_CMD_OPEN, 0, 0, nullptr) == 0) {
        if (mode == 'r' || mode == 'R') {
            // A failed read may leave the value unwritten: show 0 then.
            uint16_t value = 0;
            if (i2c_ioctl(I2C_CMD_READ, slaveAddress, regNumber, &value) < 0)
                fputs("I2C READ Error!!!\n", stdout);
            printf("[I2C Read] val = [0x%x]\n", static_cast<unsigned int>(value));
        } else if (writing) {
            auto value = static_cast<uint16_t>(writeValue & 0xFFFF);
            if (i2c_ioctl(I2C_CMD_WRITE, slaveAddress, regNumber, &value) < 0)
                fputs("I2C WRITE Error!!!\n", stdout);
        }
    }
    i2c_ioctl(I2C_CMD_CLOSE, 0, 0, nullptr);
    return 0;
}
