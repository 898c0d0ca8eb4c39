/*
 * Hosts the recordings table, whose subclass hands keys, double clicks, the context menu and
 * tooltips to the view. FillList rebuilds the model from the document's path and info arrays, then
 * starts the thumbnail loader, whose ThumbnailReady signal fills the pictures in row by row.
 * Command ids are bound both to the handlers and to update handlers that grey play, copy and
 * delete. OpenContent makes a row the document's current recording, asks the video view to open
 * it, falls back once to the previous recording, then reloads the map and the graph while moving
 * the progress popup. Copying goes to ContentCopyJob through callbacks, while deleting runs in
 * place and then reopens the recording that was current.
 */
#include "views/ContentListView.h"

#include "catalogue/DataFileInfo.h"
#include "catalogue/QuorvelDoc.h"
#include "catalogue/RecordingKind.h"
#include "platform/Command.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "skin/ProgressViewer.h"
#include "views/ContentListDelegate.h"
#include "views/ContentListModel.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

// Resources of a static library are registered by name from outside any namespace.
static void InitListResources()
{
    // Called from both the constructor and FailedThumbnail, so the failed-thumbnail picture can be
    // found before any list view is built.
    Q_INIT_RESOURCE(list);
}

namespace
{

// A row is 2 pixels taller than the 32-pixel thumbnail, which the delegate centres in its cell.
constexpr int kRowHeight = CContentListView::kThumbnailSize + 2;
// The most UTF-16 units ToolTipText keeps of a media path.
constexpr int kToolTipLength = 79;

// Turns the view's u"" literals into QString.
QString MessageText(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The list control: a report list whose keys, double clicks, context menu and tooltips go to the
// view after (or instead of) the control's own handling.
class RecordingsTable : public QTableView
{
public:
    explicit RecordingsTable(CContentListView* owner)
        : QTableView(owner)
        , m_owner(owner)
    {
    }

protected:
    // TranslateKey gives vk 0 for keys it does not map, and those never reach OnKeyDown. The owner
    // sees the key first, and the table then handles it as usual, so arrows still move the
    // selection.
    void keyPressEvent(QKeyEvent* event) override
    {
        const platform::KeyStroke key = platform::TranslateKey(*event);
        if (key.vk != 0)
            m_owner->OnKeyDown(key.vk, key.repeat, key.flags);
        QTableView::keyPressEvent(event);
        // Handled here; the view around must not see the key a second time.
        event->accept();
    }

    // The base handling runs first, so the selection already holds the clicked row when
    // OnLButtonDblClk reads it.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QTableView::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton)
            m_owner->OnLButtonDblClk();
    }

    // The event is accepted so that it does not travel on to the parent's own context-menu
    // handling.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        m_owner->OnRButtonDown(event->globalPos());
        event->accept();
    }

    // Returning true for every tooltip event keeps the base class from showing the model's
    // ToolTipRole on its own. Outside any row, the tip is hidden.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QTableView::viewportEvent(event);
        // A QEvent::ToolTip event is always a QHelpEvent.
        const auto* help = static_cast<QHelpEvent*>(event);
        QRect cell;
        const int row = m_owner->HitTestCell(help->pos(), &cell, nullptr);
        if (row < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Each cell is its own tool: the tip shows again when the mouse enters another cell.
        // Names from the card are plain text, never markup.
        QToolTip::showText(help->globalPos(),
            Qt::convertFromPlainText(m_owner->ToolTipText(row), Qt::WhiteSpaceNoWrap), viewport(), cell);
        return true;
    }

private:
    CContentListView* m_owner;
};

} // namespace

// The default loader is made here. SetThumbnailLoader can later swap it and connect the new one
// the same way.
CContentListView::CContentListView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
    , m_thumbnails(std::make_unique<ThumbnailLoader>())
{
    InitListResources();
    CreateControl();
    BuildMenu();
    connect(m_thumbnails.get(), &ThumbnailLoader::ThumbnailReady, this, &CContentListView::OnThumbnailReady);
    connect(m_thumbnails.get(), &ThumbnailLoader::Finished, this, &CContentListView::ThumbnailsFinished);

    // The context-menu entries from BuildMenu trigger these handlers through the same ids.
    Commands().On(ID_CONTENT_PLAY, [this] { OnPlaySelected(); });
    Commands().On(ID_CONTENT_SELECT_ALL, [this] { OnSelectAll(); });
    Commands().On(ID_CONTENT_DESELECT_ALL, [this] { OnDeselectAll(); });
    Commands().On(ID_CONTENT_COPY, [this] { OnCopySelected(); });
    Commands().On(ID_CONTENT_DELETE, [this] { OnDeleteSelected(); });
    // In the pane grid, "재생" of the recording that is already current makes no sense.
    Commands().OnUpdate(ID_CONTENT_PLAY, [this](platform::CmdUI& ui) {
        const QList<int> rows = SelectedRows();
        IMediaPlayView* video = MediaPlayLink();
        const CQuorvelDoc* doc = GetDocument();
        const bool grey = video && video->IsMultiView() == 1 && !rows.isEmpty() && doc
            && rows.first() == doc->GetCurrentIndex();
        ui.Enable(!grey);
    });
    // While a copy runs, no second copy and no delete: it works on the files as they were when it
    // started.
    Commands().OnUpdate(ID_CONTENT_COPY, [this](platform::CmdUI& ui) { ui.Enable(!IsCopying()); });
    Commands().OnUpdate(ID_CONTENT_DELETE, [this](platform::CmdUI& ui) { ui.Enable(!IsCopying()); });
}

CContentListView::~CContentListView() = default;

void CContentListView::CreateControl()
{
    // The model is parented to the view and the delegate to the table, so Qt deletes both with
    // them.
    m_model = new ContentListModel(this);
    m_table = new RecordingsTable(this);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ContentListDelegate(m_table));
    // Whole-row, extended selection lets shift and ctrl build the multi-row selections that copy
    // and delete work on.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_table->setMouseTracking(true);

    // Fixed sections at kRowHeight keep every row 34 pixels tall, and the user cannot resize them.
    QHeaderView* rows = m_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);

    // The header takes no clicks: no sorting, no dragging or sizing of columns by the user.
    QHeaderView* header = m_table->horizontalHeader();
    const QFont headerFont = header->font();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFocusPolicy(Qt::NoFocus);
    // The three widths add up to 356 pixels, and with the horizontal scroll bar off, anything
    // wider is cut.
    m_table->setColumnWidth(ContentListModel::ColumnImage, 41);
    m_table->setColumnWidth(ContentListModel::ColumnKind, 85);
    m_table->setColumnWidth(ContentListModel::ColumnContents, 230);

    // Bold Arial (Liberation Sans here) of cell height 15; the header keeps its own font.
    QFont font = m_table->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    m_table->setFont(font);
    // A font set on the table would otherwise pass on to its header child. Setting the header's
    // earlier font explicitly stops that.
    header->setFont(headerFont);

    QPalette pal = m_table->palette();
    pal.setColor(QPalette::Base, QColor(244, 244, 244));
    pal.setColor(QPalette::Text, QColor(0, 0, 0));
    m_table->setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // Focus given to the view goes to the table, so key presses reach
    // RecordingsTable::keyPressEvent.
    setFocusProxy(m_table);
}

void CContentListView::BuildMenu()
{
    // The context menu: one popup.
    m_menu = new QMenu(QStringLiteral("CONTENT MENU"), this);
    // Each entry uses the same command id as the constructor's handlers, so its enabled state
    // follows the OnUpdate handlers registered there.
    platform::AddCommand(m_menu, ID_CONTENT_PLAY, QStringLiteral(u"재생"));
    m_menu->addSeparator();
    platform::AddCommand(m_menu, ID_CONTENT_SELECT_ALL, QStringLiteral(u"전체선택"));
    platform::AddCommand(m_menu, ID_CONTENT_DESELECT_ALL, QStringLiteral(u"전체선택해제"));
    m_menu->addSeparator();
    platform::AddCommand(m_menu, ID_CONTENT_COPY, QStringLiteral(u"저장하기"));
    platform::AddCommand(m_menu, ID_CONTENT_DELETE, QStringLiteral(u"삭제하기"));
}

QString CContentListView::KindText(int kind)
{
    return RecordingKind::GetText(kind);
}

// loaded == 1 writes the sync time with "20" before a two-digit year, so wYear 24 gives 2024.
// Otherwise the label is followed by the name after the last '/': "/card/a.avi" gives "a.avi", and
// a path with no '/' (lastIndexOf -1, mid(0)) is shown whole.
QString CContentListView::ContentsText(const QString& mediaPath, const tagDATAFILEINFO& info)
{
    if (info.loaded == 1) {
        const SYSTEMTIME& t = info.syncTime;
        return QString::asprintf("20%02d년%02d월%02d일 %02d시%02d분%02d.%03d초", int(t.wYear), int(t.wMonth),
            int(t.wDay), int(t.wHour), int(t.wMinute), int(t.wSecond), int(t.wMilliseconds));
    }
    return QStringLiteral(u"파일명 : ") + mediaPath.mid(mediaPath.lastIndexOf(QLatin1Char('/')) + 1);
}

QPixmap CContentListView::FailedThumbnail()
{
    InitListResources();
    // Kept as an image: a pixmap must not outlive the application object at exit.
    static const QImage picture(QStringLiteral(":/res/bitmap/%1.png").arg(IDB_THUMBNAIL_FAILED));
    return QPixmap::fromImage(picture);
}

// A null loader is ignored and the current one stays. The assignment destroys the old loader.
void CContentListView::SetThumbnailLoader(std::unique_ptr<ThumbnailLoader> loader)
{
    if (!loader)
        return;
    m_thumbnails = std::move(loader);
    connect(m_thumbnails.get(), &ThumbnailLoader::ThumbnailReady, this, &CContentListView::OnThumbnailReady);
    connect(m_thumbnails.get(), &ThumbnailLoader::Finished, this, &CContentListView::ThumbnailsFinished);
}

QList<int> CContentListView::SelectedRows() const
{
    QList<int> rows;
    // selectedRows follows the selection ranges, not row order, which is why the list is sorted
    // before it is returned.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CContentListView::ResetList()
{
    // The previous fill's workers are stopped before the rows they belong to disappear.
    m_thumbnails->Cancel();
    m_model->Clear();
}

// Serves IContentListView with the same clearing that FillList does first.
void CContentListView::ClearList()
{
    ResetList();
}

void CContentListView::FillList()
{
    // Without a document, the list stays empty after the reset.
    ResetList();
    const CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    const QStringList& paths = doc->GetPathArray();
    std::vector<ContentListModel::Row> rows;
    rows.reserve(static_cast<std::size_t>(paths.size()));
    const std::vector<tagDATAFILEINFO>& infos = doc->GetInfoArray();
    for (int i = 0; i < paths.size(); ++i) {
        // The info array may be shorter than the path array. Paths beyond it get a
        // default-constructed info, so they show the file-name text.
        const tagDATAFILEINFO empty;
        const tagDATAFILEINFO& info
            = static_cast<std::size_t>(i) < infos.size() ? infos[static_cast<std::size_t>(i)] : empty;
        rows.push_back({ KindText(info.kind), ContentsText(paths.at(i), info), paths.at(i), QPixmap() });
    }
    m_model->SetRows(std::move(rows));
    // Set after SetRows, which reset the model, so the current recording is coloured in the new
    // rows.
    m_model->SetCurrentRow(doc->GetCurrentIndex());
    // Rows are there now; the pictures follow as the workers deliver them.
    m_thumbnails->Start(paths);
}

void CContentListView::OnThumbnailReady(int row, const QImage& image)
{
    // A null image means no thumbnail could be taken, so the row shows the failed picture.
    m_model->SetThumbnail(row, image.isNull() ? FailedThumbnail() : QPixmap::fromImage(image));
}

void CContentListView::OnUpdate(platform::View* sender, LPARAM, QObject*)
{
    // A null sender stands for a whole-document update and refills the list, as after a folder
    // reload.
    if (!sender) {
        FillList();
        return;
    }
    // Someone else moved the position; the rows stay, only the current row's colour may follow.
    if (const CQuorvelDoc* doc = GetDocument())
        m_model->SetCurrentRow(doc->GetCurrentIndex());
}

void CContentListView::OnInitialUpdate()
{
    QuorvelView::OnInitialUpdate();
}

void CContentListView::ShowProgress(int position, bool show)
{
    // With no frame or no popup, progress is silently not shown.
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* popup = frame ? frame->GetProgressViewer() : nullptr;
    if (!popup)
        return;
    popup->SetProgress(position);
    // show false only moves the bar, so a popup hidden in the meantime stays hidden.
    if (show)
        popup->ShowWindow(SW_SHOW);
}

void CContentListView::HideProgress()
{
    IMainFrame* frame = GetMainFrame(this);
    if (CProgressViewer* popup = frame ? frame->GetProgressViewer() : nullptr)
        popup->ShowWindow(SW_HIDE);
}

void CContentListView::SelectOnly(int row)
{
    QItemSelectionModel* selection = m_table->selectionModel();
    selection->clearSelection();
    // An out-of-range row, such as -1, leaves nothing selected and no current index.
    if (row < 0 || row >= m_model->rowCount()) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selection->setCurrentIndex(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CContentListView::OpenContent(int index)
{
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    const QStringList& paths = doc->GetPathArray();
    if (index < 0 || index >= paths.size())
        return;
    IMainFrame* frame = GetMainFrame(this);
    IMediaPlayView* video = MediaPlayLink();
    // The previous index and frame are kept so that a failed open can go back to where the user
    // was.
    const int previous = doc->GetCurrentIndex();
    const std::int64_t previousFrame = doc->GetCurrentFrame();

    int row = index;
    bool fellBack = false;
    // The loop runs at most twice: once for the requested row, and once for the previous
    // recording.
    for (;;) {
        ShowProgress(0, true);
        doc->SetCurrentPath(paths.at(row));
        doc->SetCurrentIndex(row);
        ShowProgress(10, false);
        // Without a video view the open counts as failed.
        const HRESULT hr = video ? video->OpenCurrent() : E_FAIL;
        if (SUCCEEDED(hr))
            break;
        ShowProgress(0, false);
        HideProgress();
        platform::ShowAppMessage(this, UnplayableMediaMessage());
        // The recording that was open before gets one more try; if that fails as well, nothing
        // stays open (never a loop between two broken files).
        if (fellBack || previous < 0 || previous == row || previous >= paths.size()) {
            doc->SetCurrentIndex(-1);
            doc->SetCurrentPath(QString());
            SelectOnly(-1);
            m_model->SetCurrentRow(-1);
            return;
        }
        fellBack = true;
        row = previous;
    }

    ShowProgress(40, false);
    if (IMapView* map = frame ? frame->GetMapView() : nullptr)
        map->Reload();
    ShowProgress(65, false);
    if (IAccelSensorGraphView* graph = frame ? frame->GetAccelSensorGraphView() : nullptr)
        graph->RebuildGraph();
    ShowProgress(90, false);

    SelectOnly(row);
    m_model->SetCurrentRow(row);
    m_table->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
    // repaint draws at once instead of waiting for the event loop, so the list shows the new row
    // before the remaining steps.
    m_table->viewport()->repaint();

    // Only after a fallback is the frame restored. Passing this as sender means OnUpdate here only
    // recolours, while the other views follow the frame.
    if (fellBack) {
        // The previous recording comes back where the user left it, not at frame 0.
        doc->SetCurrentFrame(previousFrame);
        doc->UpdateAllViews(this, 0, nullptr);
    }
    ShowProgress(100, false);
    HideProgress();
}

void CContentListView::OnLButtonDblClk()
{
    const QList<int> rows = SelectedRows();
    // Nothing opens with none or several rows selected.
    if (rows.size() == 1)
        OpenContent(rows.first());
}

void CContentListView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk) {
    // Enter opens like a double click.
    case VK_RETURN:
        OnLButtonDblClk();
        break;
    // These keys go to the graph view. Delete here does not delete recordings.
    case VK_SPACE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DELETE:
        if (IMainFrame* frame = GetMainFrame(this)) {
            if (IAccelSensorGraphView* graph = frame->GetAccelSensorGraphView())
                graph->OnKeyDown(vk, repeat, flags);
        }
        break;
    default:
        break;
    }
}

void CContentListView::OnRButtonDown(QPoint globalPos)
{
    // No menu appears while nothing is selected.
    if (SelectedRows().isEmpty())
        return;
    platform::TrackPopupMenu(m_menu, globalPos, this);
}

void CContentListView::OnPlaySelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    const CQuorvelDoc* doc = GetDocument();
    // A row that is already current is not reopened, so playback continues from its present frame.
    if (doc && rows.first() != doc->GetCurrentIndex())
        OpenContent(rows.first());
    IMediaPlayView* video = MediaPlayLink();
    if (!video)
        return;
    const double rate = video->GetPlayRate();
    // A reverse rate is turned forward at the same speed: -2.0 becomes 2.0.
    if (rate < 0)
        video->SetPlayRate(rate * -1.0);
    video->StartPlayback();
}

void CContentListView::OnSelectAll()
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    m_table->selectAll();
    // The selection mark ends on the last row.
    m_table->selectionModel()->setCurrentIndex(m_model->index(count - 1, 0), QItemSelectionModel::NoUpdate);
}

void CContentListView::OnDeselectAll()
{
    m_table->selectionModel()->clearSelection();
    m_table->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

QString CContentListView::CopyUnderWayText()
{
    return MessageText(u"컨텐츠 복사중 입니다.");
}

bool CContentListView::RefuseWhileCopying()
{
    if (!IsCopying())
        return false;
    platform::ShowAppMessage(this, CopyUnderWayText());
    return true;
}

void CContentListView::StopCopy()
{
    if (!IsCopying())
        return;
    // The popup is hidden here, because a stopped copy brings no finished box to hide it.
    m_copy.Stop();
    HideProgress();
}

QString CContentListView::CopyFailureText(ContentCopyJob::Failure failure, const QString& path)
{
    switch (failure) {
    case ContentCopyJob::Failure::Media:
        return MessageText(u"미디어 파일명\n[%1]\n복사중 오류가 발생하였습니다.").arg(path);
    case ContentCopyJob::Failure::DataFolder:
        return MessageText(u"디렉토리명\n%1\n디렉토리 생성에 실패하였습니다.").arg(path);
    case ContentCopyJob::Failure::Data:
        // Data falls through to the text after the switch, which also covers any value not listed.
        break;
    }
    return MessageText(u"데이터 파일명\n%1\n복사중 오류가 발생하였습니다.").arg(path);
}

void CContentListView::OnCopySelected()
{
    if (RefuseWhileCopying())
        return;
    const std::optional<QString> chosen
        = platform::BrowseForFolder(this, MessageText(u"데이터를 복사할 대상폴더를 지정합니다."));
    // nullopt means the user cancelled the folder dialog. An empty string means a folder that has
    // no usable path.
    if (!chosen)
        return;
    if (chosen->isEmpty()) {
        platform::ShowAppMessage(this, platform::InvalidFolderText());
        return;
    }
    const CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    // The worker gets the selection's files as they are now; the list may refill meanwhile.
    const QStringList& paths = doc->GetPathArray();
    std::vector<ContentCopyJob::Recording> recordings;
    for (const int r : SelectedRows()) {
        // Selected rows past the path array are skipped. Each recording pairs its media path with
        // the document's data path for that row.
        if (r < paths.size())
            recordings.push_back({ paths.at(r), doc->GetDataPath(r) });
    }
    ContentCopyJob::Events events;
    // The popup comes back should an open from the list have hidden it meanwhile.
    events.progress = [this](int percent) { ShowProgress(percent, true); };
    events.failed = [this](ContentCopyJob::Failure failure, const QString& path) {
        platform::ShowAppMessage(this, CopyFailureText(failure, path));
    };
    events.finished = [this](bool allCopied) {
        HideProgress();
        if (allCopied)
            platform::ShowAppMessage(this, MessageText(u"컨텐츠 복사에 성공 하였습니다."));
        Q_EMIT CopyFinished();
    };
    // The popup shows 0 before the worker reports its first progress.
    ShowProgress(0, true);
    // Refused only at the program's end: nothing is copied then.
    if (!m_copy.Start(*chosen, std::move(recordings), std::move(events)))
        HideProgress();
}

// Each step shows the share done before it runs. With 4 rows that is 0, 25, 50 and 75, never 100.
// With no rows the loop never runs, so n = 0 is never divided by.
void CContentListView::ForEachSelectedRow(int rowCount, const std::function<void(int)>& each)
{
    const QList<int> rows = SelectedRows();
    const unsigned n = static_cast<unsigned>(rows.size());
    unsigned done = 0;
    ShowProgress(0, true);
    for (const int r : rows) {
        ShowProgress(static_cast<int>(done * 100u / n), false);
        ++done;
        if (r < rowCount)
            each(r);
    }
    HideProgress();
}

// A data file stays in use while another recording has the same data path and its media file still
// exists. Rows are deleted in ascending order, so with a.avi and a.mp4 both selected, a.avi's turn
// keeps the data file and a.mp4's turn removes it. The caller has already checked that the
// document is not null.
bool CContentListView::DataFileStillUsed(int row) const
{
    const CQuorvelDoc* doc = GetDocument();
    const QString data = doc->GetDataPath(row);
    const QStringList& paths = doc->GetPathArray();
    for (int j = 0; j < paths.size(); ++j) {
        if (j != row && doc->GetDataPath(j) == data && QFileInfo::exists(paths.at(j)))
            return true;
    }
    return false;
}

void CContentListView::OnDeleteSelected()
{
    if (RefuseWhileCopying())
        return;
    const int answer = platform::ShowAppMessage(this,
        MessageText(u"연관된 영상 및 데이터 파일이 삭제됩니다.\n선택된 컨텐츠를 삭제 하시겠습니까?"),
        MB_YESNO);
    if (answer != IDYES)
        return;
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    bool allOk = true;
    bool closed = false;
    // Current index, path and frame are taken before anything is deleted, so the recording can be
    // reopened at the same place later.
    const int rememberedIndex = doc->GetCurrentIndex();
    const QString rememberedPath = doc->GetCurrentPath();
    const std::int64_t rememberedFrame = doc->GetCurrentFrame();
    // The path list is copied, so row indexes stay valid during the loop even if the document's
    // arrays change.
    const QStringList paths = doc->GetPathArray();
    ForEachSelectedRow(static_cast<int>(paths.size()), [&](int r) {
        // The current recording is closed before its media file is removed.
        if (r == rememberedIndex) {
            doc->SetCurrentIndex(-1);
            if (IMediaPlayView* video = MediaPlayLink())
                video->CloseMedia(1);
            closed = true;
        }
        const QString media = paths.at(r);
        // When the media file cannot be removed, its data file is left alone and the next row
        // follows.
        if (!QFile::remove(media)) {
            allOk = false;
            platform::ShowAppMessage(
                this, MessageText(u"미디어 파일명\n[%1]\n삭제중 오류가 발생하였습니다.").arg(media));
            return;
        }
        const QString data = doc->GetDataPath(r);
        // a.avi and a.mp4 share data/a.dat: the data file goes with the last of them.
        if (data.isEmpty() || DataFileStillUsed(r))
            return;
        if (!QFile::remove(data)) {
            allOk = false;
            platform::ShowAppMessage(
                this, MessageText(u"데이터 파일명\n%1\n삭제중 오류가 발생하였습니다.").arg(data));
        }
    });

    // Without a frame, the document reloads itself, and UpdateAllViews with a null sender refills
    // this list through OnUpdate.
    if (IMainFrame* frame = GetMainFrame(this)) {
        frame->ReloadFolder();
    } else {
        doc->ReloadRecordings();
        ClearList();
        doc->UpdateAllViews(nullptr, 0, nullptr);
    }

    // The recording is found again by path, because indexes shift: path 5 becomes index 3 once two
    // earlier rows are gone. The frame comes back only if OpenContent really opened it and did not
    // fall back.
    if (!closed && !rememberedPath.isEmpty()) {
        const int again = static_cast<int>(doc->GetPathArray().indexOf(rememberedPath));
        if (again >= 0) {
            OpenContent(again);
            if (doc->GetCurrentIndex() == again) {
                doc->SetCurrentFrame(rememberedFrame);
                doc->UpdateAllViews(this, 0, nullptr);
            }
        }
    }
    if (allOk)
        platform::ShowAppMessage(this, MessageText(u"컨텐츠 삭제에 성공 하였습니다."));
}

int CContentListView::HitTestCell(QPoint point, QRect* cell, int* column) const
{
    const QModelIndex index = m_table->indexAt(point);
    if (!index.isValid())
        return -1;
    QRect rect = m_table->visualRect(index);
    // Clipping the cell to the viewport's right edge keeps a partly visible column's tip area
    // inside the visible list.
    rect.setRight(std::min(rect.right(), m_table->viewport()->rect().right()));
    if (cell)
        *cell = rect;
    if (column)
        *column = index.column();
    return index.row();
}

QString CContentListView::ToolTipText(int row) const
{
    const ContentListModel::Row* entry = m_model->RowAt(row);
    if (!entry)
        return {};
    // A path longer than 79 units is cut. If the cut leaves a high surrogate last, it is dropped
    // too, giving 78.
    QString text = entry->mediaPath.left(kToolTipLength);
    // Never end on half of a character.
    if (text.size() == kToolTipLength && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

IMediaPlayView* CContentListView::MediaPlayLink() const
{
    IMainFrame* frame = GetMainFrame(this);
    return frame ? frame->GetMediaPlayViewLink() : nullptr;
}
