#pragma once
// The recordings list: one row per recording of the catalogue, in the catalogue's order, with a
// 32 x 32 thumbnail of the video's first frame, the recording kind and the start time (or the file
// name when the recording has no valid data file). From here the user opens a recording, copies
// the selected ones with their data files into a chosen folder, and deletes them.
//
// The list keeps no data of its own: row i is recording i of the document. Thumbnails are taken
// by a pool of workers in front of a cache; rows appear at once and get their pictures as they
// come. A copy runs on a worker (ContentCopyJob) while the window stays live: the processing
// popup follows the bytes copied, and the boxes come as the files fail. While it runs, the
// commands that would change the list or the files under it (another copy, a delete, the
// frame's folder choice) are greyed, and refused with a box when they come anyway; closing the
// window stops it.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"
#include "views/ContentCopyJob.h"
#include "views/ThumbnailLoader.h"

#include <QList>
#include <QPixmap>
#include <QRect>

#include <functional>
#include <memory>

class QMenu;
class QTableView;
class ContentListModel;
struct tagDATAFILEINFO;

class CContentListView : public QuorvelView, public IContentListView
{
    Q_OBJECT
public:
    static constexpr UINT IDB_THUMBNAIL_FAILED = 220;
    static constexpr UINT IDR_CONTENT_MENU = 140;
    static constexpr int kThumbnailSize = 32;

    explicit CContentListView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CContentListView() override;

    // IContentListView
    void OpenContent(int index) override;
    void ClearList() override;

    // Rebuilds every row from the document; thumbnails follow from the workers.
    void FillList();
    // Every row and thumbnail gone.
    void ResetList();
    // The row under a point of the list's viewport (-1: none), its cell rectangle and column.
    int HitTestCell(QPoint point, QRect* cell, int* column) const;
    // The tooltip of every cell of a row: the recording's media path (at most 79 characters).
    QString ToolTipText(int row) const;

    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override;
    void OnInitialUpdate() override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

    // Commands of the list's context menu and the mouse.
    void OnPlaySelected();
    void OnSelectAll();
    void OnDeselectAll();
    void OnCopySelected();
    void OnDeleteSelected();
    void OnLButtonDblClk();
    // The context menu at globalPos, after the click has selected as usual.
    void OnRButtonDown(QPoint globalPos);

    // The row texts as the list writes them.
    static QString KindText(int kind);
    static QString ContentsText(const QString& mediaPath, const tagDATAFILEINFO& info);
    // What a row shows when its thumbnail cannot be taken.
    static QPixmap FailedThumbnail();

    // Replaces the thumbnail workers (tests and benchmarks bring their own grabber or cache).
    void SetThumbnailLoader(std::unique_ptr<ThumbnailLoader> loader);
    ThumbnailLoader* Thumbnails() const { return m_thumbnails.get(); }
    QTableView* ListControl() const { return m_table; }
    ContentListModel* Model() const { return m_model; }
    QMenu* ContextMenu() const { return m_menu; }
    // Selected rows, ascending.
    QList<int> SelectedRows() const;

    // From the copy command's start until its last box.
    bool IsCopying() const { return m_copy.IsRunning(); }
    // When a copy is under way: shows why the command that would change the list cannot run now,
    // and true.
    bool RefuseWhileCopying();
    // What that box says.
    static QString CopyUnderWayText();
    // Stops a copy under way (the window is closing): the file being written is thrown away,
    // never left under its name, and no box follows.
    void StopCopy();

Q_SIGNALS:
    // Every row of the last fill has its thumbnail (or the no-thumbnail picture).
    void ThumbnailsFinished();
    // A copy has ended and its last box has been shown.
    void CopyFinished();

private:
    // The frame's video view, or null without a frame.
    IMediaPlayView* MediaPlayLink() const;
    void CreateControl();
    void BuildMenu();
    void OnThumbnailReady(int row, const QImage& image);
    void SelectOnly(int row);
    void ShowProgress(int position, bool show);
    // Calls each with every selected row below rowCount, in order, while the progress popup
    // shows the share of the selection done; the popup is hidden afterwards.
    void ForEachSelectedRow(int rowCount, const std::function<void(int)>& each);
    void HideProgress();
    bool DataFileStillUsed(int row) const;
    static QString CopyFailureText(ContentCopyJob::Failure failure, const QString& path);

    QTableView* m_table = nullptr;
    ContentListModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    std::unique_ptr<ThumbnailLoader> m_thumbnails;
    ContentCopyJob m_copy;
};
