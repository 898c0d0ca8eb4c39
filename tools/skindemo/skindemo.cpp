// Renders the skinned main window (with the splitter layout of the viewer and stand-in views)
// and a skinned dialog into PNG files, each composited on a plain backdrop through its window
// region, so that the skin can be looked at without a display.
//
//   skindemo <output folder>

#include "platform/ControlId.h"
#include "platform/Window.h"
#include "shell/Global.h"
#include "shell/MultiViewSplitter.h"
#include "shell/SkinDialog.h"
#include "shell/SkinFrameWnd.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace
{

QWidget* Placeholder(QWidget* parent, const QString& text, QColor back, QColor ink)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::WindowText, ink);
    label->setPalette(pal);
    return label;
}

QWidget* ListView(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setHeaderLabels(
        { QString::fromUtf8("종류"), QString::fromUtf8("시작 시각"), QString::fromUtf8("파일") });
    list->setRootIsDecorated(false);
    const char* kinds[] = { "상시", "이벤트", "상시", "주차모션", "사용자", "상시" };
    for (int i = 0; i < 6; ++i) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromUtf8(kinds[i]));
        item->setText(1, QStringLiteral("2026-12-16 09:%1:00").arg(10 + i * 3));
        item->setText(2, QStringLiteral("REC_%1.avi").arg(100 + i));
    }
    list->header()->resizeSection(0, 80);
    list->header()->resizeSection(1, 150);
    return list;
}

class DemoFrame : public CSkinFrameWnd
{
public:
    BOOL PreCreateWindow(platform::CreateStruct& cs) override
    {
        if (!CSkinFrameWnd::PreCreateWindow(cs))
            return FALSE;
        cs.cx = 1024;
        cs.cy = 768;
        cs.style = WS_OVERLAPPEDWINDOW;
        return TRUE;
    }
    BOOL OnCreateClient(platform::CreateContext* ctx) override
    {
        const QRect client = GetClientRect();
        const int w = client.width() + 1;
        const int h = client.height() + 1;
        auto* outer = new CMultiViewSplitter;
        auto* left = new CMultiViewSplitter;
        auto* right = new CMultiViewSplitter;
        outer->CreateStatic(this, 1, 2);
        outer->SetRowInfo(0, h, 10);
        outer->SetColumnInfo(0, 373, 10);
        outer->SetColumnInfo(1, w - 373, 10);
        left->CreateStatic(outer, 3, 1, WS_CHILD | WS_VISIBLE, outer->IdFromRowCol(0, 0));
        left->SetColumnInfo(0, 373, 10);
        left->SetRowInfo(0, h - 373, 10);
        left->SetRowInfo(1, 373, 10);
        right->CreateStatic(outer, 3, 1, WS_CHILD | WS_VISIBLE, outer->IdFromRowCol(0, 1));
        right->SetColumnInfo(0, w - 373, 10);
        right->SetRowInfo(0, h - 230, 10);
        right->SetRowInfo(1, 50, 10);
        right->SetRowInfo(2, 180, 10);
        left->AddView(
            0, 0, [](QWidget* p, platform::CreateContext*) { return ListView(p); }, { 373, h - 373 }, ctx);
        left->AddView(
            1, 0,
            [](QWidget* p, platform::CreateContext*) {
                return Placeholder(
                    p, QString::fromUtf8("지도"), QColor(0xE9, 0xEF, 0xE4), QColor(0x55, 0x66, 0x55));
            },
            { 373, 373 }, ctx);
        left->AddView(
            2, 0, [](QWidget* p, platform::CreateContext*) { return new QWidget(p); }, { 0, 0 }, ctx);
        right->AddView(
            0, 0,
            [](QWidget* p, platform::CreateContext*) {
                return Placeholder(
                    p, QString::fromUtf8("영상"), QColor(0x10, 0x12, 0x16), QColor(0x80, 0x88, 0x94));
            },
            { w - 373, h - 230 }, ctx);
        right->AddView(
            1, 0,
            [](QWidget* p, platform::CreateContext*) {
                return Placeholder(
                    p, QString::fromUtf8("재생 제어"), QColor(0xF3, 0xF5, 0xF8), QColor(0x44, 0x4C, 0x58));
            },
            { w - 373, 50 }, ctx);
        right->AddView(
            2, 0,
            [](QWidget* p, platform::CreateContext*) {
                return Placeholder(p, QString::fromUtf8("G 센서"), Qt::white, QColor(0x44, 0x4C, 0x58));
            },
            { w - 373, 180 }, ctx);
        for (auto* s : { outer, left, right }) {
            s->SetLocked(1);
            s->SetGapAndBorder(2, 2);
        }
        return TRUE;
    }
};

class DemoDialog : public CSkinDialog
{
public:
    DemoDialog()
        : CSkinDialog(108)
    {
        SetTemplateSize(200, 56);
        auto* bar = new QProgressBar(Client());
        bar->setGeometry(MapDialogRect(QRect(12, 12, 176, 12)));
        bar->setRange(0, 100);
        bar->setValue(72);
        auto* button = new QPushButton(QString::fromUtf8("취소"), Client());
        button->setGeometry(MapDialogRect(QRect(138, 32, 50, 14)));
    }
    using CSkinDialog::OnActivate;
};

// The window through its region, on a backdrop with some room around it.
QImage Composite(platform::Window& window)
{
    const QImage shot = window.grab().toImage();
    QImage out(shot.width() + 48, shot.height() + 48, QImage::Format_RGB32);
    QPainter p(&out);
    QLinearGradient back(0, 0, 0, out.height());
    back.setColorAt(0, QColor(0x4A, 0x5A, 0x70));
    back.setColorAt(1, QColor(0x2C, 0x36, 0x45));
    p.fillRect(out.rect(), back);
    p.setClipRegion(window.GetWindowRgn().translated(24, 24));
    p.drawImage(24, 24, shot);
    return out;
}

void Hover(QWidget& w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

bool Save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "skindemo: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skindemo <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"));
    QApplication::setFont(QFont(QStringLiteral("NanumGothic"), 9));

    g_global.LoadBitmaps();
    g_global.LoadIcons();
    const COLORREF palette[5]
        = { RGB(255, 0, 255), RGB(255, 255, 255), RGB(51, 51, 51), RGB(0, 0, 0), RGB(178, 178, 178) };
    for (UINT i = 0; i < 5; ++i)
        g_global.SetColor(i, palette[i]);

    bool ok = true;
    {
        DemoFrame frame;
        frame.setWindowTitle(QStringLiteral("Quorvel"));
        frame.LoadFrame(CSkinFrameWnd::kSkinMenuId);
        frame.move(0, 0);
        frame.show();
        QApplication::processEvents();
        const QImage shot = Composite(frame);
        ok &= Save(shot, out + QStringLiteral("/frame.png"));
        // The caption's left half and right end, three times as large.
        ok &= Save(
            shot.copy(16, 16, 480, 40).scaled(1440, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_left_zoom.png"));
        ok &= Save(shot.copy(shot.width() - 200, 16, 200, 40)
                       .scaled(600, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_right_zoom.png"));
        Hover(frame, QPoint(260, 12));
        ok &= Save(Composite(frame)
                       .copy(16, 16, 480, 40)
                       .scaled(1440, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_title_hover_zoom.png"));
        Hover(frame, QPoint(1000, 12));
        const QImage closeHover = Composite(frame);
        ok &= Save(closeHover.copy(closeHover.width() - 200, 16, 200, 40)
                       .scaled(600, 120, Qt::IgnoreAspectRatio, Qt::FastTransformation),
            out + QStringLiteral("/caption_close_hover_zoom.png"));
    }
    {
        DemoDialog dialog;
        dialog.setWindowTitle(QString::fromUtf8("처리중 입니다."));
        dialog.Create();
        dialog.show();
        QApplication::processEvents();
        dialog.OnActivate(WA_ACTIVE);
        ok &= Save(Composite(dialog), out + QStringLiteral("/dialog.png"));
        dialog.OnActivate(WA_INACTIVE);
        ok &= Save(Composite(dialog), out + QStringLiteral("/dialog_inactive.png"));
    }
    return ok ? 0 : 1;
}
