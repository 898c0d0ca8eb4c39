#pragma once
// The viewer's application object. Start-up completes or cleans up a pending self-update (the
// hand-over between the viewer and its downloaded copy), starts the imaging and component
// services, reads the profile settings, fills the skin store, creates the document with the main
// frame and its views (the single-document template) and shows the main window; shutdown stops
// what start-up started and saves the profile settings.
//
// The QApplication (platform::Application) is created by main() before this object; this object
// runs InitInstance before the event loop and ExitInstance after it.

#include "platform/Command.h"
#include "platform/CommandIds.h"
#include "platform/WinTypes.h"
#include "shell/UpdateHandOver.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CMainFrame;
class CQuorvelDoc;
class QPrinter;

// The last stop of every command the frame routes (About, printer set-up).
class CQuorvelApp : public platform::CommandTarget
{
public:
    static constexpr UINT ID_APP_ABOUT = ::ID_APP_ABOUT;
    static constexpr UINT ID_FILE_PRINT_SETUP = ::ID_FILE_PRINT_SETUP;
    static constexpr UINT IDR_MAINFRAME = 128;
    static constexpr UINT IDP_OLE_INIT_FAILED = 101;
    // The text of IDP_OLE_INIT_FAILED, shown by the framework's box when a start-up service fails.
    static QString OleInitFailedText();

    // The platform services whose start can fail, and where the program file is; tests replace
    // them.
    struct Services {
        // Image encoding (JPEG frames, report snapshots).
        std::function<bool()> startImaging;
        // The embedded-component services (the map page's browser).
        std::function<bool()> startComponents;
        // The absolute path of the running program file, empty when unknown.
        std::function<QString()> ownProgramPath;
        UpdateHandOver::Services handOver;
        // Makes the main frame (the template's frame class).
        std::function<std::unique_ptr<CMainFrame>()> createFrame;
    };
    static Services DefaultServices();

    CQuorvelApp();
    explicit CQuorvelApp(Services services);
    ~CQuorvelApp() override;
    CQuorvelApp(const CQuorvelApp&) = delete;
    CQuorvelApp& operator=(const CQuorvelApp&) = delete;

    // The one application object while it exists, else null.
    static CQuorvelApp* Instance();

    // FALSE ends the program (then ExitInstance still runs).
    BOOL InitInstance();
    // Stops what InitInstance started, saves the profile settings; returns exitCode.
    int ExitInstance(int exitCode);

    // 1 normal viewer, 0 update copy; sets programFolder.
    int IsNormalInstance();

    // The commands the application handles itself; FALSE for any other id.
    using platform::CommandTarget::OnCmdMsg;
    BOOL OnCmdMsg(UINT id) { return OnCmdMsg(id, nullptr); }
    void OnAppAbout();
    void OnFilePrintSetup();

    // "Quorvel S/W Version : " and the program's normalised file version.
    static QString AboutVersionText();

    CMainFrame* GetMainWnd() const { return m_mainFrame.get(); }
    CQuorvelDoc* GetDocument() const { return m_document.get(); }
    QPrinter* GetPrinter();
    const QStringList& RecentFiles() const { return m_recentFiles; }

    // The folder of the running program file with a trailing separator; empty when unknown.
    QString programFolder;

private:
    // The single-document template's new document: document, frame with its layout and views,
    // initial update. FALSE when any of it fails.
    BOOL OnFileNew();
    void LoadSkinStore();

    Services m_services;
    bool m_imagingStarted = false;
    bool m_componentsStarted = false;
    bool m_profileLoaded = false;
    QStringList m_recentFiles;
    // The document outlives the frame whose views show it.
    std::unique_ptr<CQuorvelDoc> m_document;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
};
