// The main frame's commands (its caption menus, their accelerators and the operations other views call).

#include "catalogue/CatalogueSettings.h"
#include "catalogue/QuorvelDoc.h"
#include "config/BlackBoxConfigurator.h"
#include "platform/Application.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"
#include "playback/FrameImage.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"
#include "playback/PlayControlView.h"
#include "shell/MainFrame.h"
#include "shell/QuorvelApp.h"
#include "shell/UpdateHandOver.h"
#include "update/UpdateDialog.h"
#include "update/UpdateSignature.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <exception>

namespace
{
// Converts the UTF-8 literals of this file (the Korean menu and message texts) to QString; every
// visible text here passes through it.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The media name of a recording: its file name without the last extension. Only the name is
// ever used, so whatever the card's path holds, files are made inside the chosen folder.
QString MediaName(const QString& mediaPath)
{
    // QFileInfo::fileName drops every folder part, so only the last component is kept:
    // "cards/clip.front.avi" gives "clip.front.avi", then "clip.front" below.
    const QString name = QFileInfo(mediaPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // With no dot the whole name is returned ("clip" stays "clip"); a name that starts with its
    // only dot, such as ".avi", gives an empty name, which OnExportGpx reports as a failure.
    return dot < 0 ? name : name.left(dot);
}
} // namespace

// Extends the skin's base menu in place; popups[0] to popups[4] are taken as File, Play, Screen,
// Map and Help, so the base menu must have at least five top-level popups.
std::unique_ptr<QMenu> CMainFrame::LoadSkinMenu()
{
    auto menu = CSkinFrameWnd::LoadSkinMenu();
    const auto popups = menu->actions();
    using platform::AddCommand;

    QMenu* file = popups[0]->menu();
    AddCommand(file, ID_SELECT_FOLDER, Text("폴더 지정"));
    AddCommand(file, ID_RECORDER_SETTINGS, Text("블랙박스 설정"));
    AddCommand(file, ID_FILE_PRINT, Text("인쇄(&P)...\tCtrl+P"));
    AddCommand(file, ID_FILE_PRINT_PREVIEW, Text("인쇄 미리 보기(&V)"));
    AddCommand(file, ID_FILE_PRINT_SETUP, Text("인쇄 설정(&R)..."));
    AddCommand(file, ID_APP_EXIT, Text("끝내기(&X)"));

    QMenu* play = popups[1]->menu();
    AddCommand(play, ID_PLAY, Text("재생"));
    AddCommand(play, ID_REVERSE_PLAY, Text("역재생"));
    AddCommand(play, ID_PAUSE, Text("일시정지"));
    QMenu* speed = play->addMenu(Text("배속"));
    // The six speed entries get ids ID_SPEED_1X + 0 to + 5, matching the range handler in
    // SetUpCommands that turns the id back into an index 0 (1x) to 5 (32x).
    const char* speeds[] = { "1x", "2x", "4x", "8x", "16x", "32x" };
    for (UINT i = 0; i < 6; ++i)
        AddCommand(speed, ID_SPEED_1X + i, Text(speeds[i]));
    AddCommand(play, ID_FRAME_FORWARD, Text("프레임 앞으로"));
    AddCommand(play, ID_FRAME_BACK, Text("프레임 뒤로"));
    AddCommand(play, ID_GO_START, Text("처음으로"));
    AddCommand(play, ID_GO_END, Text("끝으로"));
    // Checkable so the update handler's SetCheck can show whether continuous play is on.
    AddCommand(play, ID_CONTINUOUS_PLAY, Text("연속재생"))->setCheckable(true);

    QMenu* screen = popups[2]->menu();
    AddCommand(screen, ID_SINGLE_VIEW, Text("단일 화면 보기"));
    QMenu* multi = screen->addMenu(Text("다중 화면 보기"));
    AddCommand(multi, ID_MULTI_VIEW_4, Text("x4"));
    AddCommand(multi, ID_MULTI_VIEW_9, Text("x9"));
    AddCommand(multi, ID_MULTI_VIEW_16, Text("x16"));
    AddCommand(multi, ID_MULTI_VIEW_25, Text("x25"));
    AddCommand(screen, ID_SAVE_IMAGE, Text("이미지 저장"));

    QMenu* map = popups[3]->menu();
    AddCommand(map, ID_NAVER_MAP, Text("네이버지도"));
    AddCommand(map, ID_GOOGLE_MAP, Text("구글맵"));
    // Starts disabled; the update handler registered in SetUpCommands enables it once the document
    // shows no position.
    AddCommand(map, ID_POSITION_DISPLAY_ON, Text("위치 표시 켜기"))->setEnabled(false);
    AddCommand(map, ID_POSITION_DISPLAY_OFF, Text("위치 표시 끄기"));
    AddCommand(map, ID_EXPORT_GPX, Text("구글어스변환"));

    QMenu* help = popups[4]->menu();
    QMenu* update = help->addMenu(Text("업데이트"));
    AddCommand(update, ID_SOFTWARE_UPDATE, Text("Quorvel S/W"));
    AddCommand(help, ID_APP_ABOUT, Text("Quorvel 정보(&A)..."));
    return menu;
}

// Builds the frame's keyboard table; several entries (save, new, open, undo, cut, copy, paste)
// only produce command ids, and any effect depends on some handler taking them.
platform::AcceleratorTable CMainFrame::LoadAccelerators()
{
    using namespace platform;
    AcceleratorTable table;
    table.Add('P', FCONTROL, ID_FILE_PRINT);
    table.Add('S', FCONTROL, ID_FILE_SAVE);
    table.Add('N', FCONTROL, ID_FILE_NEW);
    table.Add('O', FCONTROL, ID_FILE_OPEN);
    table.Add('Z', FCONTROL, ID_EDIT_UNDO);
    // Alt+Backspace is a second key for undo, as Shift+Delete, Ctrl+Insert and Shift+Insert are
    // for cut, copy and paste.
    table.Add(VK_BACK, FALT, ID_EDIT_UNDO);
    table.Add('X', FCONTROL, ID_EDIT_CUT);
    table.Add(VK_DELETE, FSHIFT, ID_EDIT_CUT);
    table.Add('C', FCONTROL, ID_EDIT_COPY);
    table.Add(VK_INSERT, FCONTROL, ID_EDIT_COPY);
    table.Add('V', FCONTROL, ID_EDIT_PASTE);
    table.Add(VK_INSERT, FSHIFT, ID_EDIT_PASTE);
    // F6 and Shift+F6 cycle the views through ActivateNextPane.
    table.Add(VK_F6, 0, ID_NEXT_PANE);
    table.Add(VK_F6, FSHIFT, ID_PREV_PANE);
    return table;
}

// Registers a handler and, where needed, an update handler for each command of the menus and
// accelerators; update handlers decide enabled and checked state each time the UI is refreshed.
void CMainFrame::SetUpCommands()
{
    platform::CommandMap& map = Commands();
    map.On(ID_SELECT_FOLDER, [this] { OnSelectFolder(); });
    // Another folder would refill the list under a copy that is under way.
    map.OnUpdate(ID_SELECT_FOLDER, [this](platform::CmdUI& ui) {
        const CContentListView* list = GetContentListView();
        ui.Enable(!(list && list->IsCopying()));
    });
    map.On(ID_RECORDER_SETTINGS, [this] { OnRecorderSettings(); });
    map.On(ID_FILE_PRINT, [this] { OnFilePrint(); });
    map.On(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    map.On(ID_APP_EXIT, [this] { PostMessage(WM_CLOSE); });
    map.On(ID_PLAY, [this] { OnPlay(); });
    map.OnUpdate(ID_PLAY, [this](platform::CmdUI& ui) { OnUpdatePlay(ui); });
    map.On(ID_REVERSE_PLAY, [this] { OnReversePlay(); });
    map.OnUpdate(ID_REVERSE_PLAY, [this](platform::CmdUI& ui) { OnUpdatePlay(ui); });
    map.On(ID_PAUSE, [this] { OnPause(); });
    // The id range is contiguous, so subtracting ID_SPEED_1X yields the speed index passed to the
    // play control bar.
    map.OnRange(ID_SPEED_1X, ID_SPEED_32X, [this](UINT id) { OnSpeed(static_cast<int>(id - ID_SPEED_1X)); });
    map.On(ID_FRAME_FORWARD, [this] { OnFrameForward(); });
    map.On(ID_FRAME_BACK, [this] { OnFrameBack(); });
    map.On(ID_GO_START, [this] { OnGoStart(); });
    map.On(ID_GO_END, [this] { OnGoEnd(); });
    // Toggles: a value of 1 becomes 0, and any other value becomes 1.
    map.On(ID_CONTINUOUS_PLAY, [this] { SetContinuousPlay(m_continuousPlay == 1 ? 0 : 1); });
    map.OnUpdate(ID_CONTINUOUS_PLAY, [this](platform::CmdUI& ui) { ui.SetCheck(m_continuousPlay == 1); });
    map.On(ID_SINGLE_VIEW, [this] { OnSingleView(); });
    map.On(ID_MULTI_VIEW_4, [this] { OnMultiView4(); });
    map.On(ID_MULTI_VIEW_9, [this] { OnMultiView9(); });
    map.On(ID_MULTI_VIEW_16, [this] { OnMultiView16(); });
    map.On(ID_MULTI_VIEW_25, [this] { OnMultiView25(); });
    map.On(ID_SAVE_IMAGE, [this] { OnSaveImage(); });
    // The map page is the configured map host followed by a fixed page path; OnMapPage stores it
    // in the document and reloads the map view.
    map.On(ID_NAVER_MAP, [this] {
        OnMapPage(CatalogueSettings::MapHost() + QStringLiteral("/quorvel_mapview/naver_map.html"));
    });
    map.On(ID_GOOGLE_MAP, [this] {
        OnMapPage(CatalogueSettings::MapHost() + QStringLiteral("/quorvel_mapview/google_map_world.html"));
    });
    // Both position commands do nothing without a document, and their update handlers keep them
    // disabled then.
    map.On(ID_POSITION_DISPLAY_ON, [this] {
        if (m_pDocument)
            m_pDocument->SetShowPosition(1);
    });
    map.OnUpdate(ID_POSITION_DISPLAY_ON,
        [this](platform::CmdUI& ui) { ui.Enable(m_pDocument && m_pDocument->GetShowPosition() == 0); });
    map.On(ID_POSITION_DISPLAY_OFF, [this] {
        if (m_pDocument)
            m_pDocument->SetShowPosition(0);
    });
    map.OnUpdate(ID_POSITION_DISPLAY_OFF,
        [this](platform::CmdUI& ui) { ui.Enable(m_pDocument && m_pDocument->GetShowPosition() != 0); });
    map.On(ID_EXPORT_GPX, [this] { OnExportGpx(); });
    map.On(ID_SOFTWARE_UPDATE, [this] { OnSoftwareUpdate(); });
    map.On(ID_NEXT_PANE, [this] { ActivateNextPane(false); });
    map.On(ID_PREV_PANE, [this] { ActivateNextPane(true); });
    // Ctrl+S, Ctrl+N, Ctrl+O, Ctrl+Z and the edit keys have no handler here: the document stores
    // nothing, so a save would only make an empty file; the map view answers the edit keys while
    // it is the active view.
    SetAccelerators(LoadAccelerators());
}

void CMainFrame::ActivateNextPane(bool previous)
{
    // The views in the order F6 visits them: the left column, then the right one.
    QWidget* order[] = { GetContentListView(), GetMapView(), GetMediaPlayView(), GetPlayControlView(),
        GetAccelSensorGraphView() };
    const int n = static_cast<int>(std::size(order));
    int current = -1;
    // Finds which entry is the active view; current stays -1 when the active view is none of them,
    // or the array holds null views.
    for (int i = 0; i < n; ++i) {
        if (order[i] && order[i] == GetActiveView())
            current = i;
    }
    for (int step = 1; step <= n; ++step) {
        // The base is the current index, or a virtual start just outside the list when none is
        // active, so F6 lands on the first view and Shift+F6 on the last. With n = 5: no active
        // view and forward gives (-1 + 1 + 10) % 5 = 0; backward gives (0 - 1 + 10) % 5 = 4;
        // current 4 forward wraps to 0. Adding 2n keeps the sum non-negative, since it is never
        // below -n.
        const int i = ((current < 0 ? (previous ? 0 : -1) : current) + (previous ? -step : step) + 2 * n) % n;
        // Null views are skipped by trying the next step; if all five are null nothing is
        // activated.
        if (order[i]) {
            SetActiveView(order[i]);
            order[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CMainFrame::TellNoContent()
{
    platform::ShowAppMessage(this, Text("재생중인 컨텐츠가 없습니다."));
}

// Content counts as open when the document exists and has a current recording index of zero or
// more; otherwise the user is told and false is returned.
bool CMainFrame::ContentOpenOrTell()
{
    if (m_pDocument && m_pDocument->GetCurrentIndex() >= 0)
        return true;
    TellNoContent();
    return false;
}

// Returns 0 after showing a message when nothing is playing, or when the multi-pane layout has no
// selected pane; returns 1 otherwise, including the single-pane layout and a missing play view.
int CMainFrame::CheckContent()
{
    if (!ContentOpenOrTell())
        return 0;
    CMediaPlayView* video = GetMediaPlayView();
    if (!video || !video->IsMultiView())
        return 1;
    int selected = 0;
    for (int i = 0; i < video->GetPaneCount(); ++i) {
        if (video->GetPane(i)->IsPaneSelected())
            selected = 1;
    }
    if (selected)
        return 1;
    platform::ShowAppMessage(this, Text("선택된 이미지가 없습니다."));
    return 0;
}

void CMainFrame::OnSelectFolder()
{
    // A copy in progress makes the list refuse, so the folder is not changed under it.
    if (CContentListView* list = GetContentListView(); list && list->RefuseWhileCopying())
        return;
    const std::optional<QString> chosen
        = platform::BrowseForFolder(this, Text("데이터를 읽어들일 폴더를 지정합니다."));
    // A cancelled browse and a missing document both leave the current folder and catalogue as
    // they are.
    if (!chosen || !m_pDocument)
        return;
    m_pDocument->SetFolder(*chosen);
    ReloadFolder();
}

void CMainFrame::OnRecorderSettings()
{
    // The recorder settings dialog has no parent window and runs modally until closed.
    CBlackBoxConfigurator dialog(nullptr);
    dialog.DoModal();
}

void CMainFrame::ReloadFolder()
{
    if (!m_pDocument)
        return;
    // Whatever fails on the way, every step still runs: the document holds the new catalogue
    // (as far as the scan got), so the views must let go of the old one and the list must show
    // exactly the new one, and the popup must go. The first failure is told once, at the end.
    std::exception_ptr failure;
    // Wraps each step so an exception is caught and only the first one is kept; later failures are
    // swallowed because the first is the one reported.
    const auto step = [&failure](const auto& action) {
        try {
            action();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    // The progress values are fixed milestones: 5 before the scan, 72 after it, then 78, 84, 90
    // and 98 as each view is reset, and 100 before hiding.
    m_wndProgress.SetProgress(0);
    m_wndProgress.ShowWindow(SW_SHOW);
    m_wndProgress.SetProgress(5);
    step([this] { m_pDocument->ReloadRecordings(); });
    m_wndProgress.SetProgress(72);
    step([this] {
        if (CMediaPlayView* video = GetMediaPlayView())
            video->CloseMedia(FALSE);
    });
    m_wndProgress.SetProgress(78);
    step([this] {
        if (auto* list = GetContentListView())
            list->ClearList();
    });
    m_wndProgress.SetProgress(84);
    step([this] {
        if (auto* map = GetMapView())
            map->DrawWholeRoute();
    });
    m_wndProgress.SetProgress(90);
    step([this] {
        if (auto* graph = GetAccelSensorGraphView())
            graph->ResetGraph();
    });
    m_wndProgress.SetProgress(98);
    step([this] { m_pDocument->UpdateAllViews(nullptr, 0, nullptr); });
    m_wndProgress.SetProgress(100);
    m_wndProgress.ShowWindow(SW_HIDE);
    if (failure) {
        // The standard box, here rather than at the event's end: a delete goes on after the
        // reload (it opens the recording that was current again).
        platform::Application::RunGuarded([&failure]() -> bool { std::rethrow_exception(failure); });
    }
}

void CMainFrame::OnFilePrint()
{
    // Printing needs content and, in the multi-pane layout, a selected pane; playback is paused
    // before the print view receives the command.
    if (!CheckContent())
        return;
    if (CMediaPlayView* video = GetMediaPlayView())
        video->PausePlayback();
    if (CPrintView* print = GetPrintView())
        print->SendMessage(WM_COMMAND, ID_FILE_PRINT);
}

void CMainFrame::OnFilePrintPreview()
{
    if (!CheckContent())
        return;
    if (CMediaPlayView* video = GetMediaPlayView())
        video->PausePlayback();
    if (CPrintView* print = GetPrintView())
        print->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
}

// Shared by play and reverse play: both are enabled only when a play view exists and it is in the
// single-pane layout.
void CMainFrame::OnUpdatePlay(platform::CmdUI& ui)
{
    CMediaPlayView* video = GetMediaPlayView();
    ui.Enable(video && !video->IsMultiView());
}

void CMainFrame::OnPlay()
{
    if (CMediaPlayView* video = GetMediaPlayView())
        video->PlayInDirection(false);
}

void CMainFrame::OnReversePlay()
{
    if (CMediaPlayView* video = GetMediaPlayView())
        video->PlayInDirection(true);
}

void CMainFrame::OnPause()
{
    if (CMediaPlayView* video = GetMediaPlayView())
        video->PausePlayback();
}

void CMainFrame::OnSpeed(int index)
{
    if (CPlayControlView* bar = GetPlayControlView())
        bar->SetSpeedIndex(index);
}

void CMainFrame::OnFrameForward()
{
    if (!m_pDocument)
        return;
    const std::int64_t position = m_pDocument->GetCurrentFrame();
    // Advances only while the position is below the document's frame count; views are refreshed
    // only when the frame changed.
    if (position < m_pDocument->GetFrameCount()) {
        m_pDocument->SetCurrentFrame(position + 1);
        m_pDocument->UpdateAllViews(GetContentListView(), 0, nullptr);
    }
}

void CMainFrame::OnFrameBack()
{
    if (!m_pDocument)
        return;
    const std::int64_t position = m_pDocument->GetCurrentFrame();
    // Stops at frame 0, so going back from the first frame does nothing.
    if (position > 0) {
        m_pDocument->SetCurrentFrame(position - 1);
        m_pDocument->UpdateAllViews(GetContentListView(), 0, nullptr);
    }
}

void CMainFrame::OnGoStart()
{
    if (CMediaPlayView* video = GetMediaPlayView())
        video->GoToStart();
}

void CMainFrame::OnGoEnd()
{
    if (CMediaPlayView* video = GetMediaPlayView())
        video->GoToEnd();
}

// Layout changes need an open recording; the last argument passed to SetLayout is TRUE for every
// layout command.
void CMainFrame::SetLayoutChecked(BOOL multi, int panes)
{
    if (!ContentOpenOrTell())
        return;
    if (CMediaPlayView* video = GetMediaPlayView())
        video->SetLayout(multi, panes, TRUE);
}

void CMainFrame::OnSingleView()
{
    SetLayoutChecked(FALSE, 1);
}

void CMainFrame::OnMultiView4()
{
    SetLayoutChecked(TRUE, 4);
}

void CMainFrame::OnMultiView9()
{
    SetLayoutChecked(TRUE, 9);
}

void CMainFrame::OnMultiView16()
{
    SetLayoutChecked(TRUE, 16);
}

void CMainFrame::OnMultiView25()
{
    SetLayoutChecked(TRUE, 25);
}

// Returns false when there is no player, no windowless control, the capture call fails or the
// image is empty; otherwise the result of writing the image.
bool CMainFrame::CaptureAndSave(CGraphPlayer* player, const QString& folder, const QString& mediaPath)
{
    QImage image;
    if (!player || !player->HasWindowlessControl()
        || FAILED(player->GetWindowlessControl()->GetCurrentImage(&image)) || image.isNull())
        return false;
    // Starts at 0, so the file name uses 0 if GetCurrentFrame leaves it unchanged.
    LONGLONG frame = 0;
    player->GetCurrentFrame(&frame);
    // The file path is built from the folder, the recording path and the frame number; only S_OK
    // counts as saved.
    return SaveFrameImage(image, MakeFrameImagePath(folder, mediaPath, frame)) == S_OK;
}

void CMainFrame::OnSaveImage()
{
    if (!CheckContent())
        return;
    const std::optional<QString> folder = BrowseImageFolder(this);
    if (!folder)
        return;
    CMediaPlayView* video = GetMediaPlayView();
    if (!video)
        return;
    // Paused before capturing so the saved frames are the ones on screen.
    video->PausePlayback();
    const QString mediaPath = m_pDocument->GetCurrentPath();
    bool allSaved = true;
    bool saveError = false;
    // In the multi-pane layout each selected pane is saved on its own, and one failure marks the
    // whole request as failed while the other panes are still attempted.
    if (video->IsMultiView()) {
        for (int i = 0; i < video->GetPaneCount(); ++i) {
            CMultiPlayView* pane = video->GetPane(i);
            if (!pane->IsPaneSelected())
                continue;
            if (!CaptureAndSave(pane->GetPlayer(), *folder, mediaPath)) {
                // A frame that cannot be captured is as much a failure as one that cannot be
                // written: the user asked for it and gets no file.
                allSaved = false;
                saveError = true;
            }
        }
    } else {
        // The single-pane layout can pass CheckContent with its player closed; that case gets the
        // no-content message and no folder is written to.
        if (video->GetPlayState() == PlayViewClosed) {
            TellNoContent();
            return;
        }
        if (!CaptureAndSave(video->GetPlayer(), *folder, mediaPath)) {
            allSaved = false;
            saveError = true;
        }
    }
    if (allSaved)
        platform::ShowAppMessage(this, Text("이미지 저장에 성공하였습니다."));
    else if (saveError)
        platform::ShowAppMessage(this, Text("이미지 저장중 오류가 발생하였습니다."));
    else
        platform::ShowAppMessage(this, Text("선택된 이미지가 없습니다."));
}

void CMainFrame::OnMapPage(const QString& page)
{
    if (m_pDocument)
        m_pDocument->SetMapPage(page);
    if (auto* map = GetMapView())
        map->Reload();
}

void CMainFrame::OnExportGpx()
{
    if (!ContentOpenOrTell())
        return;
    const tagDATAFILEINFO info = m_pDocument->GetCurrentInfo();
    // The export needs the current file's information loaded and at least one fix.
    if (info.loaded == 0 || info.fixes.empty()) {
        platform::ShowAppMessage(this, Text("변환할 GPS 데이터가 없습니다."));
        return;
    }
    const std::optional<QString> chosen
        = platform::BrowseForFolder(this, Text("데이터를 저장할 폴더를 지정합니다."));
    if (!chosen)
        return;
    const QString name = MediaName(m_pDocument->GetCurrentPath());
    // The file is placed inside the chosen folder as the media name plus ".gpx".
    const QString path = QDir(*chosen).filePath(name + QStringLiteral(".gpx"));
    // An empty media name is reported as a failure without calling ExportGpx; only a return value
    // of 1 counts as success.
    if (!name.isEmpty() && m_pDocument->ExportGpx(path) == 1)
        platform::ShowAppMessage(this, Text("데이터 변환에 성공하였습니다."));
    else
        platform::ShowAppMessage(this, Text("데이터 변환중 오류가 발생하였습니다."));
}

// The services are separate functions so the update flow can be driven without the real dialog,
// signature check or process launch.
CMainFrame::UpdateServices CMainFrame::DefaultUpdateServices()
{
    UpdateServices services;
    services.runDialog = [](const QString& programFolder) {
        CUpdateDialog dialog(programFolder, nullptr);
        // Returns the path of the downloaded program only when the dialog closes with OK; any
        // other result yields an empty string.
        return dialog.DoModal() == IDOK ? dialog.ProgramFilePath() : QString();
    };
    services.verify = [](const QString& path, QString* error) { return VerifyUpdateProgram(path, error); };
    services.launch = LaunchProcess;
    return services;
}

void CMainFrame::OnSoftwareUpdate()
{
    const CQuorvelApp* app = CQuorvelApp::Instance();
    // Without an application instance the dialog gets an empty program folder.
    const QString program = m_updateServices.runDialog(app ? app->programFolder : QString());
    if (program.isEmpty())
        return; // the dialog told the user why, or there was nothing newer
    // Only a program whose signature verifies is announced and started; one that does not is
    // deleted by the check, and the viewer goes on.
    QString error;
    if (!m_updateServices.verify(program, &error)) {
        platform::ShowAppMessage(this, Text("업데이트 중 오류가 발생하였습니다."), MB_OK | MB_TOPMOST);
        return;
    }
    platform::ShowAppMessage(this,
        Text("업데이트 파일의 다운로드를 완료하였습니다.\n프로그램을 재시작 합니다."), MB_OK | MB_TOPMOST);
    // Only a launched program closes the viewer, by posting WM_CLOSE so the close runs through the
    // normal event path; a failed launch keeps the viewer running and reports an error.
    if (m_updateServices.launch(program)) {
        PostMessage(WM_CLOSE);
        return;
    }
    platform::ShowAppMessage(this, Text("업데이트 중 오류가 발생하였습니다."), MB_OK | MB_TOPMOST);
}
