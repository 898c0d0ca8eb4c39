/*
 * Emulates the devices of an I2C bus from a text configuration and answers slave selection and
 * SMBus transfers with 0 or -errno, logging each one through the logger. load rebuilds the devices
 * and failure rules; smbus checks the size, applies failure rules, looks up the device and hands
 * the transfer to pagedTransfer or byteTransfer. Register values and the current page persist
 * until the next load.
 */
#include "FakeI2cBus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace
{

constexpr uint8_t kPageRegister = 0xF0;
constexpr uint32_t kByteData = 2;
constexpr uint32_t kWordData = 3;

// Bad or missing text makes std::stoul throw, which leaves load through the exception.
unsigned long hex(const std::string& s)
{
    return std::stoul(s, nullptr, 16);
}

// Only the low byte is shown, e.g. 0x1ab gives "ab".
std::string hex2(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
    return buf;
}

} // namespace

FakeI2cBus::FakeI2cBus(Logger log)
    : m_log(std::move(log))
{
}

bool FakeI2cBus::load(const std::string& path)
{
    // Everything is cleared before opening, so an unreadable file leaves an empty configuration.
    m_failOpen = false;
    m_devices.clear();
    m_failSlave.clear();
    m_failRead.clear();
    m_failWrite.clear();

    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, a, b, c;
        // Missing words stay empty and extra words are ignored; a line whose first word starts
        // with '#' is skipped.
        words >> kind >> a >> b >> c;
        if (kind.empty() || kind[0] == '#')
            continue;
        if (kind == "fail-open") {
            m_failOpen = true;
        } else if (kind == "paged16" || kind == "byte") {
            // Only the kind flag is set; existing registers stay. A reg line before its device's
            // kind line writes byte registers, so line order matters.
            m_devices[static_cast<uint8_t>(hex(a))].paged = (kind == "paged16");
        } else if (kind == "reg") {
            Device& d = m_devices[static_cast<uint8_t>(hex(a))];
            unsigned long reg = hex(b);
            unsigned long value = hex(c);
            // For example, "reg 5d 123 beef" on a paged device sets page 1, register 23 to beef;
            // pages above 2 wrap modulo 3.
            if (d.paged)
                d.words[(reg >> 8) % 3][reg & 0xFF] = static_cast<uint16_t>(value);
            else
                d.bytes[reg & 0xFF] = static_cast<uint8_t>(value);
        } else if (kind == "fail-slave") {
            m_failSlave.insert(static_cast<uint8_t>(hex(a)));
        } else if (kind == "fail-read") {
            m_failRead.insert({ static_cast<uint8_t>(hex(a)), static_cast<uint8_t>(hex(b)) });
        } else if (kind == "fail-write") {
            // Unknown kinds are ignored.
            m_failWrite.insert({ static_cast<uint8_t>(hex(a)), static_cast<uint8_t>(hex(b)) });
        }
    }
    return true;
}

int FakeI2cBus::selectSlave(long address)
{
    // Only 7-bit addresses, 0 to 7f, are accepted.
    if (address < 0 || address > 0x7F) {
        m_log("i2c slave " + std::to_string(address) + " -> EINVAL");
        return -EINVAL;
    }
    const auto slave = static_cast<uint8_t>(address);
    if (m_failSlave.count(slave)) {
        m_log("i2c slave " + hex2(slave) + " -> EBUSY");
        return -EBUSY;
    }
    m_log("i2c slave " + hex2(slave));
    return 0;
}

int FakeI2cBus::smbus(uint8_t slave, uint8_t readWrite, uint8_t command, uint32_t size, void* data)
{
    // A readWrite of 1 is a read; any other value is treated as a write.
    const bool read = (readWrite == 1);
    const std::string what = std::string(read ? "read " : "write ")
        + (size == kWordData        ? "word "
                : size == kByteData ? "byte "
                                    : "size?")
        + hex2(slave) + " " + hex2(command);
    // The checks run in this order, so a fail-read rule on an address without a device gives EIO,
    // not ENXIO.
    if ((size != kByteData && size != kWordData) || data == nullptr) {
        m_log("i2c " + what + " -> EINVAL");
        return -EINVAL;
    }
    if ((read && m_failRead.count({ slave, command })) || (!read && m_failWrite.count({ slave, command }))) {
        m_log("i2c " + what + " -> EIO");
        return -EIO;
    }
    auto it = m_devices.find(slave);
    if (it == m_devices.end()) {
        m_log("i2c " + what + " -> ENXIO");
        return -ENXIO;
    }
    return it->second.paged ? pagedTransfer(it->second, slave, read, command, size, data)
                            : byteTransfer(it->second, slave, read, command, size, data);
}

// Bytes are logged in the order they travel on the bus.
int FakeI2cBus::pagedTransfer(Device& d, uint8_t slave, bool read, uint8_t command, uint32_t size, void* data)
{
    const std::string what
        = std::string(read ? "read " : "write ") + "word " + hex2(slave) + " " + hex2(command);
    // Paged devices answer only word transfers; a byte transfer fails with EIO.
    if (size != kWordData) {
        m_log(std::string("i2c ") + (read ? "read" : "write") + " byte " + hex2(slave) + " " + hex2(command)
            + " -> EIO");
        return -EIO;
    }
    uint16_t* word = static_cast<uint16_t*>(data);
    if (read) {
        const uint16_t value
            = command == kPageRegister ? static_cast<uint16_t>(d.page) : d.words[d.page][command];
        // Most significant byte first on the wire; SMBus puts the first byte low.
        const uint8_t first = static_cast<uint8_t>(value >> 8);
        const uint8_t second = static_cast<uint8_t>(value & 0xFF);
        *word = static_cast<uint16_t>(first | (second << 8));
        m_log("i2c " + what + " " + hex2(first) + " " + hex2(second));
        return 0;
    }
    const uint8_t first = static_cast<uint8_t>(*word & 0xFF);
    const uint8_t second = static_cast<uint8_t>(*word >> 8);
    const uint16_t value = static_cast<uint16_t>((first << 8) | second);
    if (command == kPageRegister) {
        // Only pages 0 to 2 exist; a larger value leaves the page unchanged, so d.page always
        // indexes words.
        if (value > 2) {
            m_log("i2c " + what + " " + hex2(first) + " " + hex2(second) + " -> EIO");
            return -EIO;
        }
        d.page = value;
    } else {
        d.words[d.page][command] = value;
    }
    m_log("i2c " + what + " " + hex2(first) + " " + hex2(second));
    return 0;
}

int FakeI2cBus::byteTransfer(Device& d, uint8_t slave, bool read, uint8_t command, uint32_t size, void* data)
{
    const std::string what = std::string(read ? "read " : "write ") + (size == kWordData ? "word " : "byte ")
        + hex2(slave) + " " + hex2(command);
    auto* bytes = static_cast<uint8_t*>(data);
    // The second register of a word wraps within 8 bits, so a word at ff uses ff and 00.
    const uint8_t next = static_cast<uint8_t>(command + 1);
    if (read) {
        // The kernel copies back exactly one byte for a byte transfer.
        bytes[0] = d.bytes[command];
        if (size == kWordData)
            bytes[1] = d.bytes[next];
    } else {
        d.bytes[command] = bytes[0];
        if (size == kWordData)
            d.bytes[next] = bytes[1];
    }
    // Logged after the transfer, so reads show the values returned and writes the values sent.
    std::string logged = "i2c " + what + " " + hex2(bytes[0]);
    if (size == kWordData)
        logged += " " + hex2(bytes[1]);
    m_log(logged);
    return 0;
}
