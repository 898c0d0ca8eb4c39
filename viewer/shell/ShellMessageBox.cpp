/*
 * Every program box goes through Show, which hands a Record to the installed interceptor and
 * returns its button, or else shows a modal information box with an OK button and returns IDOK.
 */
#include "shell/ShellMessageBox.h"

#include "platform/WinTypes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {
// A function-local static, built on first use; it stays empty until SetInterceptor installs a
// function.
ShellMessageBox::Interceptor& CurrentInterceptor()
{
    static ShellMessageBox::Interceptor interceptor;
    return interceptor;
}

int Show(QWidget* owner, const QString& text, const QString& caption)
{
    if (auto& i = CurrentInterceptor())
        return i(ShellMessageBox::Record{owner, text, caption});
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    box.exec();
    return IDOK;
}
} // namespace

QString ShellMessageBox::Caption()
{
    return QString::fromUtf8("Quorvel - 정보창");
}

int ShellMessageBox::Information(QWidget* owner, const QString& text)
{
    return Show(owner, text, Caption());
}

int ShellMessageBox::Standard(QWidget* owner, const QString& text)
{
    return Show(owner, text, QStringLiteral("Quorvel"));
}

void ShellMessageBox::SetInterceptor(Interceptor interceptor)
{
    CurrentInterceptor() = std::move(interceptor);
}
