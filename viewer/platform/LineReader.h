#pragma once
// Reads a text file line by line the way the recorder's files are meant to be read: a line ends
// at LF, and a CR right before that LF belongs to the line end; every byte maps 1:1 to one
// character (Latin-1), with no BOM or UTF-8 decoding. A last line without a line end still counts;
// an empty file has no lines.
//
// Opening refuses anything but a regular file (a FIFO would block the reader forever) and never
// blocks. Failures to open or read raise FileException.

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform
{

class LineReader
{
public:
    LineReader() = default;
    explicit LineReader(const QString& path) { Open(path); }
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    void Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The file's size in bytes when it was opened.
    std::int64_t Size() const { return m_size; }

    // The next line without its line end. The view stays valid until the next call.
    bool ReadLine(std::string_view& line);
    // The same line as Latin-1 characters.
    bool ReadLine(QString& line);

private:
    bool Fill(); // false at end of file

    int m_fd = -1;
    QString m_path;
    std::int64_t m_size = 0;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0; // first unread byte
    std::size_t m_end = 0; // one past the last valid byte
    bool m_eof = false;
};

} // namespace platform
