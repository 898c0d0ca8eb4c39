/*
 * Drives the recorder configuration dialog through its controls and checks what it shows, which
 * message boxes it raises and what it writes to disk. The fixture installs a volume list, a folder
 * picker and a message box interceptor through scoped setters that last as long as each test. Each
 * test lays out volumes as folders in a temporary directory and may write a configuration file
 * first. It then opens the dialog with Open() or DoModal(), clicks controls and saves. The written
 * file is compared line by line through ValueLines and Expected. SetUp resets the settings and the
 * skin store, and TearDown destroys the dialog before it frees the skin's bitmaps and icons.
 */
#include "config/BlackBoxConfigurator.h"
#include "config/RecorderSettings.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/VolumeSource.h"
#include "skin/Global.h"
#include "testing/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

namespace
{

using C = CBlackBoxConfigurator;

// Removable volumes as the test lays them out: folders in a temporary directory.
class ListedVolumes : public platform::VolumeSource
{
public:
    // Roots in the order the test created them; the dialog's search sees them in this order, which
    // decides which volume wins when several qualify.
    QStringList roots;
    QStringList RemovableRoots() const override { return roots; }
    // Returns the longest listed root that is the path itself or a parent of it, and "/" when none
    // matches.
    QString VolumeRootOf(const QString& path) const override
    {
        QString best = "/";
        for (const QString& r : roots) {
            // The "/" suffix keeps roots that only share a prefix apart. With roots /t/a and
            // /t/ab, the path /t/ab/x matches only /t/ab. The length check picks the deepest root
            // when roots nest.
            if ((path == r || path.startsWith(r + "/")) && r.size() > best.size())
                best = r;
        }
        return best;
    }
};

// A folder picker that records each call and returns whatever `answer` holds, so a test can choose
// cancel, failure or a folder before clicking browse.
class ScriptedBrowser : public platform::FolderBrowser
{
public:
    platform::FolderChoice answer;
    // Counts calls so a test can tell that browsing reached the picker after the dialog's own
    // volume search.
    int calls = 0;
    QString title;
    QString initial;
    QWidget* owner = nullptr;
    platform::FolderChoice Browse(QWidget* o, const QString& t, const QString& i) override
    {
        ++calls;
        owner = o;
        title = t;
        initial = i;
        return answer;
    }
};

// Turns UTF-8 literals into QString so the Korean texts compare correctly on any source encoding.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

using testfiles::ReadAll;

// ASSERT_TRUE inside a void helper only returns from this helper, so the test goes on even if the
// file could not be written.
void WriteRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The six value lines of a written file.
QList<QByteArray> ValueLines(const QByteArray& file)
{
    const QList<QByteArray> lines = file.split('\n');
    return lines.size() >= 63 ? lines.mid(57, 6) : QList<QByteArray> {};
}

QList<QByteArray> Expected(const char* city, const char* tz, const char* mode, const char* audio,
    const char* overlay, const char* sens)
{
    // Builds the six value lines in file order, each ending in '\r' to match the CR LF endings
    // that ValueLines leaves behind after splitting at '\n'.
    return { QByteArray("CITY_INDEX=") + city + "\r", QByteArray("TIMEZONE_INFO=") + tz + "\r",
        QByteArray("RECORD_MODE=") + mode + "\r", QByteArray("WITH_AUDIO=") + audio + "\r",
        QByteArray("OVERLAY_INFO=") + overlay + "\r", QByteArray("G_SENSITIVITY=") + sens + "\r" };
}

class BlackBoxConfiguratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Settings go to a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        // Clearing the store makes every test start from the default passphrase, so a value set by
        // one test cannot reach the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quorvel", "Quorvel").clear();
        // The skin store as the application sets it up before any skinned window exists.
        const COLORREF palette[5]
            = { RGB(255, 0, 255), RGB(255, 255, 255), RGB(51, 51, 51), RGB(0, 0, 0), RGB(178, 178, 178) };
        // Fills the five palette slots in order before loading bitmaps and icons, as the
        // application does before it builds any skinned window.
        for (UINT i = 0; i < 5; ++i)
            g_global.SetColor(i, palette[i]);
        g_global.LoadBitmaps();
        g_global.LoadIcons();
    }
    void TearDown() override
    {
        // The dialog goes first so that it is destroyed while the skin's bitmaps and icons still
        // exist.
        m_dialog.reset();
        g_global.DeleteBitmaps();
        g_global.DestroyIcons();
    }

    // Creates a folder and lists it as a removable root. Calls made before Open() set the order in
    // which the dialog searches the volumes.
    QString Volume(const char* name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        m_volumes.roots.append(path);
        return path;
    }
    static QString ConfigPath(const QString& volume) { return volume + "/configuration/zd300_blackbox.conf"; }
    void PutConfig(const QString& volume, const QByteArray& bytes)
    {
        QDir().mkpath(volume + "/configuration");
        WriteRaw(ConfigPath(volume), bytes);
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const platform::MessageBoxRecord& r : m_boxes.Records())
            texts.append(r.text);
        return texts;
    }

    // Replacing m_dialog destroys any earlier dialog first, so a test can reopen and have the
    // dialog read the file again from disk.
    C& Open()
    {
        m_dialog = std::make_unique<C>();
        m_dialog->Create();
        return *m_dialog;
    }

    // EXPECT_NE rather than ASSERT lets the helper return a value. A missing or wrongly typed
    // control is reported with its id and comes back as null.
    template <class W> W* Item(int id)
    {
        auto* w = qobject_cast<W*>(m_dialog->GetDlgItem(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void Click(int id) { QTest::mouseClick(m_dialog->GetDlgItem(id), Qt::LeftButton); }
    // setCurrentIndex alone emits no activated signal, and the dialog acts only on activated.
    // Emitting it by hand is what turns the change into a user's selection.
    void ChooseCity(int row)
    {
        auto* list = Item<QComboBox>(C::IDC_CITY_LIST);
        list->setCurrentIndex(row);
        Q_EMIT list->activated(row);
    }
    // Saving is a click on the OK button, which writes the file and closes the dialog only when
    // the writes succeed.
    void Save() { Click(IDOK); }

    QTemporaryDir m_dir;
    ListedVolumes m_volumes;
    // Declared after m_volumes so the scope is given a constructed object, and destroyed before it
    // because members are destroyed in reverse order.
    platform::ScopedVolumeSource m_volumeScope { &m_volumes };
    ScriptedBrowser m_browser;
    platform::ScopedFolderBrowser m_browserScope { &m_browser };
    platform::MessageBoxInterceptor m_boxes;
    // Declared last, so it is destroyed first, before the scoped setters restore the platform
    // defaults.
    std::unique_ptr<C> m_dialog;
};

// Controls that are enabled only while the dialog has a configuration path; the OK button is among
// them.
const int kValueControls[] = { C::IDC_CITY_LIST, C::IDC_MODE_LIST, C::IDC_AUDIO_ON, C::IDC_AUDIO_OFF,
    C::IDC_AUDIO_EVENT_ONLY, C::IDC_OVERLAY_TIME, C::IDC_OVERLAY_GSENSOR, C::IDC_OVERLAY_GPS,
    C::IDC_SENSOR_ON, C::IDC_SENSOR_OFF, C::IDC_SENSITIVITY, IDOK };
// Controls that stay enabled even without a path, so the user can still browse for a folder or
// cancel.
const int kAlwaysEnabled[]
    = { C::IDC_BROWSE_FOLDER, C::IDC_CLOCK_FILE, C::IDC_CLOCK_DATE, C::IDC_CLOCK_TIME, IDCANCEL };

TEST_F(BlackBoxConfiguratorTest, OpensWithListsRangesAndDefaultsOnACardWithoutTheFile)
{
    const QString card = Volume("card");
    QDir().mkpath(card + "/configuration");
    C& dlg = Open();

    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_EQ(dlg.windowTitle(), U("블랙박스 설정창"));
    EXPECT_EQ(dlg.ConfigurationPath(), ConfigPath(card));
    auto* cities = Item<QComboBox>(C::IDC_CITY_LIST);
    // 241 rows, with the default country at row 116; CityTableTest checks the same list.
    ASSERT_EQ(cities->count(), 241);
    EXPECT_EQ(cities->itemText(0), "Afghanistan");
    EXPECT_EQ(cities->itemText(116), U("Korea,South(한국)"));
    EXPECT_EQ(cities->itemText(240), "Zimbabwe");
    auto* modes = Item<QComboBox>(C::IDC_MODE_LIST);
    EXPECT_EQ(modes->count(), 3);
    EXPECT_EQ(modes->itemText(0), "VGA(640x480) 30fps");
    EXPECT_EQ(modes->itemText(1), "D1(720x480) 20fps");
    EXPECT_EQ(modes->itemText(2), "HD(1280x720)");
    auto* slider = Item<QSlider>(C::IDC_SENSITIVITY);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 100);

    // A missing file leaves the defaults, which are written back as city 116, offset 9, mode 2,
    // audio 1, overlay 7 and sensitivity 50.
    EXPECT_EQ(dlg.Values(), BlackBoxSettings {});
    EXPECT_EQ(cities->currentIndex(), 116);
    EXPECT_EQ(modes->currentIndex(), 2);
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "9");
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_AUDIO_ON)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_AUDIO_OFF)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_AUDIO_EVENT_ONLY)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(C::IDC_OVERLAY_TIME)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(C::IDC_OVERLAY_GSENSOR)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(C::IDC_OVERLAY_GPS)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_SENSOR_ON)->isChecked());
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(Item<QLabel>(C::IDC_SENSITIVITY_VALUE)->text(), "50");
    EXPECT_FALSE(Item<QCheckBox>(C::IDC_CLOCK_FILE)->isChecked());
    EXPECT_EQ(Item<QDateEdit>(C::IDC_CLOCK_DATE)->date(), QDate::currentDate());
    for (const int id : kValueControls)
        EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(BlackBoxConfiguratorTest, EveryTextFitsItsControl)
{
    Volume("card");
    C& dlg = Open();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The huge bounding rectangle keeps the text from being wrapped, so the size measured is that
    // of the unbroken text, including multi-line labels.
    const auto textSize = [](const QWidget* w, const QString& text) {
        return w->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text).size();
    };
    int checked = 0;
    for (QLabel* label : dlg.findChildren<QLabel*>()) {
        // An empty label needs no room, so it is skipped.
        if (label->text().isEmpty() || label->objectName() == QStringLiteral("ctl1037"))
            continue; // the path elides on purpose (and shows itself whole on a click)
        const QSize need = textSize(label, label->text());
        EXPECT_LE(need.width(), label->contentsRect().width()) << label->text().toStdString();
        EXPECT_LE(need.height(), label->contentsRect().height()) << label->text().toStdString();
        ++checked;
    }
    for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        int room = 0;
        // Check boxes and radio buttons lose room to their indicator, so the style's contents
        // rectangle is used. Push buttons lose a margin on each side.
        if (qobject_cast<QCheckBox*>(button))
            room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
        else if (qobject_cast<QRadioButton*>(button))
            room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
        else
            room = button->width()
                - 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        EXPECT_LE(textSize(button, button->text().trimmed()).width(), room) << button->text().toStdString();
        ++checked;
    }
    // The date and time as the pickers show them, beside their buttons.
    for (QAbstractSpinBox* picker : dlg.findChildren<QAbstractSpinBox*>()) {
        auto* edit = picker->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The 4 pixels leave room for the line edit's cursor and inner margin, so the text must
        // fit with some slack.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 4, edit->contentsRect().width())
            << edit->text().toStdString();
        ++checked;
    }
    // Makes sure the loops found widgets at all rather than passing on an empty dialog.
    EXPECT_GE(checked, 3); // labels, buttons and pickers were all found
}

TEST_F(BlackBoxConfiguratorTest, LoadsTheCardsFileAndWritesOddValuesBackUnchanged)
{
    const QString card = Volume("card");
    PutConfig(card,
        "CITY_INDEX=12\r\nTIMEZONE_INFO=5.5\r\nRECORD_MODE=7\r\nWITH_AUDIO=5\r\nOVERLAY_INFO=8\r\n"
        "G_SENSITIVITY=150\r\nAVIFILE_INTERVAL=5\r\nssid=Changed\r\n");
    C& dlg = Open();

    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_EQ(Item<QComboBox>(C::IDC_CITY_LIST)->currentIndex(), 12);
    // Row 12 has offset 10 in the table. The table's offset replaces the 5.5 from the file because
    // the index is valid.
    EXPECT_EQ(dlg.Values().timezoneInfo, 10.0); // the table's offset, not the file's
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "10");
    // A mode of 7 has no list entry, so nothing is selected, yet the raw 7 is written back.
    EXPECT_EQ(Item<QComboBox>(C::IDC_MODE_LIST)->currentIndex(), -1);
    // An audio value of 5 is none of 0, 1 or 2; the off radio is checked and the value 5 is kept.
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_AUDIO_OFF)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_AUDIO_ON)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(C::IDC_OVERLAY_TIME)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(C::IDC_OVERLAY_GSENSOR)->isChecked());
    EXPECT_FALSE(Item<QCheckBox>(C::IDC_OVERLAY_GPS)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_SENSOR_ON)->isChecked());
    // The slider is clamped to its maximum of 100, while the label and the saved value keep 150.
    EXPECT_EQ(Item<QSlider>(C::IDC_SENSITIVITY)->value(), 100);
    EXPECT_EQ(Item<QLabel>(C::IDC_SENSITIVITY_VALUE)->text(), "150");

    Save();
    EXPECT_EQ(Texts(), QStringList { U("설정 파일 저장을 완료하였습니다.") });
    EXPECT_EQ(m_boxes.Records().front().caption, U("Quorvel - 정보창"));
    EXPECT_EQ(m_boxes.Records().front().icon, platform::MessageIcon::Information);
    EXPECT_EQ(m_boxes.Records().front().buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(m_boxes.Records().front().owner.data(), static_cast<QWidget*>(&dlg));
    const QByteArray file = ReadAll(ConfigPath(card));
    // The six values are saved as loaded, with the offset printed with six decimals. The other
    // keys are rewritten with fixed values, and the passphrase line from the settings ends the
    // file.
    EXPECT_EQ(ValueLines(file), Expected("12", "10.000000", "7", "5", "8", "150"));
    EXPECT_TRUE(file.contains("\r\nAVIFILE_INTERVAL=1\r\n"));
    EXPECT_TRUE(file.contains("\r\nssid=Quorvel_Blackbox\r\n"));
    EXPECT_TRUE(file.endsWith("\r\nwpa_passphrase=59027316\r\n"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetResult(), IDOK);
}

TEST_F(BlackBoxConfiguratorTest, ControlsChangeTheirValuesAsTheRecorderExpects)
{
    const QString card = Volume("card");
    PutConfig(card, "OVERLAY_INFO=8\r\nWITH_AUDIO=5\r\n");
    C& dlg = Open();

    // Overlay bits: the time box keeps bit 8, the GPS box drops it.
    Click(C::IDC_OVERLAY_TIME);
    // The bits are time 1, G-sensor 2 and GPS 4. From 8: time adds 1 to give 9, G-sensor adds 2 to
    // give 11. Checking GPS adds 4 and clears 8, so 11 becomes 7. Unchecking GPS gives 3, and
    // unchecking time gives 2.
    EXPECT_EQ(dlg.Values().overlayInfo, 9);
    Click(C::IDC_OVERLAY_GSENSOR);
    EXPECT_EQ(dlg.Values().overlayInfo, 11);
    Click(C::IDC_OVERLAY_GPS);
    EXPECT_EQ(dlg.Values().overlayInfo, 7);
    Click(C::IDC_OVERLAY_GPS);
    EXPECT_EQ(dlg.Values().overlayInfo, 3);
    Click(C::IDC_OVERLAY_TIME);
    EXPECT_EQ(dlg.Values().overlayInfo, 2);

    // Audio: each radio selects itself only, and a second click keeps it selected.
    EXPECT_EQ(dlg.Values().withAudio, 5);
    Click(C::IDC_AUDIO_EVENT_ONLY);
    // Event-only maps to 2, off to 0 and on to 1. Clicking a radio sets only its own value,
    // whatever the file held before.
    EXPECT_EQ(dlg.Values().withAudio, 2);
    Click(C::IDC_AUDIO_EVENT_ONLY);
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_AUDIO_EVENT_ONLY)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_AUDIO_OFF)->isChecked());
    Click(C::IDC_AUDIO_OFF);
    EXPECT_EQ(dlg.Values().withAudio, 0);
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_AUDIO_EVENT_ONLY)->isChecked());
    Click(C::IDC_AUDIO_ON);
    EXPECT_EQ(dlg.Values().withAudio, 1);
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_AUDIO_ON)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_AUDIO_OFF)->isChecked());

    // Record mode: only a selection from the list counts.
    auto* modes = Item<QComboBox>(C::IDC_MODE_LIST);
    modes->setCurrentIndex(0);
    Q_EMIT modes->activated(0);
    EXPECT_EQ(dlg.Values().recordMode, 0);

    // Country: the offset follows at once.
    ChooseCity(14);
    EXPECT_EQ(dlg.Values().cityIndex, 14);
    // Offsets are shown without trailing zeros and with their sign, so 8.75, -4.5 and 5.75 appear
    // as they are.
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "8.75");
    ChooseCity(233);
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "-4.5");
    ChooseCity(151);
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "5.75");

    Save();
    // The last chosen city decides the index and offset. Mode 0 and audio 1 come from the clicks
    // above, and overlay is 2.
    EXPECT_EQ(ValueLines(ReadAll(ConfigPath(card))), Expected("151", "5.750000", "0", "1", "2", "50"));
}

TEST_F(BlackBoxConfiguratorTest, SensitivityFollowsTheSliderOnlyOnMouseReleaseOrSensorOn)
{
    Volume("card");
    C& dlg = Open();
    auto* slider = Item<QSlider>(C::IDC_SENSITIVITY);

    Click(C::IDC_SENSOR_OFF);
    // Turning the sensor off saves 0 and disables the slider. The slider keeps its position, which
    // is why "on" below returns 50.
    EXPECT_EQ(dlg.Values().gSensitivity, 0);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_SENSOR_OFF)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(C::IDC_SENSOR_ON)->isChecked());
    EXPECT_EQ(Item<QLabel>(C::IDC_SENSITIVITY_VALUE)->text(), "0");

    Click(C::IDC_SENSOR_ON);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(dlg.Values().gSensitivity, 50);

    // Keyboard moves change only the slider.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    // Key_End moves the slider to 100, but the saved value and its label still show 50 because
    // only a mouse release or the "on" click copies the position.
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(dlg.Values().gSensitivity, 50);
    EXPECT_EQ(Item<QLabel>(C::IDC_SENSITIVITY_VALUE)->text(), "50");

    // A mouse click on the channel ends with a release: the value follows.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(5, slider->height() / 2));
    EXPECT_LT(slider->value(), 100);
    EXPECT_EQ(dlg.Values().gSensitivity, slider->value());
    EXPECT_EQ(Item<QLabel>(C::IDC_SENSITIVITY_VALUE)->text(), QString::number(slider->value()));

    // Keyboard again; a right click lets go of no capture, so the value still waits.
    QTest::keyClick(slider, Qt::Key_Home);
    // Key_Home moves the slider to its minimum of 1 without updating the value; the assertion
    // makes sure the next step can tell a change apart.
    EXPECT_NE(dlg.Values().gSensitivity, 1);
    const int before = dlg.Values().gSensitivity;
    QTest::mouseClick(slider, Qt::RightButton, {}, QPoint(slider->width() / 2, slider->height() / 2));
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(dlg.Values().gSensitivity, before);
    // "on" picks the slider's position up.
    Click(C::IDC_SENSOR_ON);
    EXPECT_EQ(dlg.Values().gSensitivity, 1);
}

TEST_F(BlackBoxConfiguratorTest, NoRemovableVolumeDisablesTheValueControls)
{
    C& dlg = Open();
    // With no removable root the dialog shows one box at opening, leaves the path empty and
    // disables every value control.
    EXPECT_EQ(Texts(), QStringList { U("이동식 디스크가 없습니다.\nSD 카드를 삽입하십시오.") });
    EXPECT_TRUE(dlg.ConfigurationPath().isEmpty());
    for (const int id : kValueControls)
        EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
    for (const int id : kAlwaysEnabled)
        EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;

    // Choosing a folder enables them; the search's box comes first again.
    m_boxes.Clear();
    const QString folder = m_dir.filePath("copy");
    QDir().mkpath(folder);
    m_browser.answer = { platform::FolderChoice::Kind::Folder, folder };
    Click(C::IDC_BROWSE_FOLDER);
    // Clicking browse repeats the volume search and its box before it calls the picker. A chosen
    // folder then gives the path folder plus the file name, with no configuration folder added.
    EXPECT_EQ(Texts(), QStringList { U("이동식 디스크가 없습니다.\nSD 카드를 삽입하십시오.") });
    EXPECT_EQ(m_browser.calls, 1);
    EXPECT_EQ(dlg.ConfigurationPath(), folder + "/zd300_blackbox.conf");
    for (const int id : kValueControls)
        EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(BlackBoxConfiguratorTest, WithoutAConfigurationFolderWarnsAtOpeningAndCreatesItOnSave)
{
    const QString first = Volume("a");
    Volume("b");
    C& dlg = Open();
    EXPECT_EQ(Texts(),
        QStringList {
            U("주의 : 이동식 디스크에 configuration 폴더가 없습니다.\n저장시 폴더를 생성합니다.") });
    // Neither volume has a configuration folder, so the first listed one is picked and a warning
    // is shown at opening.
    EXPECT_EQ(dlg.ConfigurationPath(), ConfigPath(first));

    m_boxes.Clear();
    Save();
    EXPECT_EQ(Texts(), QStringList { U("설정 파일 저장을 완료하였습니다.") });
    // Saving creates the configuration folder on the first volume and writes the defaults there.
    EXPECT_EQ(ValueLines(ReadAll(ConfigPath(first))), Expected("116", "9.000000", "2", "1", "7", "50"));
}

TEST_F(BlackBoxConfiguratorTest, TheCardWithTheFileWinsOverAnEarlierFolder)
{
    const QString a = Volume("a");
    const QString b = Volume("b");
    QDir().mkpath(a + "/configuration");
    PutConfig(b, "CITY_INDEX=225\r\n");
    C& dlg = Open();
    // A volume that holds the file wins even when an earlier volume has an empty configuration
    // folder.
    EXPECT_EQ(dlg.ConfigurationPath(), ConfigPath(b));
    EXPECT_EQ(dlg.Values().cityIndex, 225);
    // Row 225 has offset 0, shown as "0".
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "0");
}

TEST_F(BlackBoxConfiguratorTest, BrowsingHandlesCancelInvalidAndTheVolumeRoot)
{
    const QString card = Volume("card");
    PutConfig(card, "CITY_INDEX=3\r\n");
    C& dlg = Open();
    const QString before = dlg.ConfigurationPath();

    m_browser.answer = { platform::FolderChoice::Kind::NoItem, {} };
    Click(C::IDC_BROWSE_FOLDER);
    EXPECT_EQ(m_browser.title, U("블랙박스 설정 파일을 읽어들일 폴더를 지정합니다."));
    // The picker starts in the folder that holds the current file and is owned by the dialog.
    EXPECT_EQ(m_browser.initial, card + "/configuration");
    EXPECT_EQ(m_browser.owner, static_cast<QWidget*>(&dlg));
    m_browser.answer = { platform::FolderChoice::Kind::NoPath, {} };
    Click(C::IDC_BROWSE_FOLDER);
    // NoItem gives the first box and NoPath the second; neither changes the path or the loaded
    // values.
    EXPECT_EQ(Texts(), (QStringList { U("폴더 열기에 실패했습니다."), U("잘못된 폴더입니다.") }));
    EXPECT_EQ(dlg.ConfigurationPath(), before);
    EXPECT_EQ(dlg.Values().cityIndex, 3);

    // The card's root: no folder is made and the file goes to the root.
    m_boxes.Clear();
    m_browser.answer = { platform::FolderChoice::Kind::Folder, card };
    Click(C::IDC_BROWSE_FOLDER);
    // A volume root gets the file at its top level rather than in a new configuration folder.
    EXPECT_EQ(dlg.ConfigurationPath(), card + "/zd300_blackbox.conf");
    // Nothing exists at the new path, so switching folders resets every value to its default
    // instead of keeping city 3.
    EXPECT_EQ(dlg.Values(), BlackBoxSettings {}); // no file there: defaults
    Save();
    EXPECT_EQ(Texts(), QStringList { U("설정 파일 저장을 완료하였습니다.") });
    EXPECT_EQ(
        ValueLines(ReadAll(card + "/zd300_blackbox.conf")), Expected("116", "9.000000", "2", "1", "7", "50"));

    // A chosen folder that holds the file loads it.
    m_dialog.reset();
    const QString other = m_dir.filePath("other");
    QDir().mkpath(other);
    WriteRaw(other + "/zd300_blackbox.conf", "WITH_AUDIO=2\r\n");
    // A new dialog starts with a fresh search; browsing then replaces the loaded values with those
    // of the chosen folder's file.
    C& again = Open();
    m_browser.answer = { platform::FolderChoice::Kind::Folder, other };
    Click(C::IDC_BROWSE_FOLDER);
    EXPECT_EQ(again.Values().withAudio, 2);
    EXPECT_TRUE(Item<QRadioButton>(C::IDC_AUDIO_EVENT_ONLY)->isChecked());
}

TEST_F(BlackBoxConfiguratorTest, BrowsingWarnsOnlyAtOpeningAndAVolumeRootTakesBothFiles)
{
    const QString a = Volume("a");
    Volume("b");
    C& dlg = Open();
    EXPECT_EQ(Texts(),
        QStringList {
            U("주의 : 이동식 디스크에 configuration 폴더가 없습니다.\n저장시 폴더를 생성합니다.") });

    // Browsing searches again without the warning and starts at the first volume itself.
    m_boxes.Clear();
    m_browser.answer = { platform::FolderChoice::Kind::NoItem, {} };
    Click(C::IDC_BROWSE_FOLDER);
    // With no configuration folder on the volume, the picker starts at the volume root itself.
    EXPECT_EQ(m_browser.initial, a);
    EXPECT_EQ(Texts(), QStringList { U("폴더 열기에 실패했습니다.") });

    // The volume's root: no folder is made, the clock file goes to <root>/update.
    m_boxes.Clear();
    QDir().mkpath(a + "/update");
    m_browser.answer = { platform::FolderChoice::Kind::Folder, a };
    Click(C::IDC_BROWSE_FOLDER);
    EXPECT_TRUE(m_boxes.Records().empty());
    EXPECT_EQ(dlg.ConfigurationPath(), a + "/zd300_blackbox.conf");
    Click(C::IDC_CLOCK_FILE);
    Item<QDateEdit>(C::IDC_CLOCK_DATE)->setDate(QDate(2012, 1, 23));
    Item<QTimeEdit>(C::IDC_CLOCK_TIME)->setTime(QTime(13, 14, 15));
    Save();
    EXPECT_EQ(Texts(), QStringList { U("설정 파일 저장을 완료하였습니다.") });
    EXPECT_EQ(
        ValueLines(ReadAll(a + "/zd300_blackbox.conf")), Expected("116", "9.000000", "2", "1", "7", "50"));
    // At a volume root the clock file goes to its update folder. The line after the '#' header is
    // the date and time joined with underscores, from year down to second.
    EXPECT_TRUE(ReadAll(a + "/update/date_time.cfg").endsWith("#\r\n2012_01_23_13_14_15\r\n"));
    EXPECT_FALSE(QFileInfo::exists(a + "/configuration"));
    EXPECT_EQ(dlg.GetResult(), IDOK);
}

TEST_F(BlackBoxConfiguratorTest, FailedSaveReportsAndKeepsTheDialogAndItsValues)
{
    const QString card = Volume("card");
    C& dlg = Open();
    m_boxes.Clear();
    Click(C::IDC_AUDIO_OFF);

    // The folder cannot be made (its parent is gone).
    const QString gone = m_dir.filePath("gone/deeper");
    QDir().mkpath(gone);
    m_browser.answer = { platform::FolderChoice::Kind::Folder, gone };
    Click(C::IDC_BROWSE_FOLDER);
    Click(C::IDC_AUDIO_OFF);
    QDir(m_dir.filePath("gone")).removeRecursively();
    Save();
    // A failed save shows the path in its box, keeps the dialog open and keeps the edited values.
    EXPECT_EQ(Texts(), QStringList { U("디렉토리명\n%1\n디렉토리 생성에 실패하였습니다.").arg(gone) });
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Values().withAudio, 0);

    // The file cannot be written (a folder stands in its place).
    m_boxes.Clear();
    // A directory with the file's own name makes opening the file for writing fail.
    QDir().mkpath(card + "/configuration/zd300_blackbox.conf");
    m_browser.answer = { platform::FolderChoice::Kind::Folder, card + "/configuration" };
    Click(C::IDC_BROWSE_FOLDER);
    Click(C::IDC_AUDIO_EVENT_ONLY);
    Save();
    EXPECT_EQ(Texts(), QStringList { U("설정 파일을 여는 도중 실패하였습니다.") });
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Values().withAudio, 2);
}

TEST_F(BlackBoxConfiguratorTest, PassphraseComesFromTheSettingsIsValidatedAndNeverShown)
{
    const QString card = Volume("card");
    PutConfig(card, "");
    RecorderSettings::SetWifiPassphrase("my own secret 1");
    C& dlg = Open();
    // Checks the text-bearing properties of every widget so the passphrase appears nowhere in the
    // dialog.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        for (const char* property : { "text", "toolTip", "currentText", "windowTitle" })
            EXPECT_FALSE(w->property(property).toString().contains("secret"))
                << w->objectName().toStdString();
    }
    Save();
    EXPECT_TRUE(ReadAll(ConfigPath(card)).endsWith("\r\nwpa_passphrase=my own secret 1\r\n"));

    // A setting that would break the file is refused and reported; the old file stays.
    const QByteArray old = ReadAll(ConfigPath(card));
    // CR LF inside the passphrase would add lines to the file, so the save is refused with one box
    // that does not repeat the passphrase, and the file stays as it was.
    RecorderSettings::SetWifiPassphrase("12345678\r\nCITY_INDEX=1");
    m_boxes.Clear();
    C& again = Open();
    Save();
    ASSERT_EQ(m_boxes.Records().size(), 1u);
    EXPECT_TRUE(m_boxes.Records().front().text.startsWith(U("무선랜 암호 설정이 올바르지 않아")));
    EXPECT_FALSE(m_boxes.Records().front().text.contains("12345678"));
    EXPECT_EQ(ReadAll(ConfigPath(card)), old);
    EXPECT_TRUE(again.isVisible());
}

TEST_F(BlackBoxConfiguratorTest, DefaultPassphraseSettingIsTheRecordersOwn)
{
    // Relies on SetUp having cleared the settings; the value is the recorder's built-in
    // passphrase.
    EXPECT_EQ(RecorderSettings::WifiPassphrase(), "59027316");
    RecorderSettings::SetWifiPassphrase("abcdefgh");
    EXPECT_EQ(RecorderSettings::WifiPassphrase(), "abcdefgh");
}

TEST_F(BlackBoxConfiguratorTest, ClockFileIsWrittenAtTheVolumeRootAndItsFailureDoesNotStopTheSave)
{
    const QString card = Volume("card");
    PutConfig(card, "");
    C& dlg = Open();
    Click(C::IDC_CLOCK_FILE);
    ASSERT_TRUE(Item<QCheckBox>(C::IDC_CLOCK_FILE)->isChecked());
    Item<QDateEdit>(C::IDC_CLOCK_DATE)->setDate(QDate(2012, 1, 23));
    Item<QTimeEdit>(C::IDC_CLOCK_TIME)->setTime(QTime(13, 14, 15));

    // No update folder: the failure box, then the configuration file is still saved.
    Save();
    EXPECT_EQ(Texts(),
        (QStringList {
            U("시간 설정 파일을 여는 도중 실패하였습니다."), U("설정 파일 저장을 완료하였습니다.") }));
    EXPECT_FALSE(QFileInfo::exists(card + "/update"));
    EXPECT_EQ(dlg.GetResult(), IDOK);

    m_boxes.Clear();
    QDir().mkpath(card + "/update");
    // A new dialog is needed because the save above closed the previous one.
    Open();
    Click(C::IDC_CLOCK_FILE);
    Item<QDateEdit>(C::IDC_CLOCK_DATE)->setDate(QDate(2012, 1, 23));
    Item<QTimeEdit>(C::IDC_CLOCK_TIME)->setTime(QTime(13, 14, 15));
    Save();
    EXPECT_EQ(Texts(), QStringList { U("설정 파일 저장을 완료하였습니다.") });
    const QByteArray clock = ReadAll(card + "/update/date_time.cfg");
    EXPECT_TRUE(
        clock.startsWith("######################################################################\r\n"));
    EXPECT_TRUE(clock.endsWith("#\r\n2012_01_23_13_14_15\r\n"));
}

TEST_F(BlackBoxConfiguratorTest, CountryOutsideTheTableKeepsTheFilesOffset)
{
    const QString card = Volume("card");
    PutConfig(card, "CITY_INDEX=300\r\nTIMEZONE_INFO=-3.5\r\n");
    Open();
    // Index 300 is outside the table, so nothing is selected and the offset from the file is shown
    // and saved unchanged.
    EXPECT_EQ(Item<QComboBox>(C::IDC_CITY_LIST)->currentIndex(), -1);
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "-3.5");
    Save();
    EXPECT_EQ(ValueLines(ReadAll(ConfigPath(card))), Expected("300", "-3.500000", "2", "1", "7", "50"));

    PutConfig(card, "CITY_INDEX=-1\r\n");
    C& again = Open();
    EXPECT_EQ(Item<QComboBox>(C::IDC_CITY_LIST)->currentIndex(), -1);
    // With an invalid index and no offset in the file, the offset keeps its default of 9.
    EXPECT_EQ(again.Values().timezoneInfo, 9.0);
    ChooseCity(225);
    EXPECT_EQ(again.Values().cityIndex, 225);
    EXPECT_EQ(again.Values().timezoneInfo, 0.0);
}

TEST_F(BlackBoxConfiguratorTest, SavedNumbersIgnoreAGermanLocale)
{
    const QString card = Volume("card");
    PutConfig(card, "");
    // The German locale prints decimals with a comma; the dialog must still write 8.750000.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "German locale not installed";
    Open();
    ChooseCity(14);
    EXPECT_EQ(Item<QLabel>(C::IDC_UTC_OFFSET)->text(), "8.75");
    Save();
    // Restored before reading so the locale cannot leak into later tests. This line is reached
    // only if Save returned normally.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(ValueLines(ReadAll(ConfigPath(card))), Expected("14", "8.750000", "2", "1", "7", "50"));
}

TEST_F(BlackBoxConfiguratorTest, ClickingTheLongPathShowsItWhole)
{
    const QString card = Volume("card");
    PutConfig(card, "");
    C& dlg = Open();
    // A long path is elided in its label. Clicking the label shows the full path in brackets in a
    // box.
    ASSERT_GT(dlg.ConfigurationPath().size(), 20);
    QTest::mouseClick(dlg.GetDlgItem(C::IDC_PATH), Qt::LeftButton);
    EXPECT_EQ(Texts(), QStringList { U("설정 파일 경로\n[%1]").arg(dlg.ConfigurationPath()) });
}

TEST_F(BlackBoxConfiguratorTest, EnterAndEscapeDoNothingAndTypedTextIsNotASelection)
{
    const QString card = Volume("card");
    PutConfig(card, "");
    C& dlg = Open();
    auto* cities = Item<QComboBox>(C::IDC_CITY_LIST);
    cities->setFocus();
    cities->lineEdit()->selectAll();
    QTest::keyClicks(cities->lineEdit(), "Japan");
    // Typed text followed by Return selects nothing; the city stays at the default 116 because
    // only an activated entry from the list counts.
    QTest::keyClick(cities->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.Values().cityIndex, 116);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(dlg.GetDlgItem(IDOK), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(m_boxes.Records().empty());
    // Neither Escape nor Return on OK closes the dialog or writes anything, so the empty file
    // stays empty.
    EXPECT_EQ(ReadAll(ConfigPath(card)), QByteArray());
}

TEST_F(BlackBoxConfiguratorTest, CancelEndsTheModalDialogWithoutWriting)
{
    const QString card = Volume("card");
    PutConfig(card, "CITY_INDEX=3\r\n");
    C dlg;
    // DoModal runs its own event loop; the zero-delay timer queues the clicks so they run inside
    // that loop after the dialog is shown.
    QTimer::singleShot(0, &dlg, [&] {
        QTest::mouseClick(dlg.GetDlgItem(C::IDC_AUDIO_OFF), Qt::LeftButton);
        QTest::mouseClick(dlg.GetDlgItem(IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel writes nothing, even after a value was changed.
    EXPECT_EQ(ReadAll(ConfigPath(card)), QByteArray("CITY_INDEX=3\r\n"));

    // The same object runs again from a fresh start.
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.GetDlgItem(IDCANCEL), Qt::LeftButton); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A second DoModal on the same object rebuilds the lists without duplicating entries and
    // reloads city 3 from the file.
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(C::IDC_CITY_LIST))->count(), 241);
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(C::IDC_MODE_LIST))->count(), 3);
    EXPECT_EQ(dlg.Values().cityIndex, 3);
}

TEST_F(BlackBoxConfiguratorTest, SaveEndsTheModalDialogWithOk)
{
    const QString card = Volume("card");
    PutConfig(card, "");
    C dlg;
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(ValueLines(ReadAll(ConfigPath(card))), Expected("116", "9.000000", "2", "1", "7", "50"));
}

} // namespace

namespace
{

TEST_F(BlackBoxConfiguratorTest, UnreadableFileIsReportedByTheStandardBoxAndChangesNothing)
{
    const QString card = Volume("card");
    PutConfig(card, "CITY_INDEX=3\r\nWITH_AUDIO=2\r\n");
    C& dlg = Open();
    ASSERT_EQ(dlg.Values().cityIndex, 3);

    // A file that opens but cannot be read: reading the start of a process's memory fails.
    const QString folder = m_dir.filePath("unreadable");
    QDir().mkpath(folder);
    // Opening a link to the process's memory file succeeds, but reading from offset zero fails on
    // Linux because that address is not mapped.
    ASSERT_TRUE(QFile::link("/proc/self/mem", folder + "/zd300_blackbox.conf"));
    m_browser.answer = { platform::FolderChoice::Kind::Folder, folder };
    Click(C::IDC_BROWSE_FOLDER);

    ASSERT_EQ(m_boxes.Records().size(), 1u);
    // The failure is reported with a caption other than the information box's, and the box names
    // the file.
    EXPECT_NE(m_boxes.Records().front().caption, U("Quorvel - 정보창"));
    EXPECT_TRUE(m_boxes.Records().front().text.contains("zd300_blackbox.conf"));
    // A failed read keeps the values from the earlier file and leaves the dialog open.
    EXPECT_EQ(dlg.Values().cityIndex, 3);
    EXPECT_EQ(dlg.Values().withAudio, 2);
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
