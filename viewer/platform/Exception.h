#pragma once
// Base of the exceptions our layer raises where the viewer's operations are allowed to fail
// "through the framework": nothing in the operation catches them, the event dispatch boundary
// does, ends the operation and shows the standard message box with GetErrorMessage().

#include <QString>
#include <exception>
#include <string>

namespace platform
{

class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    {
    }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    virtual QString GetErrorMessage() const { return m_message; }

private:
    QString m_message;
    std::string m_utf8;
};

} // namespace platform
