#include "platform/Application.h"

#include "platform/Exception.h"
#include "platform/HeapPolicy.h"
#include "platform/MessageBox.h"

namespace platform
{

namespace
{
// A box shown for one exception runs its own event loop; an exception raised while it is up
// must not stack a second box on the first.
int g_reporting = 0;
}

namespace
{
// Runs before QApplication starts any thread of its own.
int& WithHeapPolicy(int& argc)
{
    HeapPolicy::Apply();
    return argc;
}
} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(WithHeapPolicy(argc), argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    return RunGuarded([&] { return QApplication::notify(receiver, event); });
}

bool Application::RunGuarded(const std::function<bool()>& step)
{
    try {
        return step();
    } catch (const Exception& e) {
        ReportException(e.GetErrorMessage());
    } catch (const std::exception& e) {
        ReportException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportException(QString::fromUtf8("알 수 없는 오류가 발생했습니다."));
    }
    return false;
}

void Application::ReportException(const QString& message)
{
    if (g_reporting > 0) {
        qWarning("exception while reporting another: %s", qPrintable(message));
        return;
    }
    ++g_reporting;
    try {
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
        qWarning("exception while reporting: %s", qPrintable(message));
    }
    --g_reporting;
}

} // namespace platform
