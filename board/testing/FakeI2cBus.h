// Emulation of the devices on the board's I2C bus 0, for tests on machines
// without the hardware. Devices and failures come from a small text file:
//
//   paged16 5d            a device with three pages of 16-bit registers,
//                         page register f0, values sent most significant byte first
//   byte 38               a device with 256 byte registers (words: low byte first,
//                         the next register as the high byte)
//   reg 5d 123 beef       initial register value (paged16: page in the high byte)
//   fail-open             opening /dev/i2c/0 fails
//   fail-slave 57         selecting that slave address fails (EBUSY)
//   fail-read 56 16       SMBus reads of that register fail (EIO)
//   fail-write 5d f0      SMBus writes of that register fail (EIO)
//
// A slave address without a device fails its transfers with ENXIO, as an
// unanswered address does on a real bus. All numbers are hexadecimal.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

class FakeI2cBus
{
public:
    using Logger = std::function<void(const std::string&)>;

    explicit FakeI2cBus(Logger log);

    // Replaces the whole configuration; returns false when the file is unreadable.
    bool load(const std::string& path);

    bool failOpen() const { return m_failOpen; }

    // The I2C_SLAVE request: 0 or -errno.
    int selectSlave(long address);
    // One SMBus transfer as the kernel's i2c-dev performs it: 0 or -errno.
    int smbus(uint8_t slave, uint8_t readWrite, uint8_t command, uint32_t size, void* data);

private:
    struct Device {
        bool paged = false;
        int page = 0;
        uint16_t words[3][256] = {};
        uint8_t bytes[256] = {};
    };

    int pagedTransfer(Device& d, uint8_t slave, bool read, uint8_t command, uint32_t size, void* data);
    int byteTransfer(Device& d, uint8_t slave, bool read, uint8_t command, uint32_t size, void* data);

    Logger m_log;
    bool m_failOpen = false;
    std::map<uint8_t, Device> m_devices;
    std::set<uint8_t> m_failSlave;
    std::set<std::pair<uint8_t, uint8_t>> m_failRead;
    std::set<std::pair<uint8_t, uint8_t>> m_failWrite;
};
