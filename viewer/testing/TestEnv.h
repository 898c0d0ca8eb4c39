#pragma once
// Small scoped helpers for tests that depend on the time zone, the numeric locale or settings.

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class ScopedTz
{
public:
    explicit ScopedTz(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Switches LC_NUMERIC for the scope; Active() is false when the locale is not installed.
class ScopedNumericLocale
{
public:
    explicit ScopedNumericLocale(const char* name)
    {
        m_old = std::setlocale(LC_NUMERIC, nullptr);
        m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

// Settings written for one scope and removed again (the binary's settings already live in a
// temporary folder, see TestMain.cpp).
class ScopedSettings
{
public:
    ~ScopedSettings()
    {
        QSettings s(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
        s.clear();
        s.sync();
    }
    void Set(const QString& key, const QVariant& value)
    {
        QSettings s(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
        s.setValue(key, value);
        s.sync();
    }
};

// The media layer's wait limit (milliseconds) for one scope, through the variable that overrides
// the setting.
class ScopedMediaWaitLimit
{
public:
    explicit ScopedMediaWaitLimit(int ms)
        : m_saved(qgetenv("QUORVEL_MEDIA_TIMEOUT_MS"))
    {
        qputenv("QUORVEL_MEDIA_TIMEOUT_MS", QByteArray::number(ms));
    }
    ~ScopedMediaWaitLimit()
    {
        if (m_saved.isEmpty())
            qunsetenv("QUORVEL_MEDIA_TIMEOUT_MS");
        else
            qputenv("QUORVEL_MEDIA_TIMEOUT_MS", m_saved);
    }
    ScopedMediaWaitLimit(const ScopedMediaWaitLimit&) = delete;
    ScopedMediaWaitLimit& operator=(const ScopedMediaWaitLimit&) = delete;

private:
    QByteArray m_saved;
};
