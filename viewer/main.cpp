#include <QApplication>
#include <QLabel>

// Until the skinned main frame is in place the program opens a plain window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Quorvel"));
    label.resize(1024, 768);
    label.show();
    return app.exec();
}
