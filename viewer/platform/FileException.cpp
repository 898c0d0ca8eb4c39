#include "platform/FileException.h"

#include <cerrno>
#include <cstring>

namespace platform
{

// ENOENT and ENOTDIR map to NotFound, EACCES and EPERM to AccessDenied, and any other value keeps
// the fallback; the reason is strerror's text.
FileException FileException::FromErrno(int error, const QString& path, Cause fallback)
{
    Cause cause = fallback;
    if (error == ENOENT || error == ENOTDIR)
        cause = Cause::NotFound;
    else if (error == EACCES || error == EPERM)
        cause = Cause::AccessDenied;
    return FileException(cause, path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace platform
