#pragma once
// The web page of the map view: a silent browser. Script dialogs, console output, new windows and
// file choosers are refused without showing anything, so a broken or hostile page can neither
// block the viewer with a box nor open windows. The page has no channel back into the viewer.

#include <QWebEnginePage>

class MapPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit MapPage(QObject* parent = nullptr);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
        QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
        const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;
};
