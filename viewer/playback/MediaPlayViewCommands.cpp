// The video view's commands and input: capture to the captured-frame viewer, the context menu and
// its commands, the mouse, and the keys it hands to the graph and the control bar.

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/CommandIds.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/WindowMessages.h"
#include "playback/CapturedFrame.h"
#include "playback/MediaPlayView.h"
#include "playback/PlayControlView.h"

#include <QMenu>
#include <QMouseEvent>

namespace
{

const char* const kNoContent = "재생중인 컨텐츠가 없습니다.";
const char* const kViewerFailed = "이미지 뷰어 실행중 오류가 발생하였습니다.";

} // namespace

// --- capture and commands ------------------------------------------------------------------

void CMediaPlayView::OnViewOriginalImage()
{
    // Nothing is loaded when there is no document or its current index is negative; the message is
    // shown and nothing is paused or captured.
    CQuorvelDoc* doc = GetDocument();
    if (!doc || doc->GetCurrentIndex() < 0) {
        platform::ShowAppMessage(this, QString::fromUtf8(kNoContent), MB_ICONINFORMATION);
        return;
    }
    // The pause goes to the frame's video view when the frame gives one, and to this view
    // otherwise.
    IMainFrame* frame = GetMainFrame(this);
    CMediaPlayView* video = frame ? frame->GetMediaPlayView() : nullptr;
    (video ? video : this)->PausePlayback();

    // This check comes after the pause: a closed view has nothing to capture even when the
    // document has a current index.
    if (m_viewState == PlayViewClosed) {
        platform::ShowAppMessage(this, QString::fromUtf8(kNoContent), MB_ICONINFORMATION);
        return;
    }
    QImage image;
    LONGLONG current = 0;
    // The stepped original is used first; only when it is missing is the player's own current
    // picture asked for.
    if (!SteppedOriginal(&image, &current)) {
        // Paused from stepping with no decoded original at hand, the player is on its way to the
        // stepped frame: the original picture is taken once it is there.
        if (SteppedFrameOnShow())
            m_player->WaitUntilSettled(kSettleWaitMs);
        platform::media::WindowlessControl* windowless = m_player->GetWindowlessControl();
        // Any result other than S_OK counts as a failure here, and so does a null image.
        if (!windowless || windowless->GetCurrentImage(&image) != S_OK || image.isNull()) {
            platform::ShowAppMessage(this, QString::fromUtf8(kViewerFailed), MB_ICONINFORMATION);
            return;
        }
        // The result is ignored, so current stays 0 if the frame cannot be read.
        m_player->GetCurrentFrame(&current);
    }
    ShowCapturedFrame(this, image, current);
}

// Both outputs are left untouched unless a stepped frame is on show, a step worker exists and it
// still holds the original for m_stepFrame.
bool CMediaPlayView::SteppedOriginal(QImage* image, LONGLONG* frame)
{
    // The stepping worker kept the decoder's picture of the frame it handed out last: converting
    // it costs a few milliseconds, where the player would first have to seek and decode.
    if (!SteppedFrameOnShow() || !m_stepWorker || !m_stepWorker->TakeOriginal(m_stepFrame, image))
        return false;
    *frame = m_stepFrame;
    return true;
}

// The save and layout commands are not handled here: each goes to the main frame's handler of the
// same name.
void CMediaPlayView::OnSaveImage()
{
    ForwardToFrame(this, &IMainFrame::OnSaveImage);
}

void CMediaPlayView::OnSingleView()
{
    ForwardToFrame(this, &IMainFrame::OnSingleView);
}

void CMediaPlayView::OnMultiView4()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView4);
}

void CMediaPlayView::OnMultiView9()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView9);
}

void CMediaPlayView::OnMultiView16()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView16);
}

void CMediaPlayView::OnMultiView25()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView25);
}

// The menu is parented to parent and is returned to the caller to show and delete; each entry
// carries its command id through AddCommand.
QMenu* CMediaPlayView::CreateMediaMenu(QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("MEDIA MENU"), parent);
    platform::AddCommand(menu, ID_VIEW_ORIGINAL_IMAGE, QString::fromUtf8("원본 이미지 보기"));
    platform::AddCommand(menu, ID_MEDIA_SAVE_IMAGE, QString::fromUtf8("이미지 저장"));
    menu->addSeparator();
    platform::AddCommand(menu, ID_MEDIA_SINGLE_VIEW, QString::fromUtf8("단일 화면 보기"));
    // The layout submenu belongs to menu and is deleted with it.
    QMenu* multi = menu->addMenu(QString::fromUtf8("다중 화면 보기"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_4, QStringLiteral("4x"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_9, QStringLiteral("9x"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_16, QStringLiteral("16x"));
    platform::AddCommand(multi, ID_MEDIA_MULTI_VIEW_25, QStringLiteral("25x"));
    return menu;
}

void CMediaPlayView::OnRButtonDown(QPoint globalPos)
{
    QMenu* menu = CreateMediaMenu(this);
    platform::TrackPopupMenu(menu, globalPos, this);
    // deleteLater, not delete: the menu lives until control is back in the event loop, after any
    // command it dispatched has run.
    menu->deleteLater();
}

void CMediaPlayView::OnLButtonDblClk()
{
    // A double click runs the same capture as the menu command.
    OnViewOriginalImage();
}

// --- keys ----------------------------------------------------------------------------------

void CMediaPlayView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    IMainFrame* frame = GetMainFrame(this);
    // Space, Home, End, Left and Right go to the accelerometer graph, and Up, Down and Delete go
    // to the control bar; without a frame or target view the key is not forwarded.
    switch (vk) {
    case VK_SPACE:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        if (IAccelSensorGraphView* graph = frame ? frame->GetAccelSensorGraphView() : nullptr)
            graph->OnKeyDown(vk, repeat, flags);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_DELETE:
        if (CPlayControlView* bar = frame ? frame->GetPlayControlView() : nullptr)
            bar->OnKeyDown(vk, repeat, flags);
        break;
    default:
        break;
    }
    // The base view gets every key, whether it was forwarded or not.
    QuorvelView::OnKeyDown(vk, repeat, flags);
}

void CMediaPlayView::mousePressEvent(QMouseEvent* event)
{
    // A right press opens the menu at the cursor and is accepted, so the base never sees it.
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QuorvelView::mousePressEvent(event);
}

void CMediaPlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a left double click captures; other buttons go to the base.
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk();
        event->accept();
        return;
    }
    QuorvelView::mouseDoubleClickEvent(event);
}
