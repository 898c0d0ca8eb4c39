// Runs platform::Application as the process's application object and throws from event
// handlers, so that the platform tests can check, in a process of its own, that the
// application's event-dispatch boundary catches every exception, reports it with the standard
// box and keeps the event loop running. Each box is printed as one line
// "box<TAB>caption<TAB>text<TAB>icon"; the last line "done <n>" tells how many events were
// handled after the throws.
//
//   QT_QPA_PLATFORM=offscreen eventguard

#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

namespace
{

const QEvent::Type kThrowLayer = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type kThrowStd = static_cast<QEvent::Type>(QEvent::User + 2);
const QEvent::Type kThrowOther = static_cast<QEvent::Type>(QEvent::User + 3);
const QEvent::Type kCount = static_cast<QEvent::Type>(QEvent::User + 4);

class Thrower : public QWidget
{
public:
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == kThrowLayer)
            throw platform::Exception(QString::fromUtf8("파일을 열 수 없습니다."));
        if (e->type() == kThrowStd)
            throw std::runtime_error("standard failure");
        if (e->type() == kThrowOther)
            throw 42;
        if (e->type() == kCount) {
            ++handled;
            return true;
        }
        return QWidget::event(e);
    }
};

void Print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    platform::Application app(argc, argv);
    platform::MessageBoxInterceptor boxes;
    boxes.SetOnShow([](const platform::MessageBoxRecord& r) {
        Print(QStringLiteral("box\t%1\t%2\t%3").arg(r.caption, r.text).arg(static_cast<int>(r.icon)));
    });

    Thrower target;
    // Posted events: each throws inside the event loop, which must go on to the next one.
    QCoreApplication::postEvent(&target, new QEvent(kThrowLayer));
    QCoreApplication::postEvent(&target, new QEvent(kCount));
    QCoreApplication::postEvent(&target, new QEvent(kThrowStd));
    QCoreApplication::postEvent(&target, new QEvent(kCount));
    QCoreApplication::postEvent(&target, new QEvent(kThrowOther));
    // A timer's slot that throws.
    QTimer::singleShot(0, &target, [] { throw platform::Exception(QStringLiteral("timer")); });
    QTimer::singleShot(0, &target, [&] {
        // A synchronous send: notify() reports and answers false, the caller goes on.
        QEvent sent(kThrowStd);
        const bool result = QCoreApplication::sendEvent(&target, &sent);
        Print(QStringLiteral("send %1").arg(result ? QStringLiteral("true") : QStringLiteral("false")));
        QCoreApplication::postEvent(&target, new QEvent(kCount));
        QTimer::singleShot(0, &app, [&] {
            Print(QStringLiteral("done %1").arg(target.handled));
            QCoreApplication::exit(0);
        });
    });
    return app.exec();
}
