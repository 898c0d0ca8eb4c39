// The page call texts: exact forms, and data-file texts that can never become script.
#include "views/ScriptText.h"

#include <QJSEngine>
#include <gtest/gtest.h>

namespace
{

// Builds a fix whose numbers and coordinate texts can be set apart, so a test can tell which of
// the two a form puts in its call. The date and time texts are fixed.
tagGPSINFO Fix(double lat, double lon, const QString& latText, const QString& lonText)
{
    tagGPSINFO fix;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.latitudeText = latText;
    fix.longitudeText = lonText;
    fix.dateText = QStringLiteral("2012/01/23");
    fix.timeText = QStringLiteral("13:14:15");
    return fix;
}

} // namespace

TEST(MapScriptTextTest, CallTextsInBothForms)
{
    // Here the texts match the values printed to six decimals, so both forms give the same digits.
    const tagGPSINFO fix = Fix(37.5665, -126.978, QStringLiteral("37.566500"), QStringLiteral("-126.978000"));
    EXPECT_EQ(ScriptText::InitWholeRoute(), QStringLiteral("initWholeRoute()"));
    EXPECT_EQ(ScriptText::InitSingleRoute(), QStringLiteral("initSingleRoute()"));
    EXPECT_EQ(ScriptText::ClearHomeMarker(), QStringLiteral("clearHomeMarker()"));
    EXPECT_EQ(ScriptText::SetCurrentPosition(17), QStringLiteral("setCurrentPosition(17)"));
    // The content marker and marker calls carry the position, the index, and an array with the
    // quoted date and time texts. Only the constructor name, NLatLng or GLatLng, depends on the
    // form.
    EXPECT_EQ(ScriptText::CreateContentMarker(MapPageForm::Naver, fix, 3),
        QStringLiteral("createContentMarker(new NLatLng(37.566500, -126.978000), 3, new Array('2012/01/23', "
                       "'13:14:15'))"));
    EXPECT_EQ(ScriptText::CreateMarker(MapPageForm::Google, fix, 0),
        QStringLiteral(
            "createMarker(new GLatLng(37.566500, -126.978000), 0, new Array('2012/01/23', '13:14:15'))"));
    EXPECT_EQ(ScriptText::SetMapPosition(MapPageForm::Naver, fix),
        QStringLiteral("setMapPosition(new NLatLng(37.566500, -126.978000))"));
    EXPECT_EQ(ScriptText::SetMapPosition(MapPageForm::Google, fix),
        QStringLiteral("setMapPosition(new GLatLng(37.566500, -126.978000))"));
}

TEST(MapScriptTextTest, NaverFormKeepsTheDataTextGoogleFormPrintsSixDecimals)
{
    // The Naver form passes the parser's text as it stands; the Google form prints the value.
    const tagGPSINFO fix = Fix(37.123456789, 127.5, QStringLiteral("37.1235"), QStringLiteral("127.5"));
    EXPECT_EQ(ScriptText::SetMapPosition(MapPageForm::Naver, fix),
        QStringLiteral("setMapPosition(new NLatLng(37.1235, 127.5))"));
    EXPECT_EQ(ScriptText::SetMapPosition(MapPageForm::Google, fix),
        QStringLiteral("setMapPosition(new GLatLng(37.123457, 127.500000))"));
    // A coordinate text that is no plain number is never spliced in: our own printing instead.
    const tagGPSINFO bad = Fix(1.5, 2.5, QStringLiteral("1);alert(1"), QStringLiteral("2e5"));
    EXPECT_EQ(ScriptText::SetMapPosition(MapPageForm::Naver, bad),
        QStringLiteral("setMapPosition(new NLatLng(1.500000, 2.500000))"));
}

// FormOf returns Naver only for an exact, case-sensitive match of the Naver page address. Upper
// case, a trailing space, another host and an empty address all give Google.
TEST(MapScriptTextTest, FormIsNaverOnlyForTheExactNaverAddress)
{
    const QString host = QStringLiteral("localhost");
    const struct {
        const char* address;
        MapPageForm form;
    } cases[] = {
        { "localhost/quorvel_mapview/naver_map.html", MapPageForm::Naver },
        { "localhost/quorvel_mapview/google_map_world.html", MapPageForm::Google },
        { "LOCALHOST/quorvel_mapview/naver_map.html", MapPageForm::Google },
        { "localhost/quorvel_mapview/naver_map.html ", MapPageForm::Google },
        { "example.org/quorvel_mapview/naver_map.html", MapPageForm::Google },
        { "", MapPageForm::Google },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptText::FormOf(QString::fromUtf8(c.address), host), c.form) << c.address;
}

TEST(MapScriptTextTest, QuotedTextsEvaluateBackToThemselves)
{
    // Whatever a data file holds comes back from the page's script engine as the same string,
    // and nothing in it runs.
    const QString cases[] = {
        QStringLiteral("2012/01/23"),
        QStringLiteral("it's"),
        QStringLiteral("\"double\""),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("</script><script>pwned=1</script>"),
        QStringLiteral("'); pwned = 1; ('"),
        QStringLiteral("line\nbreak\r\ttab"),
        QString::fromUtf16(u"sep\u2028ara\u2029tor"),
        QString(QChar(0)) + QStringLiteral("nul"),
        QString::fromUtf8("한글 날짜"),
    };
    QJSEngine engine;
    for (const QString& text : cases) {
        const QString literal = ScriptText::Quote(text);
        // The quoted literal may hold no '<' and no raw newline, so it cannot close a script
        // element or break across lines.
        EXPECT_FALSE(literal.contains(QLatin1Char('<'))) << literal.toStdString();
        EXPECT_FALSE(literal.contains(QLatin1Char('\n'))) << literal.toStdString();
        // pwned is reset to 0 before each literal. It can become 1 only if part of the text ran as
        // a statement instead of staying inside the string.
        const QJSValue value = engine.evaluate(QStringLiteral("var pwned = 0; ") + literal);
        ASSERT_FALSE(value.isError()) << literal.toStdString();
        EXPECT_EQ(value.toString(), text);
        EXPECT_EQ(engine.globalObject().property(QStringLiteral("pwned")).toInt(), 0);
    }
    // The whole call with a hostile date stays one call with four arguments.
    tagGPSINFO fix = Fix(1, 2, QStringLiteral("1.000000"), QStringLiteral("2.000000"));
    // The date tries to close the string, the array and the call, and then run a statement. The
    // time is a lone backslash, which would escape the closing quote if it were not doubled.
    fix.dateText = QStringLiteral("x')); pwned = 1; f(('");
    fix.timeText = QStringLiteral("\\");
    // Stub NLatLng and createMarker functions record what the call passes, so the test can check
    // the arguments as the script engine sees them.
    engine.evaluate(
        QStringLiteral("var pwned = 0; var got = null; function NLatLng(a, b) { this.a = a; this.b = b; }"
                       " function createMarker(p, i, info) { got = [p.a, p.b, i, info[0], info[1]]; }"));
    // The Naver form's call must run as one call. Its index and both texts then arrive unchanged,
    // and pwned stays 0.
    const QJSValue result = engine.evaluate(ScriptText::CreateMarker(MapPageForm::Naver, fix, 9));
    ASSERT_FALSE(result.isError());
    const QJSValue got = engine.globalObject().property(QStringLiteral("got"));
    EXPECT_EQ(got.property(2).toInt(), 9);
    EXPECT_EQ(got.property(3).toString(), fix.dateText);
    EXPECT_EQ(got.property(4).toString(), fix.timeText);
    EXPECT_EQ(engine.globalObject().property(QStringLiteral("pwned")).toInt(), 0);
}

TEST(MapScriptTextTest, PlainDecimal)
{
    // A plain decimal is an optional leading minus, at least one digit, and optionally a point
    // followed by at least one digit. Exponents, signs alone, a lone point at either end, commas,
    // spaces and other text are refused.
    for (const char* yes : { "0", "37.5", "-126.978000", "127" })
        EXPECT_TRUE(ScriptText::IsPlainDecimal(QString::fromLatin1(yes))) << yes;
    for (const char* no : { "", "-", "1.", ".5", "1e5", "nan", "1,5", " 1", "1;x", "--1" })
        EXPECT_FALSE(ScriptText::IsPlainDecimal(QString::fromLatin1(no))) << no;
}
