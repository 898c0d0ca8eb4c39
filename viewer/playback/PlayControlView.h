#pragma once
// The play-control bar under the video: transport, frame and layout buttons, the speed combo,
// the volume slider with its sound button, and the save-image button. The buttons forward to the
// frame's commands and the video view's playback operations; keys typed in the bar go to the
// graph's key table, Up and Down to the volume slider and Delete to the mute toggle.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"

#include <array>

class CBitmapButton;
class CBitmapSlider;
class CMediaPlayView;
class QComboBox;

// Control ids of the bar.
constexpr UINT IDC_GO_START = 1001;
constexpr UINT IDC_GO_END = 1002;
constexpr UINT IDC_REVERSE_PLAY = 1005;
constexpr UINT IDC_PAUSE = 1006;
constexpr UINT IDC_PLAY = 1008;
constexpr UINT IDC_SPEED_COMBO = 1014;
constexpr UINT IDC_FRAME_BACK = 1015;
constexpr UINT IDC_FRAME_FORWARD = 1016;
constexpr UINT IDC_VOLUME_SLIDER = 1016; // the same number as the frame-forward button
constexpr UINT IDC_SINGLE_VIEW = 1020;
constexpr UINT IDC_MULTI_VIEW_4 = 1021;
constexpr UINT IDC_MULTI_VIEW_9 = 1022;
constexpr UINT IDC_MULTI_VIEW_16 = 1023;
constexpr UINT IDC_SAVE_IMAGE = 1030;
constexpr UINT IDC_SOUND_OFF = 1032;
constexpr UINT IDC_SOUND_ON = 1033;

// Resource ids of the bar's background and volume slider pictures.
constexpr UINT IDB_VOLUME_CHANNEL = 180;
constexpr UINT IDB_CONTROL_BACKGROUND = 216;
constexpr UINT IDB_VOLUME_ACTIVE = 221;

class CPlayControlView : public QuorvelView, public IPlayControlView
{
    Q_OBJECT
public:
    explicit CPlayControlView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CPlayControlView() override;

    void OnInitialUpdate() override;
    void OnUpdate(platform::View* sender, LPARAM hint, QObject* hintObject) override;

    // multi 1 disables play, pause and reverse play; any other value enables them.
    void EnableTransportButtons(int multi);
    // Selects speed entry index (0..5, speed 2^index) and applies it.
    void SetSpeedIndex(int index);
    void ToggleMute() override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    // Applies the slider's volume (or, while muted, puts the slider back). Result 0.
    LRESULT OnVolumeChanged(WPARAM wParam, LPARAM lParam);

    // Button handlers.
    void OnGoStart();
    void OnReversePlay();
    void OnPause();
    void OnPlay();
    void OnGoEnd();
    void OnFrameBack();
    void OnFrameForward();
    void OnSingleView();
    void OnMultiView4();
    void OnMultiView9();
    void OnMultiView16();
    void OnSaveImage();
    void OnSpeedChange();

    // The controls (null before OnInitialUpdate); the button of id (the frame-forward button for
    // 1016).
    CBitmapButton* GetButton(UINT id) const;
    QComboBox* GetSpeedCombo() const { return m_speedCombo; }
    CBitmapSlider* GetVolumeSlider() const { return m_volumeSlider; }
    int IsSoundOn() const { return m_soundOn; }
    int GetSavedVolumePos() const { return m_savedVolumePos; }
    int IsInitialised() const { return m_initialised; }

    // The order in which the buttons are made and held.
    static constexpr std::array<UINT, 14> kButtonIds = { IDC_GO_START, IDC_REVERSE_PLAY, IDC_PAUSE, IDC_PLAY,
        IDC_GO_END, IDC_FRAME_BACK, IDC_FRAME_FORWARD, IDC_SINGLE_VIEW, IDC_MULTI_VIEW_4, IDC_MULTI_VIEW_9,
        IDC_MULTI_VIEW_16, IDC_SAVE_IMAGE, IDC_SOUND_OFF, IDC_SOUND_ON };

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize();
    // Routes a key typed in the bar or one of its controls; true when the key was eaten.
    bool PreTranslateKeyDown(UINT vk, UINT repeat, UINT flags);
    double SliderFraction(int position) const;
    CMediaPlayView* GetVideoView() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateButton(UINT id);

    std::array<CBitmapButton*, 14> m_buttons {};
    int m_savedVolumePos = 0;
    int m_soundOn = 0;
    QComboBox* m_speedCombo = nullptr;
    CBitmapSlider* m_volumeSlider = nullptr;
    int m_initialised = 0;
};
