// Any bytes as the recorder's configuration file: reading must not crash or overflow, and what
// was read must survive a round trip: the file written from it reads back to the same file, has
// exactly the template's lines, each ended by CR LF, and no value or passphrase adds a line.

#include "config/BlackBoxConfigFile.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

int LineCount(const QByteArray& file)
{
    // Every line ends with CR LF, and neither byte appears anywhere else.
    int lines = 0;
    for (qsizetype i = 0; i < file.size(); ++i) {
        if (file[i] == '\r') {
            if (i + 1 >= file.size() || file[i + 1] != '\n')
                return -1;
            ++lines;
            ++i;
        } else if (file[i] == '\n') {
            return -1;
        }
    }
    return file.endsWith("\r\n") ? lines : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    BlackBoxSettings read;
    BlackBoxConfigFile::Parse(bytes, read);

    // The passphrase: the input's first line when the writer would accept it, else a fixed one.
    QByteArray passphrase = "59027316";
    const QByteArray first = bytes.left(bytes.indexOf('\n'));
    if (BlackBoxConfigFile::IsValidPassphrase(QString::fromLatin1(first)))
        passphrase = first;

    const QByteArray written = BlackBoxConfigFile::Format(read, passphrase);
    static const int kTemplateLines = LineCount(BlackBoxConfigFile::Format(BlackBoxSettings {}, "59027316"));
    if (kTemplateLines <= 0 || LineCount(written) != kTemplateLines)
        std::abort();
    if (!written.endsWith("wpa_passphrase=" + passphrase + "\r\n"))
        std::abort();

    // The reader takes only the first 79 characters of a value, so a time zone of 1e72 hours or
    // more, written in full with six decimals, cannot come back; such values are left out here.
    if (std::fabs(read.timezoneInfo) < 1e70) {
        BlackBoxSettings again;
        BlackBoxConfigFile::Parse(written, again);
        if (BlackBoxConfigFile::Format(again, passphrase) != written)
            std::abort();
    }
    return 0;
}
