// One input event as the board's 32-bit kernel delivers it: 16 bytes,
// little-endian, whatever the layout of the build host's struct input_event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// decode and encode are inverses over the five fields, so encoding a decoded record gives back the
// same 16 bytes.
struct InputEventRecord {
    static constexpr std::size_t kSize = 16;

    uint32_t seconds = 0; // offset 0, not used
    uint32_t microseconds = 0; // offset 4, not used
    uint16_t type = 0; // offset 8
    uint16_t code = 0; // offset 10
    int32_t value = 0; // offset 12

    // Reads kSize bytes, so bytes must point to at least 16 readable bytes. Every field is
    // little-endian; for example, bytes 8 and 9 holding 01 00 give type 1.
    static InputEventRecord decode(const unsigned char* bytes)
    {
        InputEventRecord r;
        r.seconds = readU32(bytes);
        r.microseconds = readU32(bytes + 4);
        r.type = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
        r.code = static_cast<uint16_t>(bytes[10] | (bytes[11] << 8));
        // The sign comes from converting the unsigned word: bytes ff ff ff ff give -1.
        r.value = static_cast<int32_t>(readU32(bytes + 12));
        return r;
    }

    // Writes exactly kSize bytes, each field least-significant byte first.
    void encode(unsigned char* bytes) const
    {
        writeU32(bytes, seconds);
        writeU32(bytes + 4, microseconds);
        bytes[8] = static_cast<unsigned char>(type & 0xFF);
        bytes[9] = static_cast<unsigned char>(type >> 8);
        bytes[10] = static_cast<unsigned char>(code & 0xFF);
        bytes[11] = static_cast<unsigned char>(code >> 8);
        writeU32(bytes + 12, static_cast<uint32_t>(value));
    }

private:
    // Assembles four bytes least significant first; for example, 78 56 34 12 gives 0x12345678.
    static uint32_t readU32(const unsigned char* p)
    {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
            | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    static void writeU32(unsigned char* p, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    }
};
