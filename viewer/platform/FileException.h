#pragma once
// The exception raised when a file that exists cannot be opened or read (or written) in an
// operation that has no failure result of its own. The path and the system's reason travel with
// it so the standard message box can name both.

#include "platform/Exception.h"

#include <QString>

namespace platform
{

class FileException : public Exception
{
public:
    enum class Cause { Generic, NotFound, AccessDenied, NotRegularFile, ReadError, WriteError };

    FileException(Cause cause, QString path, QString reason)
        : Exception(QStringLiteral("%1: %2").arg(path, reason))
        , m_cause(cause)
        , m_path(std::move(path))
        , m_reason(std::move(reason))
    {
    }
    Cause GetCause() const { return m_cause; }
    const QString& GetFileName() const { return m_path; }
    const QString& GetReason() const { return m_reason; }

    // Cause and reason of a failed system call with the given errno.
    static FileException FromErrno(int error, const QString& path, Cause fallback = Cause::Generic);

private:
    Cause m_cause;
    QString m_path;
    QString m_reason;
};

} // namespace platform
