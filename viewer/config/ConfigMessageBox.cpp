/*
 * Routes every box of the settings dialog through ShowBox, which hands the box to the innermost
 * installed interceptor instead of showing it. Interceptors chain through m_previous: each
 * constructor puts itself in the global pointer and its destructor restores the previous one, so
 * they must be destroyed in reverse order of creation.
 */
#include "config/ConfigMessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace
{

ConfigMessageBoxInterceptor* g_interceptor = nullptr;

bool NobodyCanAnswer()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
}

void ShowBox(QWidget* owner, const QString& text, const QString& caption, bool error)
{
    if (g_interceptor) {
        g_interceptor->Add({ owner, text, caption, error });
        return;
    }
    if (NobodyCanAnswer())
        return; // a box nobody can see would block forever
    QMessageBox box(
        error ? QMessageBox::Warning : QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

} // namespace

QString ConfigMessageBox::Caption()
{
    return QString::fromUtf8("Quorvel - 정보창");
}

void ConfigMessageBox::Show(QWidget* owner, const QString& text)
{
    ShowBox(owner, text, Caption(), false);
}

void ConfigMessageBox::ShowError(QWidget* owner, const QString& text)
{
    // Falls back to a fixed caption when the application has no name set.
    ShowBox(owner, text,
        QApplication::applicationName().isEmpty() ? QStringLiteral("Quorvel")
                                                  : QApplication::applicationName(),
        true);
}

ConfigMessageBoxInterceptor::ConfigMessageBoxInterceptor()
    : m_previous(g_interceptor)
{
    g_interceptor = this;
}

ConfigMessageBoxInterceptor::~ConfigMessageBoxInterceptor()
{
    g_interceptor = m_previous;
}

QStringList ConfigMessageBoxInterceptor::Texts() const
{
    QStringList texts;
    // Only the texts, in the order the boxes were raised.
    for (const Record& r : m_records)
        texts.append(r.text);
    return texts;
}

ConfigMessageBoxInterceptor* ConfigMessageBoxInterceptor::Current()
{
    return g_interceptor;
}
