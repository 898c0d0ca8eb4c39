// The application object's event-dispatch boundary. The test process already has its own
// QApplication, so the boundary runs as the application object of a process of its own
// (tools/skindemo/eventguard), whose event handlers throw.

#include "platform/MessageBox.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

TEST(ApplicationTest, NotifyCatchesEveryExceptionAndTheLoopGoesOn)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(QUORVEL_BINARY_DIR "/tools/skindemo/eventguard"), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    const QStringList lines
        = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // The standard box carries the application's name: the probe's own.
    const QString caption = QStringLiteral("eventguard");
    const QString warning = QString::number(static_cast<int>(platform::MessageIcon::Warning));
    auto box = [&](const QString& text) { return QStringList { "box", caption, text, warning }.join('\t'); };
    const QStringList expected = {
        box(QString::fromUtf8("파일을 열 수 없습니다.")), // the layer's exception: its own text
        box(QStringLiteral("standard failure")), // any std::exception: its what()
        box(QString::fromUtf8("알 수 없는 오류가 발생했습니다.")), // anything else
        box(QStringLiteral("timer")), // thrown from a timer's slot
        box(QStringLiteral("standard failure")), // thrown in a synchronous send...
        QStringLiteral("send false"), // ...which answers false to its caller
        QStringLiteral("done 3"), // every event between and after the throws was handled
    };
    EXPECT_EQ(lines, expected) << err.toStdString();
}
