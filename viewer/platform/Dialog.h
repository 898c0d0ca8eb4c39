#pragma once
// Dialog base: a platform::Window that runs modally (DoModal, ended by EndDialog with a code) or
// modelessly (Create), with OnInitDialog, OnOK, OnCancel, data exchange (DoDataExchange and
// UpdateData) and the one fixed conversion of dialog-template units into pixels.
//
// Controls are children of Client(), placed with MapDialogRect from the template's numbers.
// Closing the window (WM_CLOSE) is Cancel.

#include "platform/DataExchange.h"
#include "platform/Window.h"

class QEventLoop;
class QFont;

namespace platform
{

// Dialog base units: a horizontal dialog unit is a quarter of x pixels, a vertical one an eighth
// of y pixels. They are measured from the font the controls are drawn with: x is the average
// width of the 52 Latin letters, rounded; y is the font's height. Measured from any other font,
// a template sized for its texts cuts them.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};
DialogBaseUnits MeasureDialogBaseUnits(const QFont& font);

// The font every dialog draws its controls with (Korean-capable, 9 points, as the templates ask
// for), and its base units, which every template rectangle is converted with.
QFont DialogFont();
DialogBaseUnits DialogBaseUnitsInUse();

class Dialog : public Window
{
    Q_OBJECT
public:
    explicit Dialog(UINT templateId, QWidget* parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally; the code given to EndDialog, or -1 when the window could not be
    // created or the dialog already runs.
    int DoModal();
    // Creates the dialog modelessly (OnCreate, OnInitDialog); it is shown when its style has
    // WS_VISIBLE or when the caller shows it.
    BOOL Create(QWidget* parent = nullptr);
    void EndDialog(int result);
    bool IsModalRunning() const { return m_loop != nullptr; }
    int GetResult() const { return m_result; }

    // FALSE when a field failed validation.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    UINT GetTemplateId() const { return m_templateId; }

    // The template's client size in dialog units; the window takes it at creation.
    void SetTemplateSize(int cxDlu, int cyDlu);
    QSize TemplateSizeInPixels() const;

    static int DluToPixelsX(int dlu);
    static int DluToPixelsY(int dlu);
    // A template rectangle (x, y, width, height in dialog units) in client pixels.
    static QRect MapDialogRect(const QRect& dluRect);

protected:
    // Moves the members into the controls; TRUE puts the focus on the first control.
    virtual BOOL OnInitDialog();
    // Reads the fields back; when they validate, ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx);

    void OnClose() override;

private:
    bool Prepare(QWidget* parent);

    UINT m_templateId;
    QSize m_templateDlu;
    QEventLoop* m_loop = nullptr;
    int m_result = IDCANCEL;
    bool m_endRequested = false;
};

} // namespace platform
