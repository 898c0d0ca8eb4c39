#pragma once
// The program's own information box ("Quorvel - 정보창", information icon), shown through one
// place so that tests can record boxes instead of blocking on them.

#include <QString>

#include <functional>

class QWidget;

class ShellMessageBox {
public:
    struct Record {
        QWidget* owner = nullptr;
        QString text;
        QString caption;
    };
    // Receives every box while installed and returns the button pressed (IDOK...).
    using Interceptor = std::function<int(const Record&)>;

    static QString Caption();
    // Shows an information box with an OK button; returns IDOK.
    static int Information(QWidget* owner, const QString& text);
    // Shows the framework's standard box (no program caption), used for start-up failures.
    static int Standard(QWidget* owner, const QString& text);

    static void SetInterceptor(Interceptor interceptor);
};
