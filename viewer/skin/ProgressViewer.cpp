#include "skin/ProgressViewer.h"

#include "platform/ControlId.h"

#include <QProgressBar>

CProgressViewer::CProgressViewer(QWidget* parent)
    : CSkinDialog(IDD, parent)
{
    setWindowTitle(QString::fromUtf8("처리중 입니다."));
    // A pop-up with a caption and a modal frame, hidden until an operation shows it.
    ModifyStyle(WS_SYSMENU | WS_VISIBLE, WS_POPUP | WS_CAPTION);
    SetTemplateSize(kTemplateWidth, kTemplateHeight);
}

CProgressViewer::~CProgressViewer() = default;

BOOL CProgressViewer::CreatePopup()
{
    if (!Create(nullptr))
        return FALSE;
    // No centring: the popup stands at the top-left corner of the screen, not over the frame.
    move(0, 0);
    return TRUE;
}

BOOL CProgressViewer::OnInitDialog()
{
    // The bar covers the whole client area and follows it.
    auto* bar = new QProgressBar(Client());
    platform::SetDlgCtrlID(bar, kBarId);
    bar->setTextVisible(false);
    bar->setGeometry(GetClientRect());
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->show();
    progressBar = bar;
    return CSkinDialog::OnInitDialog();
}

void CProgressViewer::DoDataExchange(platform::DataExchange& dx)
{
    CSkinDialog::DoDataExchange(dx);
    // The bar is bound by its member (progressBar); it carries no value to exchange.
}

void CProgressViewer::SetProgress(int position)
{
    if (!progressBar)
        return;
    progressBar->setValue(position == 0 ? 1 : position);
    // The caller keeps the user-interface thread busy: paint now rather than at the next pass of
    // the event loop.
    if (progressBar->isVisible())
        progressBar->repaint();
}

void CProgressViewer::DestroyBar()
{
    delete progressBar.data();
}

void CProgressViewer::OnOK()
{
    DestroyBar();
    CSkinDialog::OnOK();
}

void CProgressViewer::OnCancel()
{
    DestroyBar();
    CSkinDialog::OnCancel();
}
