#pragma once
// Data exchange between a dialog's member variables and its controls. A dialog's
// DoDataExchange calls the DDX_ functions for its fields; UpdateData(FALSE) moves the members
// into the controls, UpdateData(TRUE) reads and validates them back. A field that does not
// validate shows its message (the program's own box), puts the focus on the control and ends
// the exchange with Fail(); UpdateData then returns FALSE and nothing after that field is read.

#include "platform/WinTypes.h"

#include <QString>

#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace platform
{

class DataExchange
{
public:
    DataExchange(QWidget* dialog, bool saveAndValidate)
        : m_dialog(dialog)
        , m_bSaveAndValidate(saveAndValidate)
    {
    }

    QWidget* Dialog() const { return m_dialog; }
    // Reports a field that did not validate: focus goes to the control, the exchange ends.
    [[noreturn]] void Fail(QWidget* control = nullptr);

    struct Failure {
    };

private:
    QWidget* m_dialog;

public:
    const bool m_bSaveAndValidate;
};

void DDX_Text(DataExchange& dx, QLineEdit* edit, QString& value);
// Whole numbers; a text that is not one shows "정수를 입력하십시오." and fails the exchange.
void DDX_Text(DataExchange& dx, QLineEdit* edit, int& value);
void DDX_Text(DataExchange& dx, QLabel* label, QString& value);
// 0 unchecked, 1 checked, 2 partly checked.
void DDX_Check(DataExchange& dx, QAbstractButton* button, int& value);
// Index of the selected item, -1 for none.
void DDX_CBIndex(DataExchange& dx, QComboBox* combo, int& value);
void DDX_CBString(DataExchange& dx, QComboBox* combo, QString& value);
// Index of the checked button in a group, -1 for none.
void DDX_Radio(DataExchange& dx, const std::vector<QAbstractButton*>& group, int& value);
// Limits the length of a text field (when saving: a longer text fails the exchange).
void DDV_MaxChars(DataExchange& dx, QLineEdit* edit, const QString& value, int maxChars);

} // namespace platform
