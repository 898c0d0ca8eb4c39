// libregbus: register reads and writes on /dev/i2c/0 with SMBus byte and
// word transfers, plus the conventions of the two devices on the board's bus.
//
// The library is deliberately free of the C++ runtime (no exceptions, no
// standard library) so that the board only needs glibc to load it.

#include "regbus.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

constexpr unsigned long kRequestSlave = 0x0703; // I2C_SLAVE
constexpr unsigned long kRequestSmbus = 0x0720; // I2C_SMBUS

constexpr uint8_t kSmbusRead = 1;
constexpr uint8_t kSmbusWrite = 0;
constexpr uint32_t kSmbusByteData = 2;
constexpr uint32_t kSmbusWordData = 3;

// The kernel's i2c_smbus_ioctl_data.
struct SmbusTransfer {
    uint8_t read_write;
    uint8_t command;
    uint32_t size;
    void* data;
};

constexpr uint8_t kPagedSlave = 0x5D; // 16-bit registers, three pages
constexpr uint8_t kMixedSlave = 0x38; // byte registers, words at 2, 4, 6
constexpr uint8_t kPageRegister = 0xF0;
constexpr int kHighestPage = 2;

const char kDevicePath[] = "/dev/i2c/0";
const char kNotOpenMessage[] = "regbus was not openned!\n";

// Process-wide state. The descriptor starts invalid (never standard input)
// and is invalidated again when the last user closes.
int i2c_fd = -1;
int i2c_number_of_client = 0;
SemHandle hndlI2CSemaphore = nullptr;
int lastpage = -1; // page last selected on the paged device; kept across closes

// Guards the open count, the handle and the descriptor. Checking them and
// entering the host's lock happen under it, so no caller can wait on a lock
// that the last close is destroying.
pthread_mutex_t stateLock = PTHREAD_MUTEX_INITIALIZER;

uint16_t swapBytes(uint16_t v)
{
    return static_cast<uint16_t>(((v & 0xFF) << 8) | (v >> 8));
}

int transfer(uint8_t slave, uint8_t readWrite, uint16_t reg, uint32_t size, void* data)
{
    int r = ioctl(i2c_fd, kRequestSlave, static_cast<long>(slave));
    if (r < 0)
        return r;
    SmbusTransfer t { readWrite, static_cast<uint8_t>(reg & 0xFF), size, data };
    return ioctl(i2c_fd, kRequestSmbus, &t);
}

// The kernel fills only the low byte of the 16-bit value (little-endian board).
int i2c_read_byte_data_client(uint8_t slave, uint16_t reg, uint16_t* value)
{
    return transfer(slave, kSmbusRead, reg, kSmbusByteData, value);
}

int i2c_write_byte_data_client(uint8_t slave, uint16_t reg, uint16_t value)
{
    uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    return transfer(slave, kSmbusWrite, reg, kSmbusByteData, &byte);
}

int i2c_read_word_data_client(uint8_t slave, uint16_t reg, uint16_t* value)
{
    return transfer(slave, kSmbusRead, reg, kSmbusWordData, value);
}

int i2c_write_word_data_client(uint8_t slave, uint16_t reg, uint16_t value)
{
    uint16_t word = value;
    return transfer(slave, kSmbusWrite, reg, kSmbusWordData, &word);
}

// Selects the page (high byte of reg) on the paged device. The device takes
// the page number big-endian, while SMBus sends a word low byte first.
int reg_page_map_set(uint8_t slave, uint16_t reg)
{
    int page = reg >> 8;
    if (page == lastpage)
        return 0;
    if (page > kHighestPage)
        return -1;
    int r = i2c_write_word_data_client(slave, kPageRegister, swapBytes(static_cast<uint16_t>(page)));
    if (r == 0)
        lastpage = page;
    return r;
}

} // namespace

extern "C" {

int i2c_write_reg(uint8_t slave, uint16_t reg, uint16_t value)
{
    if (slave == kPagedSlave) {
        int r = reg_page_map_set(slave, reg);
        if (r == 0)
            r = i2c_write_word_data_client(slave, reg & 0xFF, swapBytes(value));
        return r;
    }
    return i2c_write_byte_data_client(slave, reg & 0xFF, value & 0xFF);
}

int i2c_read_reg(uint8_t slave, uint16_t reg, uint16_t* value)
{
    if (slave == kPagedSlave) {
        int r = reg_page_map_set(slave, reg);
        if (r == 0)
            r = i2c_read_word_data_client(slave, reg & 0xFF, value);
        if (r == 0)
            *value = swapBytes(*value);
        return r;
    }
    if (slave == kMixedSlave && (reg == 2 || reg == 4 || reg == 6))
        return i2c_read_word_data_client(slave, reg, value);
    int r = i2c_read_byte_data_client(slave, reg, value);
    *value &= 0xFF;
    return r;
}

int i2c_ioctl(int cmd, uint8_t slave, uint16_t reg, uint16_t* value)
{
    if (cmd == I2C_CMD_OPEN) {
        pthread_mutex_lock(&stateLock);
        if (i2c_number_of_client > 0) {
            ++i2c_number_of_client;
            pthread_mutex_unlock(&stateLock);
            return 0;
        }
        int fd = open(kDevicePath, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            pthread_mutex_unlock(&stateLock);
            return -1;
        }
        SemHandle handle = MakeSem();
        if (handle == nullptr) {
            close(fd);
            pthread_mutex_unlock(&stateLock);
            return -1;
        }
        i2c_fd = fd;
        hndlI2CSemaphore = handle;
        i2c_number_of_client = 1;
        pthread_mutex_unlock(&stateLock);
        return 0;
    }

    pthread_mutex_lock(&stateLock);
    if (i2c_number_of_client <= 0 || hndlI2CSemaphore == nullptr) {
        pthread_mutex_unlock(&stateLock);
        fputs(kNotOpenMessage, stderr);
        return -1;
    }
    SemHandle handle = hndlI2CSemaphore;
    SemWait(handle);

    if (cmd == I2C_CMD_CLOSE) {
        --i2c_number_of_client;
        if (i2c_number_of_client > 0) {
            SemRelease(handle);
            pthread_mutex_unlock(&stateLock);
            return 0;
        }
        i2c_number_of_client = 0;
        close(i2c_fd);
        i2c_fd = -1;
        SemRelease(handle);
        int result = DestroySem(handle);
        hndlI2CSemaphore = nullptr;
        pthread_mutex_unlock(&stateLock);
        return result;
    }

    // The transfer itself runs under the host's lock only; a concurrent last
    // close waits for that lock before it tears anything down.
    pthread_mutex_unlock(&stateLock);
    int result = -1;
    if (cmd == I2C_CMD_READ)
        result = i2c_read_reg(slave, reg, value);
    else if (cmd == I2C_CMD_WRITE)
        result = i2c_write_reg(slave, reg, *value);
    SemRelease(handle);
    return result;
}

} // extern "C"
