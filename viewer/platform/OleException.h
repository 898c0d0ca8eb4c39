#pragma once
// The exception a failed conversion of the OLE/automation kind raises (for example a calendar
// time that cannot exist). It carries the HRESULT the caller would have seen.

#include "platform/Exception.h"
#include "platform/WinTypes.h"

namespace platform
{

class OleException : public Exception
{
public:
    explicit OleException(HRESULT code, QString message = {})
        : Exception(message.isEmpty() ? DefaultMessage(code) : std::move(message))
        , m_code(code)
    {
    }
    HRESULT GetCode() const { return m_code; }

private:
    static QString DefaultMessage(HRESULT code)
    {
        return QStringLiteral("OLE error 0x%1")
            .arg(static_cast<std::uint32_t>(code), 8, 16, QLatin1Char('0'));
    }
    HRESULT m_code;
};

} // namespace platform
