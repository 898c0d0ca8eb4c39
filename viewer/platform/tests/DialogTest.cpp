/*
 * Tests the dialog layer: conversion from dialog units to pixels through the measured font, modal
 * runs, and data exchange between members and controls. FieldsDialog binds five members to five
 * controls in DoDataExchange. Its OnInitDialog counts each call and runs an optional hook after
 * the base init. Tests use that hook to check the loaded controls and to schedule a zero-delay
 * timer that edits the controls and ends the dialog while the modal loop runs. After DoModal
 * returns, each test reads the members back to see whether the dialog saved them.
 */
#include "platform/Dialog.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace
{
// Each member starts at a value that differs from its control's default, so a test can tell
// whether exchange ran in either direction.
class FieldsDialog : public Dialog
{
public:
    FieldsDialog()
        : Dialog(108)
    {
        // The size is given in dialog units; DoModalRunsInitAndEndsWithTheCode checks that 200 x
        // 100 of them become the client size in pixels.
        SetTemplateSize(200, 100);
        edit = new QLineEdit(Client());
        number = new QLineEdit(Client());
        check = new QCheckBox(Client());
        combo = new QComboBox(Client());
        // Three items, so the starting index 2 selects the last entry and a later move to 0 is
        // visible.
        combo->addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
        // Both radio buttons share the client as parent; this is what lets one click uncheck the
        // other in RadioGroupCanBeClearedAndRoundTrips.
        r0 = new QRadioButton(Client());
        r1 = new QRadioButton(Client());
    }
    QString text = QStringLiteral("hello");
    int value = 37;
    int checked = 1;
    int index = 2;
    // Position within the { r0, r1 } group passed to DDX_Radio; -1 means no button is checked.
    int radio = 1;
    // Counts OnInitDialog calls; a full DoModal is expected to add exactly one.
    int initCount = 0;
    QLineEdit* edit;
    QLineEdit* number;
    QCheckBox* check;
    QComboBox* combo;
    QRadioButton* r0;
    QRadioButton* r1;
    // Optional per-test hook, called at the end of OnInitDialog.
    std::function<void(FieldsDialog&)> onInit;

    using Dialog::OnCancel;
    using Dialog::OnOK;

protected:
    BOOL OnInitDialog() override
    {
        ++initCount;
        // The base call runs before the hook, so the controls already show the members when onInit
        // checks them.
        Dialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    void DoDataExchange(DataExchange& dx) override
    {
        // DDX_Text on number converts between text and int; InvalidNumberKeepsTheDialogOpen shows
        // that text which is not a whole integer fails the save.
        Dialog::DoDataExchange(dx);
        DDX_Text(dx, edit, text);
        DDX_Text(dx, number, value);
        DDX_Check(dx, check, checked);
        DDX_CBIndex(dx, combo, index);
        // The list order gives each button its index: r0 is 0 and r1 is 1.
        DDX_Radio(dx, { r0, r1 }, radio);
    }
};
} // namespace

TEST(DialogTest, DialogUnitsConvertWithTheBaseUnitsOfTheFontTheDialogsDraw)
{
    const DialogBaseUnits units = MeasureDialogBaseUnits(DialogFont());
    EXPECT_EQ(DialogBaseUnitsInUse().x, units.x);
    EXPECT_EQ(DialogBaseUnitsInUse().y, units.y);
    // Four horizontal dialog units make one base width and eight vertical units one base height.
    // The rect below therefore maps its origin (4, 8) to (units.x, units.y), its width 40 to 10 *
    // units.x and its height 16 to 2 * units.y.
    EXPECT_EQ(Dialog::DluToPixelsX(4), units.x);
    EXPECT_EQ(Dialog::DluToPixelsY(8), units.y);
    EXPECT_EQ(Dialog::MapDialogRect(QRect(4, 8, 40, 16)), QRect(units.x, units.y, 10 * units.x, 2 * units.y));
    EXPECT_EQ(Dialog::DluToPixelsX(0), 0);

    // A dialog and its controls draw with that very font.
    FieldsDialog dlg;
    // The dialog and a plain child label both carry the same font that the units were measured
    // from.
    EXPECT_EQ(dlg.font(), DialogFont());
    QLabel child(&dlg);
    EXPECT_EQ(child.font(), DialogFont());
}

TEST(DialogTest, BaseUnitsAreTheAverageLetterWidthAndTheHeightOfTheFont)
{
    // Several pixel sizes, so the measurement is checked across scales.
    for (const int pixels : { 8, 11, 13, 20, 32 }) {
        QFont font(QStringLiteral("NanumGothic"));
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const DialogBaseUnits units = MeasureDialogBaseUnits(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // The average width times 52 may differ from the measured 52-letter run by at most 52
        // pixels, that is, by less than one pixel per letter of rounding.
        EXPECT_LE(std::abs(units.x * 52 - letters), 52) << pixels;
        EXPECT_EQ(units.y, metrics.height()) << pixels;
    }
}

TEST(DialogTest, DoModalRunsInitAndEndsWithTheCode)
{
    FieldsDialog dlg;
    dlg.onInit = [](FieldsDialog& d) {
        // Members reached the controls before the dialog shows.
        EXPECT_EQ(d.edit->text(), QStringLiteral("hello"));
        EXPECT_EQ(d.number->text(), QStringLiteral("37"));
        EXPECT_TRUE(d.check->isChecked());
        EXPECT_EQ(d.combo->currentIndex(), 2);
        EXPECT_TRUE(d.r1->isChecked());
        // A zero-delay timer fires only once the modal loop processes events, so the edits below
        // happen while the dialog is visible and running.
        QTimer::singleShot(0, &d, [&d] {
            EXPECT_TRUE(d.IsModalRunning());
            EXPECT_TRUE(d.isVisible());
            d.edit->setText(QStringLiteral("changed"));
            d.number->setText(QStringLiteral("-12"));
            d.check->setChecked(false);
            d.combo->setCurrentIndex(0);
            d.r0->setChecked(true);
            // OnOK saves every control back into its member and ends DoModal with IDOK.
            d.OnOK();
        });
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.initCount, 1);
    EXPECT_EQ(dlg.text, QStringLiteral("changed"));
    EXPECT_EQ(dlg.value, -12);
    EXPECT_EQ(dlg.checked, 0);
    EXPECT_EQ(dlg.index, 0);
    EXPECT_EQ(dlg.radio, 0);
    // The template's 200 x 100 dialog units in the base units of the font the dialog draws.
    const DialogBaseUnits units = DialogBaseUnitsInUse();
    // Rounded division: with units.y = 13, the height is (1300 + 4) / 8 = 163, where plain
    // division would truncate 162.5 to 162.
    EXPECT_EQ(dlg.GetClientRect().size(), QSize((200 * units.x + 2) / 4, (100 * units.y + 4) / 8));
}

TEST(DialogTest, InvalidNumberKeepsTheDialogOpen)
{
    // Records boxes in place of showing them, so the test can check the validation message.
    MessageBoxInterceptor boxes;
    FieldsDialog dlg;
    dlg.onInit = [](FieldsDialog& d) {
        QTimer::singleShot(0, &d, [&d] {
            d.number->setText(QStringLiteral("12abc"));
            // The save fails on "12abc", so the dialog stays modal and value keeps 37.
            d.OnOK();
            EXPECT_TRUE(d.IsModalRunning()); // not ended
            d.OnCancel();
        });
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.value, 37);
    ASSERT_EQ(boxes.Count(), 1);
    // Exactly one box is shown, carrying the fixed message of the integer check.
    EXPECT_EQ(boxes.Last().text, QString::fromUtf8("정수를 입력하십시오."));
}

TEST(DialogTest, CloseIsCancelAndEndDuringInitReturnsAtOnce)
{
    FieldsDialog dlg;
    // Closing the window counts as cancel.
    dlg.onInit = [](FieldsDialog& d) { QTimer::singleShot(0, &d, [&d] { d.close(); }); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    FieldsDialog early;
    // EndDialog called inside init makes DoModal return that code at once.
    early.onInit = [](FieldsDialog& d) { d.EndDialog(IDYES); };
    EXPECT_EQ(early.DoModal(), IDYES);
}

TEST(DialogTest, RadioGroupCanBeClearedAndRoundTrips)
{
    FieldsDialog dlg;
    // The sequence includes -1 twice, to show that the group can be cleared and checked again.
    for (int radio : { 1, 0, -1, 1, -1 }) {
        dlg.radio = radio;
        // FALSE pushes the member into the buttons; TRUE reads them back. The 99 set in between
        // proves the value really came from the controls.
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(dlg.r0->isChecked(), radio == 0) << radio;
        EXPECT_EQ(dlg.r1->isChecked(), radio == 1) << radio;
        dlg.radio = 99;
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.radio, radio);
    }
    // A click still checks one button of the group only.
    dlg.r0->click();
    EXPECT_TRUE(dlg.r0->isChecked());
    dlg.r1->click();
    EXPECT_FALSE(dlg.r0->isChecked());
}
