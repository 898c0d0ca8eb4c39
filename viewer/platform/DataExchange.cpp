/*
 * Each DDX_ function moves one value in the direction set by m_bSaveAndValidate: into the control
 * when loading, out of it when saving. Saving may validate; a bad field shows the program's
 * message box over the dialog and then calls Fail, which throws DataExchange::Failure, so no call
 * after it in the same exchange runs.
 */
#include "platform/DataExchange.h"

#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <charconv>

namespace platform
{

void DataExchange::Fail(QWidget* control)
{
    if (control) {
        // Focus and a full selection let the user type over the rejected text at once.
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
    throw Failure {};
}

void DDX_Text(DataExchange& dx, QLineEdit* edit, QString& value)
{
    if (dx.m_bSaveAndValidate)
        value = edit->text();
    else
        edit->setText(value);
}

void DDX_Text(DataExchange& dx, QLineEdit* edit, int& value)
{
    if (!dx.m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    const QByteArray text = edit->text().trimmed().toLatin1();
    int parsed = 0;
    const char* begin = text.constData();
    const char* end = begin + text.size();
    // std::from_chars takes no leading plus sign, so one is skipped: "+12" reads as 12.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed);
    // Out-of-range text such as "3000000000" fails with result_out_of_range, and trailing
    // characters such as "12a" leave ptr short of end.
    if (text.isEmpty() || ec != std::errc() || ptr != end) {
        ShowAppMessage(dx.Dialog(), QString::fromUtf8("정수를 입력하십시오."));
        dx.Fail(edit);
    }
    value = parsed;
}

void DDX_Text(DataExchange& dx, QLabel* label, QString& value)
{
    if (dx.m_bSaveAndValidate)
        value = label->text();
    else
        label->setText(value);
}

void DDX_Check(DataExchange& dx, QAbstractButton* button, int& value)
{
    auto* box = qobject_cast<QCheckBox*>(button);
    if (dx.m_bSaveAndValidate) {
        if (box)
            value
                = box->checkState() == Qt::Checked ? 1 : (box->checkState() == Qt::PartiallyChecked ? 2 : 0);
        else
            value = button->isChecked() ? 1 : 0;
        return;
    }
    // Only 2 turns on the third state; 1 checks, and any other value, such as -1, unchecks.
    if (box && value == 2) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else {
        button->setChecked(value == 1);
    }
}

void DDX_CBIndex(DataExchange& dx, QComboBox* combo, int& value)
{
    if (dx.m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_CBString(DataExchange& dx, QComboBox* combo, QString& value)
{
    if (dx.m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    const int index = combo->findText(value);
    // An unmatched text on a non-editable box leaves the current selection as it was.
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(value);
}

void DDX_Radio(DataExchange& dx, const std::vector<QAbstractButton*>& group, int& value)
{
    if (dx.m_bSaveAndValidate) {
        // The first checked button wins; with none checked the value is -1.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) {
                value = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    // Auto-exclusive buttons refuse to uncheck the checked one: lift that while setting, so
    // that a value outside the group clears every button.
    for (size_t i = 0; i < group.size(); ++i) {
        const bool exclusive = group[i]->autoExclusive();
        group[i]->setAutoExclusive(false);
        group[i]->setChecked(static_cast<int>(i) == value);
        group[i]->setAutoExclusive(exclusive);
    }
}

void DDV_MaxChars(DataExchange& dx, QLineEdit* edit, const QString& value, int maxChars)
{
    if (!dx.m_bSaveAndValidate) {
        edit->setMaxLength(maxChars);
        return;
    }
    // Checks the member, not the control, so an earlier DDX_Text must have read it; size counts
    // UTF-16 units.
    if (value.size() > maxChars) {
        ShowAppMessage(dx.Dialog(), QString::fromUtf8("%1자 이하로 입력하십시오.").arg(maxChars));
        dx.Fail(edit);
    }
}

} // namespace platform
