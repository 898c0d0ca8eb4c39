#pragma once
// The viewer's QApplication. Its notify() is the event-dispatch boundary: an exception that no
// code of an operation caught (platform::Exception, any std::exception, anything else) ends that
// operation there and is reported with the framework's standard message box, so that no
// exception ever crosses Qt's event loop.

#include <QApplication>

#include <functional>

namespace platform
{

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs one dispatch step under the boundary's rules: the step's result, or false after an
    // exception was caught and reported. notify() is written on it; callbacks that run outside
    // an event (e.g. a worker's result handed to the user-interface thread) may use it too.
    static bool RunGuarded(const std::function<bool()>& step);

    // Shows the standard box for a caught exception (texts of platform::Exception as they are,
    // others with a generic text).
    static void ReportException(const QString& message);
};

} // namespace platform
