#pragma once
// The one processing popup: a skinned window with a bar from 0 to 100 that long operations on the
// user-interface thread show, move and hide. It opens at the top-left corner of the screen with
// the size of its template, is neither topmost nor owned, and repaints its bar at once on every
// change, because most operations that move it (a reload, an open) do not return to the event
// loop until they end; a copy moves it from its worker's hand-backs.

#include "platform/ProgressSink.h"
#include "skin/SkinDialog.h"

#include <QPointer>
#include <QProgressBar>

class CProgressViewer : public CSkinDialog, public platform::ProgressSink
{
    Q_OBJECT
public:
    static constexpr UINT IDD = 108;
    static constexpr int kBarId = 1013;
    static constexpr int kTemplateWidth = 252; // dialog units
    static constexpr int kTemplateHeight = 22; // dialog units

    explicit CProgressViewer(QWidget* parent = nullptr);
    ~CProgressViewer() override;

    // Creates the popup modelessly and hidden, at the top-left corner of the screen.
    BOOL CreatePopup();

    // Shows position on the bar; 0 is shown as 1 so that a shown popup never has an empty bar.
    void SetProgress(int position) override;

    // The bar, or null once the popup was closed through its caption.
    QProgressBar* ProgressBar() const { return progressBar; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    void DestroyBar();

    QPointer<QProgressBar> progressBar;
};
