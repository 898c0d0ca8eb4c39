/*
 * Gives the settings dialogs a modal life cycle on QDialog. DoModal or Create first runs
 * EnsureInitialised, which installs the key filter on every existing child and calls OnInitDialog
 * once, before exec or show. EndDialog records the result that DoModal returns, and OnOK, OnCancel
 * and reject all end through it. Enter and Escape are dropped both in keyPressEvent and in the
 * filter on the children.
 */
#include "config/ConfigDialogBase.h"

#include <QKeyEvent>
#include <QPainter>

namespace
{

bool IsSwallowedKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
        && event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ConfigDialogBase::ConfigDialogBase(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int ConfigDialogBase::DoModal()
{
    EnsureInitialised();
    // Reset before each run, so a dialog closed without an explicit result reports IDCANCEL.
    m_result = IDCANCEL;
    exec();
    return m_result;
}

BOOL ConfigDialogBase::Create(QWidget* parent)
{
    if (parent)
        setParent(parent, windowFlags());
    EnsureInitialised();
    show();
    return TRUE;
}

void ConfigDialogBase::EnsureInitialised()
{
    if (m_initialised)
        return;
    // Set before OnInitDialog runs, so a second DoModal or Create neither installs the filter
    // again nor repeats initialisation.
    m_initialised = true;
    // Every control gets the key filter, so Enter in a combo box's edit field does nothing either.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    OnInitDialog();
}

void ConfigDialogBase::EndDialog(int result)
{
    m_result = result;
    done(result);
}

BOOL ConfigDialogBase::UpdateData(BOOL saveAndValidate)
{
    DoDataExchange(saveAndValidate != FALSE);
    return TRUE;
}

QRect ConfigDialogBase::MapDialogRect(const QRect& dluRect)
{
    // Dialog base units of 6 x 13 pixels: a horizontal unit is a quarter, a vertical one an eighth.
    const auto hx = [](int v) { return (v * 6 + 2) / 4; };
    // For example, x = 10 gives (60 + 2) / 4 = 15 pixels and y = 8 gives (104 + 4) / 8 = 13; the
    // added 2 and 4 round to nearest.
    const auto vy = [](int v) { return (v * 13 + 4) / 8; };
    return QRect(hx(dluRect.x()), vy(dluRect.y()), hx(dluRect.width()), vy(dluRect.height()));
}

BOOL ConfigDialogBase::OnInitDialog()
{
    return TRUE;
}

void ConfigDialogBase::DoDataExchange(bool) { }

void ConfigDialogBase::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void ConfigDialogBase::OnCancel()
{
    EndDialog(IDCANCEL);
}

void ConfigDialogBase::OnPaint(QPainter& painter)
{
    painter.fillRect(rect(), Qt::white);
}

void ConfigDialogBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnPaint(painter);
}

void ConfigDialogBase::keyPressEvent(QKeyEvent* event)
{
    if (IsSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ConfigDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    if (IsSwallowedKey(event)) {
        event->accept();
        // Accepting the ShortcutOverride keeps shortcuts from taking the key while still passing
        // it on; the press or release that follows is then stopped here.
        return event->type() != QEvent::ShortcutOverride;
    }
    return QDialog::eventFilter(watched, event);
}

void ConfigDialogBase::reject()
{
    OnCancel();
}
