/*
 * Converts dialog-template units into pixels with base units measured once from the dialog font,
 * and runs a dialog either modally, inside a nested event loop, or modelessly. Both ways go
 * through Prepare, which reparents, creates the window, sizes it from the template, resets the end
 * state, calls OnInitDialog and then centres the window. DoModal stores its loop in m_loop so that
 * EndDialog can leave it. EndDialog always records the code and the flag first, so an end asked
 * for during OnInitDialog is seen before the loop starts.
 */
#include "platform/Dialog.h"

#include <algorithm>

#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace platform
{

namespace
{
int MulDivRound(int value, int num, int den)
{
    // The product is taken in 64 bits so it cannot overflow int, and halves round away from zero:
    // 7*13/4 is 22.75 and becomes 23, and -7*13/4 becomes -23.
    const long long p = static_cast<long long>(value) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}
} // namespace

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters/26 is twice the average letter width, and (+1)/2 rounds it: 390 pixels gives 15,
    // then 8, since the average of 7.5 rounds up. The max(1, …) keeps both units at least one
    // pixel.
    return { std::max(1, (letters / 26 + 1) / 2), std::max(1, metrics.height()) };
}

QFont DialogFont()
{
    return QFont(QStringLiteral("NanumGothic"), 9);
}

DialogBaseUnits DialogBaseUnitsInUse()
{
    // Measured on the first call only; later calls return the same units.
    static const DialogBaseUnits units = MeasureDialogBaseUnits(DialogFont());
    return units;
}

Dialog::Dialog(UINT templateId, QWidget* parent)
    : Window(parent, WS_POPUP | WS_CAPTION | WS_SYSMENU)
    , m_templateId(templateId)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Drawn with the font its units are measured from (children inherit it).
    setFont(DialogFont());
}

Dialog::~Dialog()
{
    // Destroyed while modal: the loop ends with IDCANCEL, and DoModal notices the deletion through
    // its QPointer.
    if (m_loop)
        m_loop->exit(IDCANCEL);
}

int Dialog::DluToPixelsX(int dlu)
{
    // A unit is x/4 pixels: 10 units with x = 8 give 20 pixels.
    return MulDivRound(dlu, DialogBaseUnitsInUse().x, 4);
}

int Dialog::DluToPixelsY(int dlu)
{
    // A unit is y/8 pixels: 10 units with y = 16 give 20 pixels.
    return MulDivRound(dlu, DialogBaseUnitsInUse().y, 8);
}

QRect Dialog::MapDialogRect(const QRect& r)
{
    const int left = DluToPixelsX(r.x());
    const int top = DluToPixelsY(r.y());
    // The far edges are converted rather than the width, so rectangles that touch in dialog units
    // still touch after rounding.
    const int right = DluToPixelsX(r.x() + r.width());
    const int bottom = DluToPixelsY(r.y() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

void Dialog::SetTemplateSize(int cxDlu, int cyDlu)
{
    m_templateDlu = QSize(cxDlu, cyDlu);
}

QSize Dialog::TemplateSizeInPixels() const
{
    return QSize(DluToPixelsX(m_templateDlu.width()), DluToPixelsY(m_templateDlu.height()));
}

bool Dialog::Prepare(QWidget* parent)
{
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags());
    if (!EnsureCreated())
        return false;
    if (!m_templateDlu.isEmpty())
        SetClientSize(TemplateSizeInPixels());
    // Reset before OnInitDialog, so that an EndDialog call made there is the one DoModal sees;
    // without one the result is IDCANCEL.
    m_endRequested = false;
    m_result = IDCANCEL;
    OnInitDialog();
    // Centre over the owner, or on the screen without one.
    const QRect area = parentWidget() ? parentWidget()->window()->geometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    return true;
}

int Dialog::DoModal()
{
    // A second DoModal while one is running returns -1.
    if (m_loop)
        return -1;
    if (!Prepare(nullptr))
        return -1;
    if (m_endRequested) // ended during OnInitDialog
        return m_result;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    m_loop = &loop;
    QPointer<Dialog> self(this);
    loop.exec(QEventLoop::DialogExec);
    // The dialog was deleted during the loop, so no member may be touched.
    if (!self)
        return IDCANCEL;
    // m_loop points at a stack object and must be cleared before it goes out of scope.
    m_loop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return m_result;
}

BOOL Dialog::Create(QWidget* parent)
{
    if (!Prepare(parent))
        return FALSE;
    if (GetStyle() & WS_VISIBLE)
        show();
    return TRUE;
}

void Dialog::EndDialog(int result)
{
    m_result = result;
    m_endRequested = true;
    if (m_loop)
        m_loop->exit(result);
    else
        hide();
}

BOOL Dialog::UpdateData(BOOL saveAndValidate)
{
    DataExchange dx(this, saveAndValidate != FALSE);
    try {
        DoDataExchange(dx);
    } catch (const DataExchange::Failure&) {
        // Only a validation failure is caught; any other exception passes through.
        return FALSE;
    }
    return TRUE;
}

BOOL Dialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void Dialog::OnOK()
{
    // When validation fails, the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void Dialog::DoDataExchange(DataExchange&) { }

void Dialog::OnClose()
{
    // Routed through OnCancel so that an override of OnCancel also handles closing.
    OnCancel();
}

} // namespace platform
