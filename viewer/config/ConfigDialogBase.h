#pragma once
// A plain dialog base with the life cycle the settings dialog is written against: DoModal runs
// OnInitDialog once and then the modal loop, OnOK exchanges the data back and ends with IDOK,
// OnCancel ends with IDCANCEL, UpdateData moves values between members and controls. Enter and
// Escape are swallowed before any control sees them, so the dialog neither presses its default
// button nor closes on them.

#include "platform/WinTypes.h"

#include <QDialog>
#include <QRect>

class QPainter;

class ConfigDialogBase : public QDialog
{
public:
    explicit ConfigDialogBase(QWidget* parent = nullptr);

    // Runs the dialog modally; IDOK or IDCANCEL.
    int DoModal();
    // Creates the dialog without a modal loop (OnInitDialog, then shown). For embedding and tests.
    BOOL Create(QWidget* parent = nullptr);
    void EndDialog(int result);
    // The code given to EndDialog (IDCANCEL until then).
    int GetResult() const { return m_result; }
    // TRUE: controls -> members; FALSE: members -> controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The widget the controls live on.
    QWidget* Client() { return this; }

    // A template rectangle (x, y, width, height in dialog units) in client pixels.
    static QRect MapDialogRect(const QRect& dluRect);

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(bool saveAndValidate);
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnPaint(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // the window's close button and the framework's cancel path

private:
    void EnsureInitialised();
    bool m_initialised = false;
    int m_result = IDCANCEL;
};
