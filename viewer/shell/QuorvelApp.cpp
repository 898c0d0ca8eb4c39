#include "shell/QuorvelApp.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/MessageBox.h"
#include "platform/ProcessTools.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#include "shell/QtRuntime.h"
#include "shell/ShellSettings.h"
#include "skin/Global.h"
#include "update/VersionFunctions.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QPageSetupDialog>
#include <QPrinter>

namespace
{
CQuorvelApp* g_theApp = nullptr;
} // namespace

QString CQuorvelApp::OleInitFailedText()
{
    return QString::fromUtf8("OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오.");
}

CQuorvelApp::Services CQuorvelApp::DefaultServices()
{
    Services s;
    // Captured frames and report snapshots are written as JPEG: without the encoder the program
    // cannot do what it is for.
    s.startImaging = [] { return QImageWriter::supportedImageFormats().contains("jpeg"); };
    s.startComponents = [] { return true; };
    s.ownProgramPath = &platform::OwnExecutablePath;
    s.createFrame = [] { return std::make_unique<CMainFrame>(); };
    return s;
}

CQuorvelApp::CQuorvelApp()
    : CQuorvelApp(DefaultServices())
{
}

CQuorvelApp::CQuorvelApp(Services services)
    : m_services(std::move(services))
{
    const Services defaults = DefaultServices();
    if (!m_services.startImaging)
        m_services.startImaging = defaults.startImaging;
    if (!m_services.startComponents)
        m_services.startComponents = defaults.startComponents;
    if (!m_services.ownProgramPath)
        m_services.ownProgramPath = defaults.ownProgramPath;
    if (!m_services.createFrame)
        m_services.createFrame = defaults.createFrame;
    // The application name of the framework's boxes and of the profile (string 57344).
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QtRuntime::InstallKoreanTranslations();
    QtRuntime::QuietWebEngineStartUp();
    g_theApp = this;
    Commands().On(ID_APP_ABOUT, [this] { OnAppAbout(); });
    Commands().On(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    platform::SetApplicationCommandTarget(this);
}

CQuorvelApp::~CQuorvelApp()
{
    if (platform::ApplicationCommandTarget() == this)
        platform::SetApplicationCommandTarget(nullptr);
    if (m_mainFrame && ApplicationMainFrame() == m_mainFrame.get())
        SetApplicationMainFrame(nullptr);
    m_mainFrame.reset();
    m_document.reset();
    if (g_theApp == this)
        g_theApp = nullptr;
}

CQuorvelApp* CQuorvelApp::Instance()
{
    return g_theApp;
}

int CQuorvelApp::IsNormalInstance()
{
    return UpdateHandOver::RoleOf(m_services.ownProgramPath(), &programFolder);
}

BOOL CQuorvelApp::InitInstance()
{
    // The update hand-over comes first, decided by the name of our own file.
    IsNormalInstance();
    if (UpdateHandOver::Run(m_services.ownProgramPath(), m_services.handOver)
        == UpdateHandOver::Outcome::EndProcess)
        return FALSE; // the new viewer runs now; this process ends without a window

    // Then the platform services.
    if (!m_services.startImaging()) {
        platform::AfxMessageBox(OleInitFailedText());
        return FALSE;
    }
    m_imagingStarted = true;
    if (!m_services.startComponents()) {
        platform::AfxMessageBox(OleInitFailedText());
        return FALSE;
    }
    m_componentsStarted = true;

    // Profile settings.
    m_recentFiles = ShellSettings::LoadRecentFiles(ShellSettings::kRecentFileCount);
    m_profileLoaded = true;

    // The skin store, before any skinned window is built.
    LoadSkinStore();

    // A new document with its frame, which is all the command line ever asks for.
    // The command line carries nothing else the viewer acts on.
    if (!OnFileNew())
        return FALSE;

    // Only now is the window shown.
    m_mainFrame->ShowWindow(SW_SHOW);
    m_mainFrame->update();
    return TRUE;
}

void CQuorvelApp::LoadSkinStore()
{
    g_global.LoadBitmaps();
    g_global.LoadIcons();
    g_global.SetColor(0, RGB(255, 0, 255)); // the transparent key
    g_global.SetColor(1, RGB(255, 255, 255));
    g_global.SetColor(2, RGB(51, 51, 51));
    g_global.SetColor(3, RGB(0, 0, 0));
    g_global.SetColor(4, RGB(178, 178, 178));
    // Asked before any main window exists, so in the program these make no font; the skinned
    // windows then use their own.
    g_global.CreateSkinFont(0, QStringLiteral("Arial"), 8, FALSE);
    g_global.CreateSkinFont(1, QStringLiteral("Arial"), 9, FALSE);
    g_global.CreateSkinFont(2, QStringLiteral("Arial"), 11, TRUE);
}

BOOL CQuorvelApp::OnFileNew()
{
    auto document = std::make_unique<CQuorvelDoc>();
    if (!document->OnNewDocument())
        return FALSE;
    std::unique_ptr<CMainFrame> frame = m_services.createFrame ? m_services.createFrame() : nullptr;
    if (!frame)
        return FALSE;
    frame->setWindowTitle(QStringLiteral("Quorvel"));

    platform::CreateContext context;
    context.m_pCurrentDoc = document.get();
    context.m_pCurrentFrame = frame.get();
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, &context))
        return FALSE;
    // Long operations of the document report to the frame's popup.
    document->SetProgressSink(frame->GetProgressViewer());
    // Printer set-up and printing share one printer.
    if (CPrintView* print = frame->GetPrintView())
        print->SetPrinter(GetPrinter());
    frame->InitialUpdateFrame(document.get());

    m_document = std::move(document);
    m_mainFrame = std::move(frame);
    // Windows made without a parent (the captured-frame viewer) find the frame through this.
    SetApplicationMainFrame(m_mainFrame.get());
    return TRUE;
}

int CQuorvelApp::ExitInstance(int exitCode)
{
    m_imagingStarted = false;
    m_componentsStarted = false;
    // Only a profile that was read is written back: a start that ended early keeps the list.
    if (m_profileLoaded)
        ShellSettings::SaveRecentFiles(m_recentFiles, ShellSettings::kRecentFileCount);
    return exitCode;
}

QString CQuorvelApp::AboutVersionText()
{
    return QStringLiteral("Quorvel S/W Version : ")
        + NormalizeVersion(GetVersionInfoString(nullptr, QStringLiteral("FileVersion")));
}

void CQuorvelApp::OnAppAbout()
{
    CAboutDlg about;
    about.versionText = AboutVersionText();
    about.DoModal();
}

QPrinter* CQuorvelApp::GetPrinter()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void CQuorvelApp::OnFilePrintSetup()
{
    QPageSetupDialog dialog(GetPrinter(), m_mainFrame.get());
    dialog.exec();
}
