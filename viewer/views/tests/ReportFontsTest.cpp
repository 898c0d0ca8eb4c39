// The report's texts keep their look when drawn so that their blanks read as blanks.
#include "views/ReportFonts.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <functional>

namespace
{

struct Text {
    bool title;
    bool centred;
    int y;
    QString text;
};

const Text kTexts[] = {
    { true, true, 10, QStringLiteral("Quorvel Report") },
    { false, false, 94, QStringLiteral(u"날짜 : 2012년 01월 05일 목요일") },
    { false, false, 131, QStringLiteral(u"재생 파일 : 20120105_103015_I.avi") },
    { false, false, 168, QStringLiteral(u"프레임 번호 : 12  /  300") },
    { false, false, 205, QStringLiteral(u"가속 센서 : X = +0.12, Y = -1.00, Z = +0.98") },
    { false, false, 242, QStringLiteral(u"GPS 방향 : 북북동(22.00°)") },
    { false, true, 300, QStringLiteral(u"<<< GPS 정보가 없습니다. >>>") },
};

// One page with the texts in a 640-pixel block stretched over most of an A4 page at 300 dots per
// inch, as the report draws them, each text drawn by draw.
void WritePdf(const QString& path,
    const std::function<void(QPainter&, const QRectF&, Qt::Alignment, const QString&)>& draw)
{
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    QPainter dc(&pdf);
    dc.scale(2232.0 / 640.0, 2232.0 / 640.0);
    for (const Text& t : kTexts) {
        dc.setFont(t.title ? ReportFonts::Title() : ReportFonts::Row());
        if (t.centred)
            draw(dc, QRectF(320 - 4000, t.y, 8000, 200), Qt::AlignHCenter | Qt::AlignTop, t.text);
        else
            draw(dc, QRectF(10, t.y, 10000, 200), Qt::AlignLeft | Qt::AlignTop, t.text);
    }
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

QImage Render(const QString& path)
{
    if (RunTool(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), path, path })
        == QStringLiteral("<failed>"))
        return {};
    return QImage(path + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

TEST(ReportFontsTest, TextsReadWithTheirBlanksAndLookAsDrawnByThePainter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    WritePdf(plain, [](QPainter& dc, const QRectF& rect, Qt::Alignment alignment, const QString& text) {
        dc.drawText(rect, int(alignment), text);
    });
    WritePdf(report, &ReportFonts::DrawText);

    // Every phrase is found with its blanks (a run of them reads as one).
    const QString found = RunTool(QStringLiteral("pdftotext"),
        { QStringLiteral("-enc"), QStringLiteral("UTF-8"), report, QStringLiteral("-") });
    for (const Text& t : kTexts)
        EXPECT_TRUE(found.simplified().contains(t.text.simplified()))
            << t.text.toStdString() << " not in " << found.toStdString();

    // And the page looks as the painter's own drawing of the texts does.
    const QImage expected = Render(plain);
    const QImage drawn = Render(report);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(drawn.size(), expected.size());
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            inked += qGray(a) < 128;
            differing += qAbs(qGray(a) - qGray(b)) > 64;
        }
    }
    ASSERT_GT(inked, 1000);
    EXPECT_EQ(differing, 0) << "of " << inked << " inked pixels";
}

} // namespace
