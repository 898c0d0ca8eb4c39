// Register access on I2C bus 0 of the recorder board.
//
// The library keeps /dev/i2c/0 open once per process (counted opens) and
// serialises bus commands with a lock that the loading program supplies:
// it must export MakeSem, SemWait, SemRelease and DestroySem.
#pragma once

#include <stdint.h>

#define REGBUS_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Opaque, pointer-sized lock handle made by the host's MakeSem; 0 = none.
typedef void* SemHandle;

enum { I2C_CMD_OPEN = 0, I2C_CMD_CLOSE = 1, I2C_CMD_READ = 2, I2C_CMD_WRITE = 3 };

// Results: 0 success, -1 refused by the library, otherwise the failing
// ioctl's negative result.
REGBUS_API int i2c_ioctl(int cmd, uint8_t slave, uint16_t reg, uint16_t* value);
REGBUS_API int i2c_read_reg(uint8_t slave, uint16_t reg, uint16_t* value);
REGBUS_API int i2c_write_reg(uint8_t slave, uint16_t reg, uint16_t value);

// Provided by the program that loads the library.
REGBUS_API SemHandle MakeSem(void);
REGBUS_API int SemWait(SemHandle handle);
REGBUS_API int SemRelease(SemHandle handle);
REGBUS_API int DestroySem(SemHandle handle);

#ifdef __cplusplus
}
#endif
