/*
 * Builds the map pane's page by installing the map scheme handler on the page's profile, switching
 * off scroll bars, script windows, clipboard access and focus on navigation, and answering each
 * script or browser request with nothing.
 */
#include "views/MapPage.h"

#include "views/MapSchemeHandler.h"

#include <QWebEngineSettings>

MapPage::MapPage(QObject* parent)
    : QWebEnginePage(parent)
{
    // Calling this for every page is harmless: Install does nothing for a profile that already
    // answers the scheme.
    MapSchemeHandler::Install(profile());
    // The pane is small and fixed: no scroll bars, no error pages over the pictures.
    settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

void MapPage::javaScriptAlert(const QUrl&, const QString&) { }

bool MapPage::javaScriptConfirm(const QUrl&, const QString&)
{
    // False answers each confirm box as cancelled.
    return false;
}

bool MapPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    // False reports the prompt as dismissed, and result is left untouched.
    return false;
}

void MapPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) { }

QWebEnginePage* MapPage::createWindow(WebWindowType)
{
    // A null page means no new window or tab is opened.
    return nullptr;
}

QStringList MapPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    // An empty list means no file is chosen.
    return {};
}
