#include "config/ConfigDialogBase.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

bool IsSwallowedKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
        event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ConfigDialogBase::ConfigDialogBase(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int ConfigDialogBase::DoModal()
{
    EnsureInitialised();
    return exec() == IDOK ? IDOK : IDCANCEL;
}

BOOL ConfigDialogBase::Create()
{
    EnsureInitialised();
    show();
    return TRUE;
}

void ConfigDialogBase::EnsureInitialised()
{
    if (m_initialised)
        return;
    m_initialised = true;
    // Every control gets the key filter, so Enter in a combo box's edit field does nothing either.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    OnInitDialog();
}

void ConfigDialogBase::EndDialog(int result)
{
    done(result == IDOK ? QDialog::Accepted : QDialog::Rejected);
    setResult(result);
}

BOOL ConfigDialogBase::UpdateData(BOOL saveAndValidate)
{
    DoDataExchange(saveAndValidate != FALSE);
    return TRUE;
}

QRect ConfigDialogBase::MapDialogRect(int x, int y, int w, int h)
{
    // Base units of the 9-point dialog font: 7 x 15 pixels per 4 x 8 dialog units.
    const auto hx = [](int v) { return (v * 7 + 2) / 4; };
    const auto vy = [](int v) { return (v * 15 + 4) / 8; };
    return QRect(hx(x), vy(y), hx(w), vy(h));
}

BOOL ConfigDialogBase::OnInitDialog()
{
    return TRUE;
}

void ConfigDialogBase::DoDataExchange(bool)
{
}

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
        return event->type() != QEvent::ShortcutOverride;
    }
    return QDialog::eventFilter(watched, event);
}

void ConfigDialogBase::reject()
{
    OnCancel();
}
