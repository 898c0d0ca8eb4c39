#pragma once
// The fuzz input as a file: the code under test reads by path, like a file on the card or a
// download on disk. One memory file per process, rewritten for every input.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz
{

inline int MemoryFile()
{
    static const int fd = memfd_create("fuzzinput", 0);
    if (fd < 0)
        std::abort();
    return fd;
}

// Makes the memory file hold exactly data and returns its path.
inline QString StoreInMemoryFile(const std::uint8_t* data, std::size_t size)
{
    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    return path;
}

} // namespace fuzz
