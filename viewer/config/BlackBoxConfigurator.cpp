/*
 * A dialog that edits the recorder's configuration file on a removable card and can also drop a
 * clock file beside it. OnInitDialog searches the removable volumes, fills the city and mode
 * lists, and loads the file or the defaults into m_values. UpdateControls mirrors m_values into
 * the widgets, while each click handler writes its own field back into m_values. DoDataExchange
 * only pushes m_configPath and two values into display labels. OnSave writes the optional clock
 * file, makes the configuration folder if needed, writes the file from m_values, and closes the
 * dialog only on success.
 */
#include "config/BlackBoxConfigurator.h"

#include "config/ConfigFolderSearch.h"
#include "config/RecorderSettings.h"
#include "platform/Application.h"
#include "platform/FileException.h"
#include "platform/FileSystem.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/VolumeSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimeEdit>

#include <functional>

namespace
{

// The dialog's literal texts are UTF-8.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Each radio button of this dialog is a group of its own: a click always selects it (a second
// click does not clear it), and the handlers clear the others.
class AutoRadioButton : public QRadioButton
{
public:
    // Turning auto-exclusivity off keeps Qt from grouping sibling radios. SelectAudio and
    // SetSensor do the clearing instead.
    AutoRadioButton(const QString& text, QWidget* parent)
        : QRadioButton(text, parent)
    {
        setAutoExclusive(false);
    }

protected:
    // QAbstractButton still emits clicked after this, so a handler also runs when an already
    // checked button is clicked again.
    void nextCheckState() override { setChecked(true); }
};

// The trackbar tells its owner whenever it lets go of the left mouse button, after a drag of the
// thumb as well as after a click on the channel; keyboard moves and other buttons do not count.
class ReleaseNotifyingSlider : public QSlider
{
public:
    ReleaseNotifyingSlider(Qt::Orientation orientation, QWidget* parent)
        : QSlider(orientation, parent)
    {
    }
    // Left empty, a release notifies nobody.
    std::function<void()> onReleased;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base handler runs first, so the slider has finished its drag before the callback
        // reads value().
        QSlider::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onReleased)
            onReleased();
    }
};

// Static with a border that reports clicks and cuts a long text with an ellipsis.
class PathStatic : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClicked;

    void SetFullText(const QString& text)
    {
        m_full = text;
        Elide();
    }
    const QString& FullText() const { return m_full; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Only a release inside the label counts, so pressing and then dragging out cancels the
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClicked)
            onClicked();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    // Elision always starts from m_full, so widening the label shows more text again. qMax keeps
    // the width from going negative.
    void Elide()
    {
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, contentsRect().width())));
    }
    QString m_full;
};

// Zero sensitivity is expressed by the off radio, so the slider itself never offers 0.
constexpr int kSliderMin = 1;
constexpr int kSliderMax = 100;
// 'g' format drops trailing zeros. Fifteen significant digits are too few to show binary residue
// such as 0.1 printing as 0.10000000000000001.
constexpr int kDisplayDigits = 15; // the offset shows "9", "5.75", "8.75"

} // namespace

// Connect must follow CreateControls, because it reads the widget pointers and the entries in
// m_controls.
CBlackBoxConfigurator::CBlackBoxConfigurator(QWidget* parent)
    : CSkinDialog(IDD, parent)
{
    ModifyStyle(0, WS_VISIBLE);
    SetTemplateSize(319, 304);
    m_cities.FillStandard();
    setWindowTitle(Text("블랙박스 설정창"));
    CreateControls();
    Connect();
}

CBlackBoxConfigurator::~CBlackBoxConfigurator() = default;

void CBlackBoxConfigurator::CreateControls()
{
    QWidget* client = Client();
    // Converts the dialog-unit rectangle through MapDialogRect. A nonzero id also registers the
    // widget in m_controls under the name "ctl<id>", and plain labels pass 0, so they stay
    // unregistered.
    const auto place = [this](QWidget* w, int id, int x, int y, int width, int height) {
        w->setGeometry(MapDialogRect(QRect(x, y, width, height)));
        if (id != 0) {
            w->setObjectName(QStringLiteral("ctl%1").arg(id));
            m_controls.insert(id, w);
        }
    };
    const auto label = [&](const char* text, int x, int y, int width, int height, bool sunken = false) {
        auto* l = new QLabel(Text(text), client);
        if (sunken)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        place(l, 0, x, y, width, height);
        return l;
    };
    // With auto-default off, Enter triggers only the explicit default button, Save.
    const auto button = [&](auto* b, int id, int x, int y, int width, int height) {
        b->setAutoDefault(false);
        place(b, id, x, y, width, height);
        return b;
    };

    // In the template's tab order.
    m_save = button(new QPushButton(Text("저장"), client), IDOK, 209, 283, 50, 14);
    m_save->setDefault(true);
    button(new QPushButton(Text("취소"), client), IDCANCEL, 262, 283, 50, 14);
    button(new QPushButton(Text("설정 폴더 지정"), client), IDC_BROWSE_FOLDER, 260, 8, 52, 14);
    label("설정 파일 경로 : ", 7, 11, 52, 9);
    label("*지역 설정", 24, 32, 37, 8);
    m_cityList = new QComboBox(client);
    // Editable but NoInsert, so typed text never becomes a new list item.
    m_cityList->setEditable(true);
    m_cityList->setInsertPolicy(QComboBox::NoInsert);
    place(m_cityList, IDC_CITY_LIST, 61, 30, 117, 12);
    label("*녹화 설정", 24, 62, 35, 8);
    m_modeList = new QComboBox(client);
    m_modeList->setEditable(true);
    m_modeList->setInsertPolicy(QComboBox::NoInsert);
    place(m_modeList, IDC_MODE_LIST, 61, 59, 105, 12);
    label("*음성 녹음 설정", 24, 89, 56, 8);
    m_audioOn = new AutoRadioButton(Text("녹음"), client);
    place(m_audioOn, IDC_AUDIO_ON, 43, 98, 30, 10);
    m_audioOff = new AutoRadioButton(Text("녹음 않함"), client);
    place(m_audioOff, IDC_AUDIO_OFF, 83, 98, 46, 10);
    m_audioEventOnly = new AutoRadioButton(Text("이벤트 녹화만 녹음"), client);
    place(m_audioEventOnly, IDC_AUDIO_EVENT_ONLY, 141, 98, 75, 10);
    label("*영상 정보 표시 설정", 24, 122, 67, 8);
    m_overlayTime = new QCheckBox(Text("시간"), client);
    place(m_overlayTime, IDC_OVERLAY_TIME, 43, 132, 30, 10);
    m_overlayGSensor = new QCheckBox(Text("중력 가속도"), client);
    place(m_overlayGSensor, IDC_OVERLAY_GSENSOR, 83, 132, 46, 10);
    m_overlayGps = new QCheckBox(Text("GPS 정보"), client);
    place(m_overlayGps, IDC_OVERLAY_GPS, 144, 132, 45, 10);
    label("*중력 가속도 센서 감도 설정", 24, 157, 91, 8);
    auto* slider = new ReleaseNotifyingSlider(Qt::Horizontal, client);
    slider->setTickPosition(QSlider::NoTicks);
    slider->onReleased = [this] { OnSensitivityReleased(); };
    m_sensitivity = slider;
    place(m_sensitivity, IDC_SENSITIVITY, 39, 178, 270, 15);
    m_sensorOn = new AutoRadioButton(Text("사용"), client);
    place(m_sensorOn, IDC_SENSOR_ON, 43, 167, 30, 10);
    m_sensorOff = new AutoRadioButton(Text("사용 않함"), client);
    place(m_sensorOff, IDC_SENSOR_OFF, 83, 167, 46, 10);
    auto* path = new PathStatic(client);
    path->setFrameStyle(QFrame::Box | QFrame::Plain);
    path->setTextFormat(Qt::PlainText); // a folder name is never markup
    path->onClicked = [this] { OnPathClicked(); };
    m_pathStatic = path;
    place(m_pathStatic, IDC_PATH, 60, 9, 198, 12);
    m_offsetStatic = new QLabel(client);
    m_offsetStatic->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(m_offsetStatic, IDC_UTC_OFFSET, 275, 32, 25, 8);
    m_sensitivityStatic = new QLabel(client);
    m_sensitivityStatic->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(m_sensitivityStatic, IDC_SENSITIVITY_VALUE, 283, 169, 18, 8);
    label("설정값 :", 255, 169, 26, 8);
    label("<<=== 민감도 높음", 43, 192, 66, 8);
    label("민감도 낮음 ===>>", 240, 192, 66, 8);
    label(
        "민감도 설정 : 설정값은 G 가속 센서 값의 변화량을 의미합니다.\n\t\t설정값이 높아질수록 더 큰 충격에 "
        "이벤트가 발생합니다.\n\t\t설정값이 낮으면 작은 충격에도 이벤트가 발생됩니다.\n\t\t설정값이 0 이면 "
        "이벤트 "
        "파일을 생성하지 않습니다.",
        44, 207, 260, 37, true);
    label("시차 :", 253, 32, 19, 8);
    label("녹화 영상 하단에 표시될 정보를 설정합니다.", 44, 143, 260, 12, true);
    label("녹화시 마이크 음성을 녹음할 것인지 여부를 설정합니다.", 44, 109, 260, 12, true);
    label("GPS 정보로부터 블랙박스의 시스템 시간을 설정하기 위해 사용합니다.", 44, 45, 260, 11, true);
    label("녹화 영상물의 해상도 및 프레임을 설정합니다.", 44, 74, 260, 11, true);
    label("(초기값 : 50)", 151, 192, 42, 8);
    m_clockFile = new QCheckBox(Text("*시간 설정   "), client);
    m_clockFile->setLayoutDirection(Qt::RightToLeft); // box to the right of its text
    place(m_clockFile, IDC_CLOCK_FILE, 24, 253, 50, 10);
    // The pickers show when the dialog was opened until the user changes them.
    const QDateTime now = QDateTime::currentDateTime();
    m_datePicker = new QDateEdit(now.date(), client);
    m_datePicker->setCalendarPopup(true);
    // The date follows the system's short format, while the time is fixed at 24-hour HH:mm:ss.
    m_datePicker->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    m_datePicker->setAlignment(Qt::AlignRight);
    place(m_datePicker, IDC_CLOCK_DATE, 44, 265, 58, 15);
    m_timePicker = new QTimeEdit(now.time(), client);
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_timePicker->setAlignment(Qt::AlignRight);
    place(m_timePicker, IDC_CLOCK_TIME, 110, 265, 59, 15);
}

void CBlackBoxConfigurator::Connect()
{
    // The casts rely on CreateControls having registered IDC_BROWSE_FOLDER and IDCANCEL as push
    // buttons.
    connect(static_cast<QPushButton*>(m_controls.value(IDC_BROWSE_FOLDER)), &QPushButton::clicked, this,
        [this] { OnBrowseFolder(); });
    // activated and clicked fire only on user action, never on the setCurrentIndex or setChecked
    // calls in UpdateControls, so a reload does not re-enter the handlers.
    connect(m_cityList, &QComboBox::activated, this, [this] { OnCityChange(); });
    connect(m_modeList, &QComboBox::activated, this, [this] { OnRecordModeChange(); });
    connect(m_audioOn, &QRadioButton::clicked, this, [this] { OnAudioOn(); });
    connect(m_audioOff, &QRadioButton::clicked, this, [this] { OnAudioOff(); });
    connect(m_audioEventOnly, &QRadioButton::clicked, this, [this] { OnAudioEventOnly(); });
    connect(m_overlayTime, &QCheckBox::clicked, this, [this] { OnOverlayTime(); });
    connect(m_overlayGSensor, &QCheckBox::clicked, this, [this] { OnOverlayGSensor(); });
    connect(m_overlayGps, &QCheckBox::clicked, this, [this] { OnOverlayGps(); });
    connect(m_sensorOn, &QRadioButton::clicked, this, [this] { OnSensorOn(); });
    connect(m_sensorOff, &QRadioButton::clicked, this, [this] { OnSensorOff(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(static_cast<QPushButton*>(m_controls.value(IDCANCEL)), &QPushButton::clicked, this,
        [this] { OnCancel(); });
}

// Returns null for an unknown id and for 0, since plain labels are never registered.
QWidget* CBlackBoxConfigurator::GetDlgItem(int id) const
{
    return m_controls.value(id, nullptr);
}

void CBlackBoxConfigurator::SetCity(int index, const QString& name, double utcOffset)
{
    m_cities.SetCity(index, name, utcOffset);
}

// The search runs with warnings on. On a load failure the defaults set just before stay in place.
// An empty folder leaves every editing control disabled.
BOOL CBlackBoxConfigurator::OnInitDialog()
{
    const BOOL result = CSkinDialog::OnInitDialog();

    QString folder;
    const int found = FindConfigFolder(folder, 1);

    // A dialog object can be run more than once; each run starts from empty lists.
    m_cityList->clear();
    m_modeList->clear();
    for (int i = 0; i < m_cities.Count(); ++i)
        m_cityList->addItem(m_cities.Row(i).name);
    m_modeList->addItems({ QStringLiteral("VGA(640x480) 30fps"), QStringLiteral("D1(720x480) 20fps"),
        QStringLiteral("HD(1280x720)") });

    // The range must be set before SetDefaults, because UpdateControls writes the slider value and
    // the slider clamps it to this range.
    m_sensitivity->setRange(kSliderMin, kSliderMax);
    SetDefaults();

    if (!folder.isEmpty()) {
        SetPathFromFolder(folder);
        EnableControls(1);
    }
    // found is 1 only when the search result reports found(); otherwise the defaults are applied
    // again.
    if (found == 1)
        LoadConfigReporting();
    else
        SetDefaults();
    if (folder.isEmpty())
        EnableControls(0);
    return result;
}

void CBlackBoxConfigurator::DoDataExchange(platform::DataExchange& dx)
{
    CSkinDialog::DoDataExchange(dx);
    // The three statics only display members; nothing flows back from them.
    if (dx.m_bSaveAndValidate)
        return;
    // The cast holds because m_pathStatic is always created as a PathStatic.
    static_cast<PathStatic*>(m_pathStatic)->SetFullText(m_configPath);
    m_offsetStatic->setText(QString::number(m_values.timezoneInfo, 'g', kDisplayDigits));
    m_sensitivityStatic->setText(QString::number(m_values.gSensitivity));
}

void CBlackBoxConfigurator::OnPaint(QPainter& painter)
{
    painter.fillRect(GetClientRect(), QColor(240, 240, 240));
}

void CBlackBoxConfigurator::SetDefaults()
{
    // The values are replaced first and then pushed to every control, including the labels
    // refreshed through UpdateData.
    m_values = BlackBoxSettings {};
    UpdateControls();
}

void CBlackBoxConfigurator::UpdateControls()
{
    // A city row outside the table shows no selection and keeps both the index and the offset, so
    // they are written back unchanged.
    const bool knownCity = m_cities.IsValidRow(m_values.cityIndex);
    m_cityList->setCurrentIndex(knownCity ? m_values.cityIndex : -1);
    // A mode outside 0 to 2 shows no selection, but m_values keeps the number for the next save.
    const bool knownMode = m_values.recordMode >= 0 && m_values.recordMode < m_modeList->count();
    m_modeList->setCurrentIndex(knownMode ? m_values.recordMode : -1);
    // A row number the table does not have (only a file can hold one) keeps the offset the file
    // gave, so that both go back to the card unchanged until the user picks a country.
    if (knownCity)
        m_values.timezoneInfo = m_cities.Row(m_values.cityIndex).utcOffset;

    m_audioOn->setChecked(false);
    m_audioOff->setChecked(false);
    m_audioEventOnly->setChecked(false);
    // Any withAudio value other than 1 or 2 displays as off, yet it stays in m_values until the
    // user clicks one of the three.
    if (m_values.withAudio == 1)
        m_audioOn->setChecked(true);
    else if (m_values.withAudio == 2)
        m_audioEventOnly->setChecked(true);
    else
        m_audioOff->setChecked(true);

    // Bit 8 has no box. For example, 11 checks time and G-sensor but leaves GPS unchecked, since
    // 11 & 4 is 0.
    m_overlayTime->setChecked((m_values.overlayInfo & 1) != 0);
    m_overlayGSensor->setChecked((m_values.overlayInfo & 2) != 0);
    m_overlayGps->setChecked((m_values.overlayInfo & 4) != 0);

    if (m_values.gSensitivity == 0) {
        m_sensorOn->setChecked(false);
        m_sensorOff->setChecked(true);
        m_sensitivity->setEnabled(false);
    } else {
        m_sensorOn->setChecked(true);
        m_sensorOff->setChecked(false);
        m_sensitivity->setEnabled(true);
        // A file value of 150 shows the slider at 100 while the label and m_values keep 150, until
        // the user moves or re-enables the slider.
        m_sensitivity->setValue(m_values.gSensitivity); // the slider clamps to its range
    }
    UpdateData(FALSE);
}

// Any value other than 1 disables. The path label, browse, cancel and clock controls are never in
// this list.
void CBlackBoxConfigurator::EnableControls(int enable)
{
    const bool on = enable == 1;
    for (QWidget* w :
        std::initializer_list<QWidget*> { m_cityList, m_modeList, m_audioOn, m_audioOff, m_audioEventOnly,
            m_overlayTime, m_overlayGSensor, m_overlayGps, m_sensorOn, m_sensorOff, m_sensitivity, m_save })
        w->setEnabled(on);
}

void CBlackBoxConfigurator::GetRemovableDrives(QStringList& drives) const
{
    drives = platform::Volumes().RemovableRoots();
}

// No removable volume always shows a message, even with warn 0, and returns without touching
// folder. Otherwise folder receives the search's folder, and the result is 1 only when found()
// holds.
int CBlackBoxConfigurator::FindConfigFolder(QString& folder, int warn)
{
    QStringList drives;
    GetRemovableDrives(drives);
    const ConfigFolderSearch::Result r = ConfigFolderSearch::Find(drives, warn != 0);
    switch (r.outcome) {
    case ConfigFolderSearch::Outcome::NoRemovableVolume:
        platform::ShowAppMessage(this, Text("이동식 디스크가 없습니다.\nSD 카드를 삽입하십시오."));
        return 0;
    case ConfigFolderSearch::Outcome::NoFolder:
        if (warn != 0)
            platform::ShowAppMessage(this,
                Text("주의 : 이동식 디스크에 configuration 폴더가 없습니다.\n저장시 폴더를 생성합니다."));
        break;
    case ConfigFolderSearch::Outcome::FileFound:
    case ConfigFolderSearch::Outcome::FolderOnly:
        break;
    }
    folder = r.folder;
    return r.found() ? 1 : 0;
}

void CBlackBoxConfigurator::LoadConfig()
{
    // Starting from fresh defaults rather than m_values means keys missing from the file fall back
    // to defaults. A throwing Read leaves m_values as it was.
    BlackBoxSettings read; // the defaults; the file's lines go on top
    BlackBoxConfigFile::Read(m_configPath, read);
    m_values = read;
    UpdateControls();
}

// Errors of the platform::Exception family are reported and leave the dialog's current values in
// place.
bool CBlackBoxConfigurator::LoadConfigReporting()
{
    try {
        LoadConfig();
        return true;
    } catch (const platform::Exception& e) {
        platform::Application::ReportException(e.GetErrorMessage());
        return false;
    }
}

BlackBoxConfigFile::WriteOutcome CBlackBoxConfigurator::WriteConfigFile()
{
    // The passphrase comes from RecorderSettings, not from this dialog.
    return BlackBoxConfigFile::Write(m_configPath, m_values, RecorderSettings::WifiPassphrase());
}

BlackBoxConfigFile::WriteOutcome CBlackBoxConfigurator::WriteClockFile(const QDate& date, const QTime& time)
{
    if (m_configPath.isEmpty()) {
        // Without a card there is no volume to put the clock file on.
        BlackBoxConfigFile::WriteOutcome none;
        none.error = QStringLiteral("no configuration path");
        return none;
    }
    // The clock file goes under the root of the volume that holds the configuration path.
    const QString root = platform::Volumes().VolumeRootOf(m_configPath);
    return BlackBoxConfigFile::WriteClock(BlackBoxConfigFile::ClockFilePath(root), date, time);
}

void CBlackBoxConfigurator::SetPathFromFolder(const QString& folder)
{
    m_configPath = ConfigFolderSearch::Join(folder, QLatin1String(BlackBoxConfigFile::kFileName));
}

// The search only proposes a starting folder, although it can still show the no-removable-volume
// message. Cancelling the browser changes nothing.
void CBlackBoxConfigurator::OnBrowseFolder()
{
    QString folder;
    FindConfigFolder(folder, 0);

    const std::optional<QString> chosen
        = platform::BrowseForFolder(this, Text("블랙박스 설정 파일을 읽어들일 폴더를 지정합니다."), folder);
    if (!chosen)
        return;
    SetPathFromFolder(*chosen);
    EnableControls(1);
    const QFileInfo file(m_configPath);
    // A folder without the file resets to defaults. If loading fails, the values already in the
    // dialog stay.
    if (file.isFile())
        LoadConfigReporting();
    else
        SetDefaults();
}

void CBlackBoxConfigurator::OnCityChange()
{
    const int row = m_cityList->currentIndex();
    // Text typed into the editable box that matches no row leaves the index at -1, which is
    // ignored.
    if (!m_cities.IsValidRow(row))
        return;
    m_values.cityIndex = row;
    m_values.timezoneInfo = m_cities.Row(row).utcOffset;
    UpdateData(FALSE);
}

void CBlackBoxConfigurator::OnRecordModeChange()
{
    // Row order matches the RECORD_MODE numbers: 0 VGA, 1 D1, 2 HD.
    m_values.recordMode = m_modeList->currentIndex();
}

void CBlackBoxConfigurator::SelectAudio(QRadioButton* selected)
{
    m_audioOn->setChecked(selected == m_audioOn);
    m_audioOff->setChecked(selected == m_audioOff);
    m_audioEventOnly->setChecked(selected == m_audioEventOnly);
}

void CBlackBoxConfigurator::OnAudioOn()
{
    SelectAudio(m_audioOn);
    m_values.withAudio = 1;
}

void CBlackBoxConfigurator::OnAudioOff()
{
    SelectAudio(m_audioOff);
    m_values.withAudio = 0;
}

void CBlackBoxConfigurator::OnAudioEventOnly()
{
    SelectAudio(m_audioEventOnly);
    m_values.withAudio = 2;
}

void CBlackBoxConfigurator::OnOverlayTime()
{
    int& o = m_values.overlayInfo;
    // Checked sets bit 1 and keeps only bits 1 to 8. Unchecked clears bit 1 and keeps 2, 4 and 8.
    // For example, 8 with time checked becomes 9.
    o = m_overlayTime->isChecked() ? ((o | 1) & 15) : (o & 14);
}

void CBlackBoxConfigurator::OnOverlayGSensor()
{
    int& o = m_values.overlayInfo;
    o = m_overlayGSensor->isChecked() ? ((o | 2) & 15) : (o & 13);
}

void CBlackBoxConfigurator::OnOverlayGps()
{
    // Both ways drop bit 8: km/h is what the box stands for.
    int& o = m_values.overlayInfo;
    // For example, 9 (time plus mile/h GPS) becomes (9 | 4) & 7 = 5 when checked, and 9 & 3 = 1
    // when unchecked.
    o = m_overlayGps->isChecked() ? ((o | 4) & 7) : (o & 3);
}

void CBlackBoxConfigurator::SetSensor(bool on)
{
    m_sensorOn->setChecked(on);
    m_sensorOff->setChecked(!on);
    m_sensitivity->setEnabled(on);
}

void CBlackBoxConfigurator::OnSensorOn()
{
    SetSensor(true);
    // Takes whatever the slider shows, which may be the clamped form of an out-of-range file
    // value.
    m_values.gSensitivity = m_sensitivity->value();
    UpdateData(FALSE);
}

void CBlackBoxConfigurator::OnSensorOff()
{
    SetSensor(false);
    m_values.gSensitivity = 0;
    UpdateData(FALSE);
}

void CBlackBoxConfigurator::OnSensitivityReleased()
{
    // With the sensor off the stored 0 stays, but the labels are refreshed either way.
    if (m_sensorOn->isChecked())
        m_values.gSensitivity = m_sensitivity->value();
    UpdateData(FALSE);
}

bool CBlackBoxConfigurator::CreateConfigFolder(const QString& folder) const
{
    // The root of a volume is there already; below it one folder level is made, and a folder that
    // exists counts as made.
    if (platform::Volumes().VolumeRootOf(folder) == QDir::cleanPath(folder))
        return true;
    return platform::MakeDirectory(folder);
}

void CBlackBoxConfigurator::OnSave()
{
    // The clock file is written first and on its own. Its failure shows a message, but the
    // configuration save still goes ahead.
    if (m_clockFile->isChecked()) {
        if (!WriteClockFile(m_datePicker->date(), m_timePicker->time()).ok())
            platform::ShowAppMessage(this, Text("시간 설정 파일을 여는 도중 실패하였습니다."));
    }

    const QString suffix = u'/' + QLatin1String(BlackBoxConfigFile::kFileName);
    // The path must end in "/zd300_blackbox.conf". For example,
    // "/media/card/configuration/zd300_blackbox.conf" yields the folder
    // "/media/card/configuration".
    if (m_configPath.isEmpty() || !m_configPath.endsWith(suffix)) {
        platform::ShowAppMessage(this, Text("설정 파일 경로를 확인하십시오."));
        return;
    }
    QString folder = m_configPath.left(m_configPath.size() - suffix.size());
    // An empty prefix means the file sits at the filesystem root.
    if (folder.isEmpty())
        folder = QStringLiteral("/");

    if (!CreateConfigFolder(folder)) {
        platform::ShowAppMessage(this, Text("디렉토리명\n%1\n디렉토리 생성에 실패하였습니다.").arg(folder));
        return; // the user's values stay in the dialog for another try
    }
    const BlackBoxConfigFile::WriteOutcome written = WriteConfigFile();
    switch (written.status) {
    case BlackBoxConfigFile::WriteStatus::Ok:
        platform::ShowAppMessage(this, Text("설정 파일 저장을 완료하였습니다."));
        // The dialog closes only after a successful write. Both failure cases keep it open with
        // the user's values intact.
        OnOK();
        return;
    case BlackBoxConfigFile::WriteStatus::OpenFailed:
        platform::ShowAppMessage(this, Text("설정 파일을 여는 도중 실패하였습니다."));
        return;
    case BlackBoxConfigFile::WriteStatus::InvalidPassphrase:
        platform::ShowAppMessage(this,
            Text("무선랜 암호 설정이 올바르지 않아 설정 파일을 저장하지 않았습니다.\n"
                 "암호는 8~63자의 영문, 숫자, 기호로 정하십시오."));
        return;
    }
}

void CBlackBoxConfigurator::OnPathClicked()
{
    // Paths of 20 characters or fewer show nothing. Longer ones are shown whole, unlike the
    // possibly elided label.
    if (m_configPath.size() > 20)
        platform::ShowAppMessage(this, Text("설정 파일 경로\n[%1]").arg(m_configPath));
}
