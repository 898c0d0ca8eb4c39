#pragma once
// The recorder settings dialog: finds the recorder's card among the removable volumes, shows the
// six values of its configuration file, writes the file back on Save and, when asked, the
// recorder's clock file. The Wi-Fi passphrase written into the file is a setting
// (RecorderSettings) and never appears in the dialog.

#include "config/BlackBoxConfigFile.h"
#include "config/BlackBoxSettings.h"
#include "config/CityTable.h"
#include "skin/SkinDialog.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimeEdit;

class CBlackBoxConfigurator : public CSkinDialog
{
    Q_OBJECT
public:
    enum { IDD = 112 };

    // Control ids of the dialog's template.
    static constexpr int IDC_BROWSE_FOLDER = 1024;
    static constexpr int IDC_CITY_LIST = 1027;
    static constexpr int IDC_MODE_LIST = 1028;
    static constexpr int IDC_AUDIO_ON = 1029;
    static constexpr int IDC_SENSITIVITY = 1034;
    static constexpr int IDC_SENSOR_ON = 1035;
    static constexpr int IDC_SENSOR_OFF = 1036;
    static constexpr int IDC_PATH = 1037;
    static constexpr int IDC_UTC_OFFSET = 1038;
    static constexpr int IDC_SENSITIVITY_VALUE = 1039;
    static constexpr int IDC_CLOCK_FILE = 1040;
    static constexpr int IDC_CLOCK_DATE = 1041;
    static constexpr int IDC_CLOCK_TIME = 1042;
    static constexpr int IDC_AUDIO_OFF = 1050;
    static constexpr int IDC_OVERLAY_TIME = 1051;
    static constexpr int IDC_OVERLAY_GSENSOR = 1052;
    static constexpr int IDC_OVERLAY_GPS = 1053;
    static constexpr int IDC_AUDIO_EVENT_ONLY = 1054;

    explicit CBlackBoxConfigurator(QWidget* parent = nullptr);
    ~CBlackBoxConfigurator() override;

    // The control with the template's id (IDOK and IDCANCEL included), or null.
    QWidget* GetDlgItem(int id) const;

    // Stores one row of the country list; a slot outside the table is refused.
    void SetCity(int index, const QString& name, double utcOffset);
    // The file's defaults, then shown.
    void SetDefaults();
    // Shows the six values in the controls.
    void UpdateControls();
    // 1 enables, anything else disables, the twelve value controls and Save.
    void EnableControls(int enable);
    // Mount points of the removable volumes in search order.
    void GetRemovableDrives(QStringList& drives) const;
    // Fills `folder` and returns 1 when the configuration file exists there, else 0.
    int FindConfigFolder(QString& folder, int warn);
    // Reads the file at the configuration path and shows it. Throws platform::FileException, changing
    // nothing, when the file cannot be read.
    void LoadConfig();
    BlackBoxConfigFile::WriteOutcome WriteConfigFile();
    BlackBoxConfigFile::WriteOutcome WriteClockFile(const QDate& date, const QTime& time);

    const QString& ConfigurationPath() const { return m_configPath; }
    const BlackBoxSettings& Values() const { return m_values; }
    const CityTable& Cities() const { return m_cities; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& dx) override;
    void OnPaint(QPainter& painter) override;

    void OnBrowseFolder();
    void OnCityChange();
    void OnRecordModeChange();
    void OnAudioOn();
    void OnAudioOff();
    void OnAudioEventOnly();
    void OnOverlayTime();
    void OnOverlayGSensor();
    void OnOverlayGps();
    void OnSensorOn();
    void OnSensorOff();
    void OnSensitivityReleased();
    void OnSave();
    void OnPathClicked();

private:
    void CreateControls();
    void Connect();
    void SelectAudio(QRadioButton* selected);
    void SetSensor(bool on);
    // LoadConfig with its failure reported by the standard error box; false when it failed.
    bool LoadConfigReporting();
    void SetPathFromFolder(const QString& folder);
    bool CreateConfigFolder(const QString& folder) const;

    QString m_configPath;
    BlackBoxSettings m_values;
    CityTable m_cities;

    QComboBox* m_cityList = nullptr;
    QComboBox* m_modeList = nullptr;
    QRadioButton* m_audioOn = nullptr;
    QRadioButton* m_audioOff = nullptr;
    QRadioButton* m_audioEventOnly = nullptr;
    QCheckBox* m_overlayTime = nullptr;
    QCheckBox* m_overlayGSensor = nullptr;
    QCheckBox* m_overlayGps = nullptr;
    QRadioButton* m_sensorOn = nullptr;
    QRadioButton* m_sensorOff = nullptr;
    QSlider* m_sensitivity = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_clockFile = nullptr;
    QDateEdit* m_datePicker = nullptr;
    QTimeEdit* m_timePicker = nullptr;
    QLabel* m_pathStatic = nullptr;
    QLabel* m_offsetStatic = nullptr;
    QLabel* m_sensitivityStatic = nullptr;

    QHash<int, QWidget*> m_controls;
};
