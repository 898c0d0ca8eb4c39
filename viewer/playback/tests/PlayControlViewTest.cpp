// The play-control bar in a small frame: geometry, the buttons' pictures, tooltips and states,
// the speed combo, volume and mute, and the routing of keys typed in the bar.

#include "PlaybackTestFrame.h"

#include "platform/WindowMessages.h"
#include "playback/BitmapButton.h"
#include "playback/BitmapSlider.h"
#include "playback/PlaybackBitmaps.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace playback_test;
using quorvel_test::TestVideo;

namespace
{

// Picks the widget whose geometry a case checks: id 0 stands for the volume slider, which has no
// button id here, and IDC_SPEED_COMBO for the combo; every other id must name a button, or
// GetButton's result is dereferenced as is.
QRect Geometry(CPlayControlView* bar, UINT id)
{
    if (id == IDC_SPEED_COMBO)
        return bar->GetSpeedCombo()->geometry();
    if (id == 0)
        return bar->GetVolumeSlider()->geometry();
    return bar->GetButton(id)->geometry();
}

} // namespace

TEST(PlayControlView, GeometryAtAnyWidthAndHeight)
{
    PlaybackTestFrame frame;
    frame.show();
    CPlayControlView* bar = frame.bar;
    ASSERT_EQ(bar->IsInitialised(), 1);
    // Two widths at height 50 and one wider, taller bar show which edges stay put: the left
    // positions are fixed, the save button follows the right edge, and each row is centred with
    // integer division, so at H = 61 the transport row sits at (61 - 36) / 2 = 12.
    for (const QSize size : { QSize(800, 50), QSize(640, 50), QSize(1000, 61) }) {
        bar->resize(size);
        const int H = size.height();
        const int W = size.width();
        // Transport buttons are 36 square and abut from x 0 to 180, then an 18-pixel gap before
        // the two frame-step buttons; the layout buttons form a 2 by 2 grid of 25 by 20 at x 376
        // and 401; the sound button sits directly under the 35-high slider.
        const struct {
            UINT id; // 0: the volume slider
            QRect rect;
        } cases[] = {
            { IDC_GO_START, QRect(0, (H - 36) / 2, 36, 36) },
            { IDC_REVERSE_PLAY, QRect(36, (H - 36) / 2, 36, 36) },
            { IDC_PAUSE, QRect(72, (H - 36) / 2, 36, 36) },
            { IDC_PLAY, QRect(108, (H - 36) / 2, 36, 36) },
            { IDC_GO_END, QRect(144, (H - 36) / 2, 36, 36) },
            { IDC_FRAME_BACK, QRect(198, (H - 36) / 2, 36, 36) },
            { IDC_FRAME_FORWARD, QRect(234, (H - 36) / 2, 36, 36) },
            { IDC_SINGLE_VIEW, QRect(376, (H - 40) / 2, 25, 20) },
            { IDC_MULTI_VIEW_9, QRect(376, (H - 40) / 2 + 20, 25, 20) },
            { IDC_MULTI_VIEW_4, QRect(401, (H - 40) / 2, 25, 20) },
            { IDC_MULTI_VIEW_16, QRect(401, (H - 40) / 2 + 20, 25, 20) },
            { 0, QRect(444, (H - 45) / 2, 14, 35) },
            { IDC_SOUND_OFF, QRect(444, (H - 45) / 2 + 35, 10, 10) },
            { IDC_SAVE_IMAGE, QRect(W - 66, (H - 20) / 2, 66, 20) },
        };
        for (const auto& c : cases)
            EXPECT_EQ(Geometry(bar, c.id), c.rect) << c.id << " at " << W << "x" << H;
        // Only the combo's top-left and width are checked, not its height.
        const QRect combo = Geometry(bar, IDC_SPEED_COMBO);
        EXPECT_EQ(combo.topLeft(), QPoint(288, (H - 20) / 2));
        EXPECT_EQ(combo.width(), 70);
    }
    // In a bar 50 high: transport at 7, combo and save at 15, layout rows at 5 and 25, the
    // slider at 2 and the sound button at 37.
    bar->resize(800, 50);
    // Each value is the case formula at H = 50, for example (50 - 45) / 2 = 2 for the slider and 2
    // + 35 = 37 for the sound button beneath it.
    EXPECT_EQ(Geometry(bar, IDC_PLAY).top(), 7);
    EXPECT_EQ(Geometry(bar, IDC_SAVE_IMAGE).top(), 15);
    EXPECT_EQ(Geometry(bar, IDC_MULTI_VIEW_4).top(), 5);
    EXPECT_EQ(Geometry(bar, IDC_MULTI_VIEW_16).top(), 25);
    EXPECT_EQ(Geometry(bar, 0).top(), 2);
    EXPECT_EQ(Geometry(bar, IDC_SOUND_OFF).top(), 37);
}

// Each button must exist under its own control id, carry its tooltip, size itself to its active
// picture and, where a command is named, log exactly that one frame command per click.
TEST(PlayControlView, ButtonsPicturesTooltipsAndCommands)
{
    PlaybackTestFrame frame;
    CPlayControlView* bar = frame.bar;
    const struct {
        UINT id;
        const char* tooltip;
        UINT active;
        UINT normal;
        const char* command; // the frame command a click runs, or none
    } cases[] = {
        { IDC_GO_START, "처음으로", 153, 215, "OnGoStart" },
        { IDC_REVERSE_PLAY, "역재생", 147, 205, nullptr },
        { IDC_PAUSE, "멈춤", 148, 206, nullptr },
        { IDC_PLAY, "재생", 149, 207, nullptr },
        { IDC_GO_END, "끝으로", 152, 210, "OnGoEnd" },
        { IDC_FRAME_BACK, "프레임 뒤로", 150, 208, "OnFrameBack" },
        { IDC_FRAME_FORWARD, "프레임 앞으로", 151, 209, "OnFrameForward" },
        { IDC_SINGLE_VIEW, "단일화면 보기", 197, 212, "OnSingleView" },
        { IDC_MULTI_VIEW_4, "4분할 다중화면 보기", 198, 214, "OnMultiView4" },
        { IDC_MULTI_VIEW_9, "9분할 다중화면 보기", 199, 213, "OnMultiView9" },
        { IDC_MULTI_VIEW_16, "16분할 다중화면 보기", 200, 211, "OnMultiView16" },
        { IDC_SAVE_IMAGE, "이미지 저장", 201, 204, "OnSaveImage" },
        { IDC_SOUND_OFF, "소리 끄기", 222, 0, nullptr },
        { IDC_SOUND_ON, "소리 켜기", 223, 0, nullptr },
    };
    for (const auto& c : cases) {
        CBitmapButton* button = bar->GetButton(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        EXPECT_EQ(button->GetDlgCtrlID(), c.id);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tooltip));
        // The size hint is compared with the active picture, so both pictures of a button are
        // expected to share one size.
        EXPECT_EQ(button->sizeHint(), LoadPlaybackBitmap(c.active).size()) << c.id;
        // The picture for the mouse differs from the other one.
        if (c.normal) {
            EXPECT_FALSE(LoadPlaybackBitmap(c.normal).isNull());
            EXPECT_NE(LoadPlaybackBitmap(c.normal), LoadPlaybackBitmap(c.active)) << c.id;
            // At rest, before any hover, the button shows its normal picture.
            EXPECT_FALSE(button->IsShowingActive());
        }
        if (c.command) {
            // Cleared before each click, so the log holds only what this click ran.
            frame.commands.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(frame.commands, std::vector<std::string> { c.command });
        }
    }
    // The bar has no button for the grid of 25.
    EXPECT_EQ(bar->GetButton(1024), nullptr);
    // Sound on at start: its "off" button shows, the "on" button is hidden.
    EXPECT_FALSE(bar->GetButton(IDC_SOUND_OFF)->isHidden());
    EXPECT_TRUE(bar->GetButton(IDC_SOUND_ON)->isHidden());
    // A key-coloured corner lets the bar's background through.
    const QImage shot = bar->grab().toImage();
    // The background is sampled at column 0 and the corner's row, so the test expects the bar's
    // background at the play button's corner to match that column of the bitmap.
    const QImage back = LoadPlaybackBitmap(IDB_CONTROL_BACKGROUND);
    const QPoint corner = bar->GetButton(IDC_PLAY)->geometry().topLeft();
    EXPECT_EQ(QColor(shot.pixel(corner)), QColor(back.pixel(0, corner.y())));
}

TEST(PlayControlView, TransportButtonsFollowTheLayout)
{
    PlaybackTestFrame frame;
    CPlayControlView* bar = frame.bar;
    const UINT transport[] = { IDC_PLAY, IDC_PAUSE, IDC_REVERSE_PLAY };
    const UINT others[] = { IDC_GO_START, IDC_GO_END, IDC_FRAME_BACK, IDC_FRAME_FORWARD, IDC_SINGLE_VIEW,
        IDC_MULTI_VIEW_4, IDC_MULTI_VIEW_9, IDC_MULTI_VIEW_16, IDC_SAVE_IMAGE };
    // Values 1, 0, 1, 2 and -1 cover disabling twice in a row and non-1 values, negative included:
    // the transport buttons are enabled exactly when the argument is not 1.
    for (const int multi : { 1, 0, 1, 2, -1 }) {
        bar->EnableTransportButtons(multi);
        for (UINT id : transport)
            EXPECT_EQ(bar->GetButton(id)->isEnabled(), multi != 1) << id << " multi " << multi;
        // The remaining buttons stay enabled whatever the argument.
        for (UINT id : others)
            EXPECT_TRUE(bar->GetButton(id)->isEnabled()) << id;
    }
    // The video view's single layout enables them.
    bar->EnableTransportButtons(1);
    frame.video->SetLayout(FALSE, 1, FALSE);
    for (UINT id : transport)
        EXPECT_TRUE(bar->GetButton(id)->isEnabled());
}

// Play and reverse keep the rate's magnitude and only set its sign: reverse at 2 gives -2, play at
// -4 gives 4, and a rate of 0 stays 0 with either button.
TEST(PlayControlView, PlayAndReverseTurnTheRateAndSpeedKeepsTheSign)
{
    PlaybackTestFrame frame;
    CPlayControlView* bar = frame.bar;
    CMediaPlayView* video = frame.video;
    const struct {
        double rate;
        UINT button;
        double after;
    } cases[] = { { 2.0, IDC_REVERSE_PLAY, -2.0 }, { -2.0, IDC_REVERSE_PLAY, -2.0 }, { -4.0, IDC_PLAY, 4.0 },
        { 4.0, IDC_PLAY, 4.0 }, { 0.0, IDC_PLAY, 0.0 }, { 0.0, IDC_REVERSE_PLAY, 0.0 } };
    for (const auto& c : cases) {
        video->SetPlayRate(c.rate);
        QTest::mouseClick(bar->GetButton(c.button), Qt::LeftButton);
        EXPECT_EQ(video->GetPlayRate(), c.after) << c.rate << " " << c.button;
        // The click may have started playback, so each case is paused before the next.
        video->PausePlayback();
    }

    // Speed entries while nothing plays only store the rate, with its sign.
    PlaybackTestFrame idle;
    bar = idle.bar;
    video = idle.video;
    const struct {
        double rate;
        int index;
        double after;
    } speeds[] = { { 1.0, 3, 8.0 }, { -1.0, 5, -32.0 }, { -8.0, 0, -1.0 }, { 2.0, 1, 2.0 } };
    for (const auto& s : speeds) {
        video->SetPlayRate(s.rate);
        bar->SetSpeedIndex(s.index);
        EXPECT_EQ(bar->GetSpeedCombo()->currentIndex(), s.index);
        EXPECT_EQ(video->GetPlayRate(), s.after);
        EXPECT_NE(video->GetPlayState(), PlayViewPlaying);
    }
    // A choice in the combo itself does the same.
    video->SetPlayRate(-1.0);
    // setCurrentIndex alone does not emit QComboBox::activated, which Qt sends only for a user's
    // choice, so the signal is emitted by hand; with rate -1, index 4 gives -16.
    bar->GetSpeedCombo()->setCurrentIndex(4);
    Q_EMIT bar->GetSpeedCombo()->activated(4);
    EXPECT_EQ(video->GetPlayRate(), -16.0);
    const QStringList entries = { "1 배속", "2 배속", "4 배속", "8 배속", "16 배속", "32 배속" };
    ASSERT_EQ(bar->GetSpeedCombo()->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar->GetSpeedCombo()->itemText(i), entries[i]);
}

TEST(PlayControlView, SpeedChangeWhilePlayingRestartsAtTheNewRate)
{
    QTemporaryDir dir;
    PlaybackTestFrame frame;
    ASSERT_TRUE(QFile::copy(TestVideo(SmallVideo(60)), dir.filePath(QStringLiteral("a.avi"))));
    frame.LoadFolder(dir.path());
    frame.OpenRow(0);
    CMediaPlayView* video = frame.video;
    video->SetPlayRate(1.0);
    ASSERT_TRUE(SUCCEEDED(video->StartPlayback()));
    // Index 2 stands for 4 times; the checks below require that the new rate takes effect with the
    // graph still running.
    frame.bar->SetSpeedIndex(2);
    EXPECT_EQ(video->GetPlayRate(), 4.0);
    EXPECT_EQ(video->GetPlayState(), PlayViewPlaying);
    EXPECT_EQ(video->GetPlayer()->GetState(), PlayerRunning);
    // Pausing leaves the player stopped before the frame is destroyed.
    video->PausePlayback();
}

TEST(PlayControlView, VolumeAndMute)
{
    QTemporaryDir dir;
    PlaybackTestFrame frame;
    quorvel_test::VideoSpec spec = SmallVideo(20);
    // The test video gets a sound track here, so the player has a volume to set.
    spec.audio = true;
    ASSERT_TRUE(QFile::copy(TestVideo(spec), dir.filePath(QStringLiteral("a.avi"))));
    frame.LoadFolder(dir.path());
    CPlayControlView* bar = frame.bar;
    CBitmapSlider* slider = bar->GetVolumeSlider();
    CGraphPlayer* player = frame.video->GetPlayer();
    EXPECT_EQ(slider->GetPos(), 15);
    EXPECT_EQ(slider->GetRangeMin(), 0);
    EXPECT_EQ(slider->GetRangeMax(), 30);
    EXPECT_TRUE(slider->IsVertical());

    // Opening applies the slider's volume: position 15 is half.
    frame.OpenRow(0);
    // The fraction is 1 - 15 / 30 = 0.5, and the test expects -301 for it.
    EXPECT_EQ(player->GetVolume(), -301);

    // Slider positions as fractions of the range: the top is full volume.
    const struct {
        int pos;
        LONG volume;
    } cases[] = { { 0, 0 }, { 30, -9999 }, { 27, -999 }, { 15, -301 } };
    for (const auto& c : cases) {
        slider->SetPos(c.pos);
        // The bar handles the moved notification and returns 0, applying the volume from the
        // position sent.
        EXPECT_EQ(bar->SendMessage(WM_BITMAPSLIDER_MOVED, IDC_VOLUME_SLIDER, c.pos), 0);
        EXPECT_EQ(player->GetVolume(), c.volume) << c.pos;
    }

    // Keys Up and Down move the slider (Up is louder) and apply the volume.
    slider->SetPos(10);
    // Position 0 is the top and full volume, so Up lowers the position, here from 10 to 9.
    bar->OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(slider->GetPos(), 9);
    EXPECT_EQ(player->GetVolume(), CMediaPlayView::VolumeFromFraction(1.0 - 9.0 / 30));
    bar->OnKeyDown(VK_DOWN, 1, 0);
    bar->OnKeyDown(VK_DOWN, 1, 0);
    // Two Downs from 9 end at 11.
    EXPECT_EQ(slider->GetPos(), 11);

    // Mute: silent, the "on" button shows where the "off" button was, the slider is disabled and
    // its position kept.
    bar->ToggleMute();
    // Muting keeps the last position, 11, for the unmute, and sets the same volume as the bottom
    // of the slider.
    EXPECT_EQ(bar->IsSoundOn(), 0);
    EXPECT_EQ(bar->GetSavedVolumePos(), 11);
    EXPECT_EQ(player->GetVolume(), -9999);
    EXPECT_FALSE(slider->IsEnabled());
    EXPECT_TRUE(bar->GetButton(IDC_SOUND_OFF)->isHidden());
    EXPECT_FALSE(bar->GetButton(IDC_SOUND_ON)->isHidden());
    // The on button takes the rectangle the off button had in the bar's layout.
    EXPECT_EQ(bar->GetButton(IDC_SOUND_ON)->geometry(), QRect(444, 37, 10, 10));
    // Focus is only checked when the bar's window is active, since an inactive window holds no
    // focus.
    EXPECT_TRUE(slider->hasFocus() || !bar->isActiveWindow());
    // Keys do not move a muted slider; a notification puts it back.
    bar->OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(slider->GetPos(), 11);
    slider->SetPos(3);
    bar->SendMessage(WM_BITMAPSLIDER_MOVING, IDC_VOLUME_SLIDER, 3);
    // The moving notification of a muted slider puts its position back to the kept 11 and leaves
    // the volume silent.
    EXPECT_EQ(slider->GetPos(), 11);
    EXPECT_EQ(player->GetVolume(), -9999);
    // Opening a recording while muted sets no volume.
    player->SetVolume(-1234);
    frame.OpenRow(0);
    EXPECT_EQ(player->GetVolume(), -1234);

    // Unmute: the kept position's volume again.
    QTest::mouseClick(bar->GetButton(IDC_SOUND_ON), Qt::LeftButton);
    EXPECT_EQ(bar->IsSoundOn(), 1);
    EXPECT_TRUE(slider->IsEnabled());
    EXPECT_EQ(player->GetVolume(), CMediaPlayView::VolumeFromFraction(1.0 - 11.0 / 30));
    EXPECT_FALSE(bar->GetButton(IDC_SOUND_OFF)->isHidden());
    EXPECT_TRUE(bar->GetButton(IDC_SOUND_ON)->isHidden());
    EXPECT_EQ(bar->GetButton(IDC_SOUND_OFF)->geometry(), QRect(444, 37, 10, 10));
}

TEST(PlayControlView, KeysTypedInTheBarAreRouted)
{
    PlaybackTestFrame frame;
    frame.show();
    CPlayControlView* bar = frame.bar;
    QComboBox* combo = bar->GetSpeedCombo();
    CBitmapSlider* slider = bar->GetVolumeSlider();
    const struct {
        Qt::Key key;
        UINT vk;
    } graphKeys[] = { { Qt::Key_Space, VK_SPACE }, { Qt::Key_End, VK_END }, { Qt::Key_Home, VK_HOME },
        { Qt::Key_Left, VK_LEFT }, { Qt::Key_Right, VK_RIGHT } };
    // Each key is typed into the combo, the slider and the bar itself; all three must send the
    // graph's keys on exactly once and leave the combo's index as it was, though a combo would
    // otherwise use Home, End and the arrows.
    for (QWidget* target : std::initializer_list<QWidget*> { combo, slider, bar }) {
        for (const auto& k : graphKeys) {
            frame.graph.keys.clear();
            const int index = combo->currentIndex();
            QTest::keyClick(target, k.key);
            ASSERT_EQ(frame.graph.keys.size(), 1u) << k.vk;
            EXPECT_EQ(std::get<0>(frame.graph.keys[0]), k.vk);
            EXPECT_EQ(combo->currentIndex(), index);
        }
        // Up and Down go to the volume slider, never to the combo.
        const int pos = slider->GetPos();
        QTest::keyClick(target, Qt::Key_Up);
        EXPECT_EQ(slider->GetPos(), pos - 1);
        QTest::keyClick(target, Qt::Key_Down);
        QTest::keyClick(target, Qt::Key_Down);
        EXPECT_EQ(slider->GetPos(), pos + 1);
        // The combo starts at index 0 and no Up or Down key changes it.
        EXPECT_EQ(combo->currentIndex(), 0);
        // Delete toggles the sound, twice back to on.
        QTest::keyClick(target, Qt::Key_Delete);
        EXPECT_EQ(bar->IsSoundOn(), 0);
        QTest::keyClick(target, Qt::Key_Delete);
        EXPECT_EQ(bar->IsSoundOn(), 1);
    }
    // Messages the map sends reach the bar's own handler: Space there is not a bar key.
    frame.graph.keys.clear();
    // A message sent to the bar goes to its own key handler, which passes Space to no graph but
    // still moves the slider on Down.
    bar->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(frame.graph.keys.empty());
    const int pos = slider->GetPos();
    bar->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(slider->GetPos(), pos + 1);
}

TEST(PlayControlView, SliderDragNotifiesTheBar)
{
    PlaybackTestFrame frame;
    CPlayControlView* bar = frame.bar;
    CBitmapSlider* slider = bar->GetVolumeSlider();
    // x 7 is the middle of the 14-wide slider; a press at the top sets position 0 and a release on
    // the last row sets 30, the bottom of the range.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(7, 0));
    EXPECT_EQ(slider->GetPos(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(7, slider->height() - 1));
    EXPECT_EQ(slider->GetPos(), 30);
    // Once disabled, the slider ignores a press and keeps position 30.
    slider->Enable(FALSE);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(7, 0));
    EXPECT_EQ(slider->GetPos(), 30);
}
