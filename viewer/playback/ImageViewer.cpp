/*
 * Shows the caller's image in a skinned dialog sized to it plus kMargin on each side. Right-button
 * presses open a popup menu whose two commands, bound in the constructor, save the frame or end
 * the dialog.
 */
#include "playback/ImageViewer.h"

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/CommandIds.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "playback/FrameImage.h"

#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPainter>

CImageViewer::CImageViewer(QWidget* parent)
    : CSkinDialog(IDD, parent)
    , m_menu(std::make_unique<QMenu>(QStringLiteral("IMAGE MENU")))
{
    setWindowTitle(QStringLiteral("Quorvel ImageViewer"));
    SetTemplateSize(186, 95);
    platform::AddCommand(m_menu.get(), ID_IMAGE_SAVE, QString::fromUtf8("이미지 저장"));
    m_menu->addSeparator();
    platform::AddCommand(m_menu.get(), ID_IMAGE_CLOSE, QString::fromUtf8("닫기"));
    Commands().On(ID_IMAGE_SAVE, [this] { OnSaveImage(); });
    Commands().On(ID_IMAGE_CLOSE, [this] { OnCloseViewer(); });
}

CImageViewer::~CImageViewer() = default;

void CImageViewer::SetImage(const QImage* image)
{
    // Before the dialog exists only the pointer is stored, and OnInitDialog does the sizing later;
    // a null or empty image keeps the current size.
    m_image = image;
    if (IsCreated())
        FitToImage();
    Client()->update();
}

void CImageViewer::FitToImage()
{
    if (!m_image || m_image->isNull())
        return;
    // A 640 × 480 image asks for a 652 × 492 client area.
    const QSize wanted(m_image->width() + 2 * kMargin, m_image->height() + 2 * kMargin);
    if (GetClientRect().size() != wanted)
        SetClientSize(wanted);
}

BOOL CImageViewer::OnInitDialog()
{
    const BOOL result = CSkinDialog::OnInitDialog();
    // Sized before it shows (not at its first paint, as resizing inside a paint would be): the
    // window opens at the picture's size and is centred at that size.
    FitToImage();
    return result;
}

void CImageViewer::OnPaint(QPainter& painter)
{
    CSkinDialog::OnPaint(painter);
    if (m_image && !m_image->isNull())
        painter.drawImage(QPoint(kMargin, kMargin), *m_image);
}

void CImageViewer::DoDataExchange(platform::DataExchange& dx)
{
    CSkinDialog::DoDataExchange(dx);
}

BOOL CImageViewer::PreTranslateMessage(platform::Msg& msg)
{
    if (CSkinDialog::PreTranslateMessage(msg))
        return TRUE;
    // Presses on the client or on any widget inside it open the menu; returning FALSE still lets
    // the message be dispatched normally.
    if (msg.message == WM_RBUTTONDOWN && msg.hwnd
        && (msg.hwnd == Client() || Client()->isAncestorOf(msg.hwnd)))
        OnRButtonDown(0, Client()->mapFromGlobal(msg.pt));
    return FALSE;
}

void CImageViewer::OnRButtonDown(UINT, QPoint)
{
    platform::TrackPopupMenu(m_menu.get(), QCursor::pos(), this);
}

void CImageViewer::OnSaveImage()
{
    // The recording's name is read now: the frame number, not the name, was fixed at capture.
    QString mediaPath;
    // Without a main frame or a document the media path stays empty and is passed to
    // MakeFrameImagePath as it is.
    if (IMainFrame* frame = GetMainFrame(this)) {
        if (CQuorvelDoc* doc = frame->GetDocument())
            mediaPath = doc->GetCurrentPath();
    }
    const std::optional<QString> folder = BrowseImageFolder(this);
    // Cancelling the folder choice ends the save here, with no message shown.
    if (!folder)
        return;
    const QString path = MakeFrameImagePath(*folder, mediaPath, m_frameNumber);
    // A null image is reported as a failure without touching the file system; only S_OK counts as
    // success, so any other result shows the error message.
    const HRESULT hr = m_image ? SaveFrameImage(*m_image, path) : E_POINTER;
    platform::ShowAppMessage(this,
        hr == S_OK ? QString::fromUtf8("이미지 저장에 성공하였습니다.")
                   : QString::fromUtf8("이미지 저장중 오류가 발생하였습니다."));
}

void CImageViewer::OnCloseViewer()
{
    // Ends the modal loop with IDOK as its result.
    EndDialog(IDOK);
}
