/*
 * Reads a regular file line by line through one buffer of at least 64 KiB that is reused across
 * Open calls. ReadLine searches the unread bytes for '\n'. When none is found, Fill moves the
 * unread tail to the front, reads more, and grows the buffer only when a single line fills it. A
 * returned string_view points into the buffer and holds only until the next read. Read errors are
 * thrown as FileException.
 */
#include "platform/LineReader.h"

#include "platform/FileException.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{
constexpr std::size_t kChunk = 64 * 1024;
}

LineReader::~LineReader()
{
    Close();
}

void LineReader::Open(const QString& path)
{
    Close();
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw FileException::FromErrno(errno, path);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileException::FromErrno(error, path);
    }
    // A FIFO, device or folder is rejected once opened; the descriptor is closed before throwing.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileException(FileException::Cause::NotRegularFile, path, QStringLiteral("not a regular file"));
    }
    m_fd = fd;
    m_path = path;
    m_size = static_cast<std::int64_t>(st.st_size);
    // The buffer only grows; a longer buffer from an earlier file is kept.
    if (m_buffer.size() < kChunk)
        m_buffer.resize(kChunk);
    m_begin = m_end = 0;
    m_eof = false;
}

void LineReader::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_begin = m_end = 0;
    m_eof = false;
}

bool LineReader::Fill()
{
    if (m_eof || m_fd < 0)
        return false;
    // Keep the unread tail at the front; grow only when one line fills the whole buffer.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // Only a line longer than the buffer fills it after compaction; the buffer then doubles, 64
    // KiB to 128 KiB.
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n > 0) {
            m_end += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        // A read interrupted by a signal is retried.
        if (errno == EINTR)
            continue;
        throw FileException::FromErrno(errno, m_path, FileException::Cause::ReadError);
    }
}

bool LineReader::ReadLine(std::string_view& line)
{
    if (m_fd < 0)
        return false;
    // scanned lets a later search skip bytes already searched.
    std::size_t scanned = m_begin;
    for (;;) {
        const char* start = m_buffer.data() + scanned;
        const void* lf = std::memchr(start, '\n', m_end - scanned);
        if (lf) {
            const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(lf) - m_buffer.data());
            std::size_t stop = pos;
            // A '\r' before the '\n' is dropped, but never one before the line's start: "ab\r\n"
            // gives "ab".
            if (stop > m_begin && m_buffer[stop - 1] == '\r')
                --stop;
            line = std::string_view(m_buffer.data() + m_begin, stop - m_begin);
            m_begin = pos + 1;
            return true;
        }
        // Taken before Fill, which moves the unread bytes to offset zero.
        const std::size_t unreadBefore = m_end - m_begin;
        if (!Fill()) {
            if (m_begin == m_end)
                return false;
            // A last line without a line end.
            line = std::string_view(m_buffer.data() + m_begin, m_end - m_begin);
            m_begin = m_end;
            return true;
        }
        // Fill moved the unread bytes to the front; continue the search after what was seen.
        scanned = m_begin + unreadBefore;
    }
}

bool LineReader::ReadLine(QString& line)
{
    std::string_view bytes;
    if (!ReadLine(bytes))
        return false;
    // Latin-1 maps each byte to one character, so every byte survives the decoding.
    line = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return true;
}

} // namespace platform
