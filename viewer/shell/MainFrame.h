#pragma once
// The viewer's main window: a skinned frame holding the six views in a fixed layout of three
// locked splitters, owning the processing popup, keeping the document pointer and the
// continuous-play flag, and handing out the views, through which they find each other.
//
// Layout (w and h are one more than the client area's width and height): an outer splitter of one
// row and two columns, the left column 373 wide. The left column holds the recordings list
// (h - 373), the map (373) and the print view (0, never seen); the right column the video
// (h - 230), the play-control bar (50) and the G-sensor graph (180). Every row and column has a
// minimum of 10; gaps and borders are 2. The window opens at 1024 x 768, its minimum size.

#include "links/ViewLinks.h"
#include "skin/MultiViewSplitter.h"
#include "skin/ProgressViewer.h"
#include "skin/SkinFrameWnd.h"

#include "views/AccelSensorGraphView.h"
#include "views/ContentListView.h"
#include "views/MapView.h"
#include "views/PrintView.h"

class CQuorvelDoc;
class CMediaPlayView;
class CPlayControlView;
class CGraphPlayer;

class CMainFrame : public CSkinFrameWnd, public IMainFrame
{
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 1024;
    static constexpr int kDefaultHeight = 768;
    static constexpr int kLeftWidth = 373;
    static constexpr int kMapHeight = 373;
    static constexpr int kControlBarHeight = 50;
    static constexpr int kGraphHeight = 180;
    static constexpr int kVideoReserve = kControlBarHeight + kGraphHeight; // 230
    static constexpr int kMinPane = 10;

    // Which splitter GetView looks in.
    enum SplitterNumber { kLeftSplitter = 0, kRightSplitter = 1 };

    // One view of the layout: which splitter and row it goes to, and how it is made.
    struct ViewFactories {
        platform::ViewFactory list, map, print, video, controlBar, graph;
    };
    // The program's six view classes.
    static ViewFactories DefaultViews();

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // What the software-update command runs: the update dialog (the downloaded program's path
    // when it ended with IDOK, else ""), the signature check and the start of the program.
    struct UpdateServices {
        std::function<QString(const QString& programFolder)> runDialog;
        std::function<bool(const QString& path, QString* error)> verify;
        std::function<BOOL(const QString& path)> launch;
    };
    static UpdateServices DefaultUpdateServices();
    void SetUpdateServices(UpdateServices services) { m_updateServices = std::move(services); }

    // Replaces the view classes before the window is created (tests use failing or probing ones).
    void SetViewFactories(ViewFactories factories) { m_factories = std::move(factories); }

    BOOL PreCreateWindow(platform::CreateStruct& cs) override;
    BOOL OnCreateClient(platform::CreateContext* context) override;
    // Makes the first pane's innermost view the active one and sends the views their initial
    // update, as the framework does once the frame and document are complete.
    void InitialUpdateFrame(CQuorvelDoc* document);

    // The view registered under id in splitter 0 (left) or 1 (right); null for anything else.
    QWidget* GetView(int splitter, int id) const;
    CContentListView* GetContentListView() const override;
    CMapView* GetMapView() const override;
    CPrintView* GetPrintView() const override;
    CMediaPlayView* GetMediaPlayView() const override;
    CPlayControlView* GetPlayControlView() const override;
    CAccelSensorGraphView* GetAccelSensorGraphView() const override;
    IMediaPlayView* GetMediaPlayViewLink() const override;
    IPlayControlView* GetPlayControlViewLink() const override;

    CProgressViewer* GetProgressViewer() override { return &m_wndProgress; }
    CQuorvelDoc* GetDocument() const override { return m_pDocument; }
    int IsContinuousPlay() const override { return m_continuousPlay; }
    void SetContinuousPlay(int flag) { m_continuousPlay = flag ? 1 : 0; }
    // The document of the active view, null while no view is active.
    CQuorvelDoc* GetActiveDocument() const;

    CMultiViewSplitter& OuterSplitter() { return m_wndSplitter; }
    CMultiViewSplitter& LeftSplitter() { return m_wndLeftSplitter; }
    CMultiViewSplitter& RightSplitter() { return m_wndRightSplitter; }
    bool IsLayoutReady() const { return m_layoutReady != 0; }

    // Commands that the views call as operations. 1 when there is something to print or save: a
    // recording open and, in the grid, a selected pane; otherwise the reason is shown and 0.
    int CheckContent() override;
    void ReloadFolder() override;
    void OnFrameForward() override;
    void OnFrameBack() override;
    void OnGoStart() override;
    void OnGoEnd() override;
    void OnSingleView() override;
    void OnMultiView4() override;
    void OnMultiView9() override;
    void OnMultiView16() override;
    void OnMultiView25() override;
    void OnSaveImage() override;

    // The other commands of the caption menus.
    void OnSelectFolder();
    void OnRecorderSettings();
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnPlay();
    void OnReversePlay();
    void OnUpdatePlay(platform::CmdUI& ui);
    void OnPause();
    // Speed entry index 0..5 (1x..32x).
    void OnSpeed(int index);
    // Stores the map page address and reloads the map.
    void OnMapPage(const QString& page);
    void OnExportGpx();
    void OnSoftwareUpdate();
    // F6 and Shift+F6: the next or previous view becomes the active one.
    void ActivateNextPane(bool previous);

    // The caption menus with every command, and their accelerator keys.
    std::unique_ptr<QMenu> LoadSkinMenu() override;
    static platform::AcceleratorTable LoadAccelerators();

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(platform::MinMaxInfo& info) override;
    void OnDestroy() override;
    void moveEvent(QMoveEvent* event) override;
    // A close that goes ahead destroys the frame, and with it the processing popup.
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpCommands();
    // The layout commands: a recording must be open.
    void SetLayoutChecked(BOOL multi, int panes);
    // True when a recording is open; otherwise "재생중인 컨텐츠가 없습니다." is shown.
    bool ContentOpenOrTell();
    void TellNoContent();
    // Captures the frame a player shows and saves it as a JPEG in folder; false when either fails.
    static bool CaptureAndSave(CGraphPlayer* player, const QString& folder, const QString& mediaPath);

    // w and h of the layout rule for the current client area.
    QSize LayoutExtent() const;
    void SetLayoutSizes(const QSize& wh);
    void DestroySplitters();

    CQuorvelDoc* m_pDocument = nullptr;
    int m_continuousPlay = 0;
    int m_layoutReady = 0;
    CProgressViewer m_wndProgress;
    CMultiViewSplitter m_wndSplitter;
    CMultiViewSplitter m_wndLeftSplitter;
    CMultiViewSplitter m_wndRightSplitter;
    int m_nPrintViewId = -1;
    int m_nListViewId = -1;
    int m_nVideoViewId = -1;
    int m_nControlBarId = -1;
    int m_nMapViewId = -1;
    int m_nGraphViewId = -1;
    ViewFactories m_factories;
    UpdateServices m_updateServices = DefaultUpdateServices();
};
