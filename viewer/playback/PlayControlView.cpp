/*
 * The playback control bar: it builds a speed list, a vertical volume slider and a bitmap button
 * for each id in kButtonIds, and places them at fixed pixel offsets centred on the bar's height.
 * Play, pause, reverse, speed and volume go straight to the video view found through the main
 * frame; the other buttons forward to the main frame's commands. Muting keeps the slider's
 * position so it can be restored. Key presses reaching the bar or any of its child controls (each
 * has this bar as event filter) go through PreTranslateKeyDown first.
 */
#include "playback/PlayControlView.h"

#include "links/ViewLinks.h"
#include "platform/FrameWnd.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "playback/BitmapButton.h"
#include "playback/BitmapSlider.h"
#include "playback/MediaPlayView.h"
#include "playback/PlaybackBitmaps.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>

namespace
{

// Passed to every button as the key colour for both its active and normal bitmaps.
const QColor kButtonKey(255, 0, 255);
const QColor kSliderKey(0, 0, 0);

struct ButtonSpec {
    UINT id;
    const char* tooltip;
    UINT active; // under the mouse or pressed
    UINT normal; // otherwise; 0 for none
};

// Resource ids of each button's bitmaps and its tooltip, looked up by CreateButton; an id with no
// entry here gets no button.
const ButtonSpec kButtonSpecs[] = {
    { IDC_GO_START, "처음으로", 153, 215 },
    { IDC_REVERSE_PLAY, "역재생", 147, 205 },
    { IDC_PAUSE, "멈춤", 148, 206 },
    { IDC_PLAY, "재생", 149, 207 },
    { IDC_GO_END, "끝으로", 152, 210 },
    { IDC_FRAME_BACK, "프레임 뒤로", 150, 208 },
    { IDC_FRAME_FORWARD, "프레임 앞으로", 151, 209 },
    { IDC_SINGLE_VIEW, "단일화면 보기", 197, 212 },
    { IDC_MULTI_VIEW_4, "4분할 다중화면 보기", 198, 214 },
    { IDC_MULTI_VIEW_9, "9분할 다중화면 보기", 199, 213 },
    { IDC_MULTI_VIEW_16, "16분할 다중화면 보기", 200, 211 },
    { IDC_SAVE_IMAGE, "이미지 저장", 201, 204 },
    { IDC_SOUND_OFF, "소리 끄기", 222, 0 },
    { IDC_SOUND_ON, "소리 켜기", 223, 0 },
};

// Linear search over kButtonIds; -1 when the id is not there, which GetButton turns into a null
// button.
int ButtonIndex(UINT id)
{
    for (size_t i = 0; i < CPlayControlView::kButtonIds.size(); ++i) {
        if (CPlayControlView::kButtonIds[i] == id)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

CPlayControlView::CPlayControlView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
    // A click activates the bar and gives it the keys.
    setFocusPolicy(Qt::ClickFocus);
}

CPlayControlView::~CPlayControlView() = default;

CBitmapButton* CPlayControlView::GetButton(UINT id) const
{
    const int i = ButtonIndex(id);
    return i < 0 ? nullptr : m_buttons[static_cast<size_t>(i)];
}

// Null when the bar has no main frame or the frame has no video view, so every caller checks
// before use.
CMediaPlayView* CPlayControlView::GetVideoView() const
{
    IMainFrame* frame = GetMainFrame(this);
    return frame ? frame->GetMediaPlayView() : nullptr;
}

// The bar does not follow document updates; its state changes only through its own controls and
// keys.
void CPlayControlView::OnUpdate(platform::View*, LPARAM, QObject*) { }

// Runs once; later calls return at the guard. The speed list and slider exist before the frame
// recalculates its layout, and m_initialised is set before OnSize, which does nothing until then.
void CPlayControlView::OnInitialUpdate()
{
    if (m_initialised)
        return;
    QuorvelView::OnInitialUpdate();

    m_speedCombo = new QComboBox(this);
    m_speedCombo->setObjectName(QStringLiteral("speedCombo"));
    // Entry i stands for a rate of 2 to the power i, which OnSpeedChange relies on.
    for (const char* text : { "1 배속", "2 배속", "4 배속", "8 배속", "16 배속", "32 배속" })
        m_speedCombo->addItem(QString::fromUtf8(text));
    m_speedCombo->setFocusPolicy(Qt::ClickFocus);
    m_speedCombo->installEventFilter(this);
    connect(m_speedCombo, &QComboBox::activated, this, [this](int) { OnSpeedChange(); });

    m_volumeSlider = new CBitmapSlider(this, IDC_VOLUME_SLIDER);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->installEventFilter(this);

    if (platform::FrameWnd* frame = GetParentFrame())
        frame->RecalcLayout(true);

    // The speed entries in a small bold fixed-width face.
    QFont font(QStringLiteral("NanumGothicCoding"));
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    m_speedCombo->setFont(font);
    m_speedCombo->setCurrentIndex(0);

    m_volumeSlider->SetBitmapChannel(
        LoadPlaybackBitmap(IDB_VOLUME_CHANNEL), LoadPlaybackBitmap(IDB_VOLUME_ACTIVE), TRUE, kSliderKey);
    // With range 0..30 and position 15, SliderFraction gives 1 - 15/30 = 0.5.
    m_volumeSlider->SetRange(0, 30, FALSE);
    m_volumeSlider->SetPos(15);
    m_volumeSlider->SetVertical(TRUE);
    m_volumeSlider->setGeometry(444, 0, 14, 35);
    m_volumeSlider->show();

    for (UINT id : kButtonIds)
        CreateButton(id);

    // Sound starts on, so only the sound-off button is shown and the saved position starts at 15.
    GetButton(IDC_SOUND_ON)->hide();
    m_soundOn = 1;
    m_savedVolumePos = m_volumeSlider->GetPos();
    m_initialised = 1;
    // Every control to its place now, before the first resize comes.
    OnSize();
}

// Creates the button for id from its spec, stores it at id's slot in m_buttons and connects its
// click to the matching handler.
void CPlayControlView::CreateButton(UINT id)
{
    const ButtonSpec* spec = nullptr;
    // The loop does not stop at a match, so the last entry with this id is the one used.
    for (const ButtonSpec& s : kButtonSpecs) {
        if (s.id == id)
            spec = &s;
    }
    if (!spec)
        return;
    auto* button = new CBitmapButton(this);
    // The initial 110 x 110 size is replaced below by the active bitmap's size.
    button->Create(QString(), QRect(0, 0, 110, 110), this, id);
    const QImage active = LoadPlaybackBitmap(spec->active);
    // A normal id of 0 (the sound buttons) gives a null image for the normal state.
    const QImage normal = spec->normal ? LoadPlaybackBitmap(spec->normal) : QImage();
    button->SetBitmaps(active, kButtonKey, normal, kButtonKey);
    button->DrawBorder(FALSE, TRUE);
    button->SetTooltipText(QString::fromUtf8(spec->tooltip), TRUE);
    button->DrawTransparent(FALSE);
    button->resize(active.size());
    button->installEventFilter(this);
    m_buttons[static_cast<size_t>(ButtonIndex(id))] = button;

    void (CPlayControlView::*handler)() = nullptr;
    switch (id) {
    case IDC_GO_START:
        handler = &CPlayControlView::OnGoStart;
        break;
    case IDC_REVERSE_PLAY:
        handler = &CPlayControlView::OnReversePlay;
        break;
    case IDC_PAUSE:
        handler = &CPlayControlView::OnPause;
        break;
    case IDC_PLAY:
        handler = &CPlayControlView::OnPlay;
        break;
    case IDC_GO_END:
        handler = &CPlayControlView::OnGoEnd;
        break;
    case IDC_FRAME_BACK:
        handler = &CPlayControlView::OnFrameBack;
        break;
    case IDC_FRAME_FORWARD:
        handler = &CPlayControlView::OnFrameForward;
        break;
    case IDC_SINGLE_VIEW:
        handler = &CPlayControlView::OnSingleView;
        break;
    case IDC_MULTI_VIEW_4:
        handler = &CPlayControlView::OnMultiView4;
        break;
    case IDC_MULTI_VIEW_9:
        handler = &CPlayControlView::OnMultiView9;
        break;
    case IDC_MULTI_VIEW_16:
        handler = &CPlayControlView::OnMultiView16;
        break;
    case IDC_SAVE_IMAGE:
        handler = &CPlayControlView::OnSaveImage;
        break;
    // Only the two sound buttons reach here, so both toggle mute.
    default:
        handler = &CPlayControlView::ToggleMute;
        break;
    }
    connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
}

// --- layout and painting -------------------------------------------------------------------

void CPlayControlView::OnSize()
{
    if (!m_initialised)
        return;
    // Worked example for a height of 40: the transport buttons are at y = 2, x = 0, 36 ... 144;
    // the layout buttons form a 2 x 2 block from y = 0; the slider is at y = (40 - 45) / 2 = -2
    // with the sound button right under it at y = 33.
    const int H = height();
    const int W = width();
    const int transportTop = (H - 36) / 2;
    const UINT transport[] = { IDC_GO_START, IDC_REVERSE_PLAY, IDC_PAUSE, IDC_PLAY, IDC_GO_END };
    for (int i = 0; i < 5; ++i)
        GetButton(transport[i])->setGeometry(36 * i, transportTop, 36, 36);
    GetButton(IDC_FRAME_BACK)->setGeometry(198, transportTop, 36, 36);
    GetButton(IDC_FRAME_FORWARD)->setGeometry(234, transportTop, 36, 36);
    m_speedCombo->setGeometry(288, (H - 20) / 2, 70, 20);
    const int layoutTop = (H - 40) / 2;
    GetButton(IDC_SINGLE_VIEW)->setGeometry(376, layoutTop, 25, 20);
    GetButton(IDC_MULTI_VIEW_9)->setGeometry(376, layoutTop + 20, 25, 20);
    GetButton(IDC_MULTI_VIEW_4)->setGeometry(401, layoutTop, 25, 20);
    GetButton(IDC_MULTI_VIEW_16)->setGeometry(401, layoutTop + 20, 25, 20);
    const int sliderTop = (H - 10 - 35) / 2;
    m_volumeSlider->setGeometry(444, sliderTop, 14, 35);
    // Only the sound button on show is placed; the hidden one keeps its old place.
    GetButton(m_soundOn ? IDC_SOUND_OFF : IDC_SOUND_ON)->setGeometry(444, sliderTop + 35, 10, 10);
    // The save button is pinned to the right edge, so it moves with the width while everything
    // else stays at fixed x.
    GetButton(IDC_SAVE_IMAGE)->setGeometry(W - 66, (H - 20) / 2, 66, 20);
    update();
}

void CPlayControlView::resizeEvent(QResizeEvent* event)
{
    QuorvelView::resizeEvent(event);
    OnSize();
}

void CPlayControlView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Loaded on every paint and stretched over the whole bar; nothing is drawn when the bitmap
    // fails to load.
    const QImage background = LoadPlaybackBitmap(IDB_CONTROL_BACKGROUND);
    if (!background.isNull())
        painter.drawImage(rect(), background);
}

// --- the video view's operations -----------------------------------------------------------

void CPlayControlView::EnableTransportButtons(int multi)
{
    // Only a value of 1 disables play, pause and reverse play; every other value enables them.
    const bool enable = multi != 1;
    for (UINT id : { IDC_PLAY, IDC_PAUSE, IDC_REVERSE_PLAY }) {
        if (CBitmapButton* button = GetButton(id))
            button->setEnabled(enable);
    }
}

void CPlayControlView::OnReversePlay()
{
    if (CMediaPlayView* video = GetVideoView())
        video->PlayInDirection(true);
}

void CPlayControlView::OnPlay()
{
    if (CMediaPlayView* video = GetVideoView())
        video->PlayInDirection(false);
}

void CPlayControlView::OnPause()
{
    if (CMediaPlayView* video = GetVideoView())
        video->PausePlayback();
}

void CPlayControlView::SetSpeedIndex(int index)
{
    if (!m_speedCombo)
        return;
    m_speedCombo->setCurrentIndex(index);
    OnSpeedChange();
}

// The play state is read before the rate changes so that a video that was playing is started again
// at the new rate. The current rate's sign is kept: index 3 with a rate of -2 gives -8.
void CPlayControlView::OnSpeedChange()
{
    CMediaPlayView* video = GetVideoView();
    if (!video || !m_speedCombo)
        return;
    const PlayViewState state = video->GetPlayState();
    const int index = m_speedCombo->currentIndex();
    // Also covers an empty list, where currentIndex is -1.
    if (index < 0 || index > 5)
        return;
    const double speed = static_cast<double>(1 << index);
    video->SetPlayRate(video->GetPlayRate() < 0 ? -speed : speed);
    if (state == PlayViewPlaying)
        video->StartPlayback();
}

// --- volume --------------------------------------------------------------------------------

double CPlayControlView::SliderFraction(int position) const
{
    // A zero or inverted range counts as full volume rather than dividing by zero.
    const int span = m_volumeSlider->GetRangeMax() - m_volumeSlider->GetRangeMin();
    if (span <= 0)
        return 1.0;
    return 1.0 - static_cast<double>(position) / span;
}

LRESULT CPlayControlView::OnVolumeChanged(WPARAM, LPARAM)
{
    if (!m_volumeSlider)
        return 0;
    // While muted, a slider move is undone by putting it back at the saved position, and no level
    // is sent.
    if (m_soundOn) {
        if (CMediaPlayView* video = GetVideoView())
            video->SetVolumeLevel(SliderFraction(m_volumeSlider->GetPos()));
    } else {
        m_volumeSlider->SetPos(m_savedVolumePos);
    }
    return 0;
}

void CPlayControlView::ToggleMute()
{
    if (!m_initialised)
        return;
    // Both sound buttons are hidden first, then the one for the new state is shown.
    GetButton(IDC_SOUND_OFF)->hide();
    GetButton(IDC_SOUND_ON)->hide();
    double fraction = 0.0;
    // Muting saves the slider's position and sends level 0; unmuting sends the level of the saved
    // position, not of wherever the slider might be.
    if (m_soundOn) {
        m_soundOn = 0;
        m_savedVolumePos = m_volumeSlider->GetPos();
        m_volumeSlider->Enable(FALSE);
        fraction = 0.0;
        GetButton(IDC_SOUND_ON)->show();
    } else {
        m_soundOn = 1;
        m_volumeSlider->Enable(TRUE);
        fraction = SliderFraction(m_savedVolumePos);
        GetButton(IDC_SOUND_OFF)->show();
    }
    if (CMediaPlayView* video = GetVideoView())
        video->SetVolumeLevel(fraction);
    m_volumeSlider->setFocus();
    // The sound button just shown takes the place of the hidden one.
    OnSize();
}

// --- the frame's commands ------------------------------------------------------------------

void CPlayControlView::OnGoStart()
{
    // These navigation, layout and save commands are handled by the main frame, not by the bar or
    // the video view.
    ForwardToFrame(this, &IMainFrame::OnGoStart);
}

void CPlayControlView::OnGoEnd()
{
    ForwardToFrame(this, &IMainFrame::OnGoEnd);
}

void CPlayControlView::OnFrameBack()
{
    ForwardToFrame(this, &IMainFrame::OnFrameBack);
}

void CPlayControlView::OnFrameForward()
{
    ForwardToFrame(this, &IMainFrame::OnFrameForward);
}

void CPlayControlView::OnSingleView()
{
    ForwardToFrame(this, &IMainFrame::OnSingleView);
}

void CPlayControlView::OnMultiView4()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView4);
}

void CPlayControlView::OnMultiView9()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView9);
}

void CPlayControlView::OnMultiView16()
{
    ForwardToFrame(this, &IMainFrame::OnMultiView16);
}

void CPlayControlView::OnSaveImage()
{
    ForwardToFrame(this, &IMainFrame::OnSaveImage);
}

// --- keys and messages ---------------------------------------------------------------------

bool CPlayControlView::PreTranslateKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // Returns true when the key is consumed. Space, End, Home, Left and Right go to the
    // acceleration graph view and are consumed even when there is none; Up and Down step the
    // volume slider; Delete toggles mute; any other key is left to normal handling.
    switch (vk) {
    case VK_SPACE:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT: {
        IMainFrame* frame = GetMainFrame(this);
        if (IAccelSensorGraphView* graph = frame ? frame->GetAccelSensorGraphView() : nullptr)
            graph->OnKeyDown(vk, repeat, flags);
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        if (m_volumeSlider) {
            m_volumeSlider->OnKeyDown(vk);
            m_volumeSlider->setFocus();
        }
        return true;
    case VK_DELETE:
        ToggleMute();
        return true;
    default:
        return false;
    }
}

void CPlayControlView::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // Handles the same volume and mute keys as PreTranslateKeyDown and then passes every key to
    // the base view as well.
    if (vk == VK_UP || vk == VK_DOWN) {
        if (m_volumeSlider) {
            m_volumeSlider->OnKeyDown(vk);
            m_volumeSlider->setFocus();
        }
    } else if (vk == VK_DELETE) {
        ToggleMute();
    }
    QuorvelView::OnKeyDown(vk, repeat, flags);
}

// Installed on the speed list, the slider and every button, so a key pressed while one of them has
// focus is treated as if the bar had it; returning true swallows the key there.
bool CPlayControlView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const platform::KeyStroke k = platform::TranslateKey(*static_cast<QKeyEvent*>(event));
        if (PreTranslateKeyDown(k.vk, k.repeat, k.flags))
            return true;
    }
    return QuorvelView::eventFilter(watched, event);
}

bool CPlayControlView::event(QEvent* event)
{
    // The same interception for key presses that reach the bar itself.
    if (event->type() == QEvent::KeyPress) {
        const platform::KeyStroke k = platform::TranslateKey(*static_cast<QKeyEvent*>(event));
        if (PreTranslateKeyDown(k.vk, k.repeat, k.flags))
            return true;
    }
    return QuorvelView::event(event);
}

LRESULT CPlayControlView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both the dragging and the released messages of the slider update the volume, so the level
    // follows the slider while it moves.
    if (message == WM_BITMAPSLIDER_MOVING || message == WM_BITMAPSLIDER_MOVED)
        return OnVolumeChanged(wParam, lParam);
    return QuorvelView::OnMessage(message, wParam, lParam);
}
