/*
 * Builds each JavaScript call text the map page runs, from fixed function names, numbers printed
 * here and string literals made by Quote. FormOf picks the page form once from the address. LatLng
 * then writes a fix's position in one of two ways: as NLatLng with the file's own coordinate texts
 * when IsPlainDecimal accepts them, or as GLatLng with printed numbers. MarkerCall shares the
 * layout of the two marker calls, which differ only in function name and in what the index means.
 */
#include "views/ScriptText.h"

#include "platform/NumberFormat.h"

#include <cmath>

namespace ScriptText
{

MapPageForm FormOf(const QString& pageAddress, const QString& mapHost)
{
    // Plain concatenation and exact equality, so a trailing slash, a query or a host written in
    // other letter case gives the Google form.
    return pageAddress == mapHost + QLatin1String(NaverPagePath) ? MapPageForm::Naver : MapPageForm::Google;
}

QString Quote(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    // Works per UTF-16 unit, so a surrogate pair passes through as its two halves unchanged; for
    // example a'b becomes 'a\'b'.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\'':
            out += QLatin1String("\\'");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Control characters, the HTML-significant '<' and '>' (no "</script>" can form) and
            // the two line separators that end a JavaScript line.
            if (u < 0x20 || u == 0x7F || u == u'<' || u == u'>' || u == u'&' || u == 0x2028 || u == 0x2029) {
                out += QLatin1String("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += QLatin1Char(hex[(u >> shift) & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += QLatin1Char('\'');
    return out;
}

bool IsPlainDecimal(const QString& text)
{
    // Accepts an optional '-', one or more digits, then optionally '.' followed by one or more
    // digits, and nothing else: "-12.5" passes, while "", "12.", ".5", "+1", "1e5" and " 1" fail.
    int i = 0;
    const int n = static_cast<int>(text.size());
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    int digits = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        ++i;
        ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        int fraction = 0;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
            ++i;
            ++fraction;
        }
        if (fraction == 0)
            return false;
    }
    return i == n;
}

namespace
{

QString Number(double value)
{
    // Six decimals in the C locale; a value that is no number stays a number on the page.
    if (!std::isfinite(value))
        return QStringLiteral("NaN");
    return platform::FormatFixedQ(value, 6);
}

// The data file's own coordinate text when it is a plain number, else our own printing of it.
QString NaverCoordinate(const QString& text, double value)
{
    // A text with a sign other than '-', an exponent or spaces falls back to the parsed value, so
    // only digits, '-' and '.' reach the script unquoted.
    return IsPlainDecimal(text) ? text : Number(value);
}

QString LatLng(MapPageForm form, const tagGPSINFO& fix)
{
    if (form == MapPageForm::Naver)
        return QLatin1String("new NLatLng(") + NaverCoordinate(fix.latitudeText, fix.latitude)
            + QLatin1String(", ") + NaverCoordinate(fix.longitudeText, fix.longitude) + QLatin1Char(')');
    return QLatin1String("new GLatLng(") + Number(fix.latitude) + QLatin1String(", ") + Number(fix.longitude)
        + QLatin1Char(')');
}

QString MarkerCall(const char* function, MapPageForm form, const tagGPSINFO& fix, int index)
{
    // For example createMarker(new GLatLng(1.500000, 2.000000), 3, new Array('d', 't')); the date
    // and time texts reach the page only through Quote.
    return QLatin1String(function) + QLatin1Char('(') + LatLng(form, fix) + QLatin1String(", ")
        + QString::number(index) + QLatin1String(", new Array(") + Quote(fix.dateText) + QLatin1String(", ")
        + Quote(fix.timeText) + QLatin1String("))");
}

} // namespace

QString InitWholeRoute()
{
    return QStringLiteral("initWholeRoute()");
}

QString InitSingleRoute()
{
    return QStringLiteral("initSingleRoute()");
}

QString ClearHomeMarker()
{
    return QStringLiteral("clearHomeMarker()");
}

QString CreateContentMarker(MapPageForm form, const tagGPSINFO& fix, int recordingIndex)
{
    return MarkerCall("createContentMarker", form, fix, recordingIndex);
}

QString CreateMarker(MapPageForm form, const tagGPSINFO& fix, int fixIndex)
{
    return MarkerCall("createMarker", form, fix, fixIndex);
}

QString SetMapPosition(MapPageForm form, const tagGPSINFO& fix)
{
    return QLatin1String("setMapPosition(") + LatLng(form, fix) + QLatin1Char(')');
}

QString SetCurrentPosition(int fixIndex)
{
    return QLatin1String("setCurrentPosition(") + QString::number(fixIndex) + QLatin1Char(')');
}

} // namespace ScriptText
