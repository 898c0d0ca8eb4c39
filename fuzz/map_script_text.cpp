// Any texts and numbers as the fields of a GPS fix, turned into the map page's calls: every data
// text must reach the page as one single-quoted literal that reads back as exactly that text and
// carries nothing a script or an HTML parser would act on, and coordinates go in only as plain
// decimal numbers (or NaN).
//
// Input: two doubles (latitude, longitude; 16 bytes), then UTF-16 code units split at '|' into
// the date, time, latitude and longitude texts.

#include "views/ScriptText.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

bool IsHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// Reads the literal that starts at `at` the way JavaScript does (for the escapes Quote writes)
// and returns its text; aborts on anything a correct literal cannot hold. `at` ends after it.
QString ReadLiteral(const QString& script, qsizetype& at)
{
    if (at >= script.size() || script[at] != QLatin1Char('\''))
        std::abort();
    QString text;
    for (++at; at < script.size(); ++at) {
        const char16_t c = script[at].unicode();
        if (c == u'\'') {
            ++at;
            return text;
        }
        // Nothing raw that ends the literal, the script element or the line.
        if (c < 0x20 || c == 0x7F || c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == 0x2028
            || c == 0x2029)
            std::abort();
        if (c != u'\\') {
            text += script[at];
            continue;
        }
        if (++at >= script.size())
            std::abort();
        switch (script[at].unicode()) {
        case u'\'':
            text += QLatin1Char('\'');
            break;
        case u'"':
            text += QLatin1Char('"');
            break;
        case u'\\':
            text += QLatin1Char('\\');
            break;
        case u'n':
            text += QLatin1Char('\n');
            break;
        case u'r':
            text += QLatin1Char('\r');
            break;
        case u't':
            text += QLatin1Char('\t');
            break;
        case u'u': {
            if (at + 4 >= script.size())
                std::abort();
            bool ok = false;
            const QString hex = script.mid(at + 1, 4);
            for (const QChar h : hex)
                if (!IsHexDigit(h))
                    std::abort();
            text += QChar(char16_t(hex.toUShort(&ok, 16)));
            if (!ok)
                std::abort();
            at += 4;
            break;
        }
        default:
            std::abort();
        }
    }
    std::abort(); // never closed
}

void Expect(const QString& script, qsizetype& at, const QString& what)
{
    if (script.mid(at, what.size()) != what)
        std::abort();
    at += what.size();
}

// A coordinate as the page gets it: a plain decimal or NaN, up to ", " or ")".
void ExpectCoordinate(const QString& script, qsizetype& at)
{
    qsizetype end = at;
    while (end < script.size() && script[end] != QLatin1Char(',') && script[end] != QLatin1Char(')'))
        ++end;
    const QString number = script.mid(at, end - at);
    if (number != QLatin1String("NaN") && !ScriptText::IsPlainDecimal(number))
        std::abort();
    at = end;
}

void ExpectLatLng(const QString& script, qsizetype& at, MapPageForm form)
{
    Expect(script, at,
        form == MapPageForm::Naver ? QStringLiteral("new NLatLng(") : QStringLiteral("new GLatLng("));
    ExpectCoordinate(script, at);
    Expect(script, at, QStringLiteral(", "));
    ExpectCoordinate(script, at);
    Expect(script, at, QStringLiteral(")"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;
    tagGPSINFO fix;
    std::memcpy(&fix.latitude, data, sizeof fix.latitude);
    std::memcpy(&fix.longitude, data + 8, sizeof fix.longitude);
    QString texts;
    for (std::size_t i = 16; i + 1 < size; i += 2)
        texts += QChar(char16_t(data[i] | (data[i + 1] << 8)));
    const QStringList fields = texts.split(QLatin1Char('|'));
    fix.dateText = fields.value(0);
    fix.timeText = fields.value(1);
    fix.latitudeText = fields.value(2);
    fix.longitudeText = fields.value(3);

    // The literal alone reads back as the whole text, whatever it holds.
    const QString quoted = ScriptText::Quote(texts);
    qsizetype at = 0;
    if (ReadLiteral(quoted, at) != texts || at != quoted.size())
        std::abort();

    for (const MapPageForm form : { MapPageForm::Naver, MapPageForm::Google }) {
        const QString marker = ScriptText::CreateMarker(form, fix, 7);
        at = 0;
        Expect(marker, at, QStringLiteral("createMarker("));
        ExpectLatLng(marker, at, form);
        Expect(marker, at, QStringLiteral(", 7, new Array("));
        if (ReadLiteral(marker, at) != fix.dateText)
            std::abort();
        Expect(marker, at, QStringLiteral(", "));
        if (ReadLiteral(marker, at) != fix.timeText)
            std::abort();
        Expect(marker, at, QStringLiteral("))"));
        if (at != marker.size())
            std::abort();

        const QString position = ScriptText::SetMapPosition(form, fix);
        at = 0;
        Expect(position, at, QStringLiteral("setMapPosition("));
        ExpectLatLng(position, at, form);
        Expect(position, at, QStringLiteral(")"));
        if (at != position.size())
            std::abort();
    }
    return 0;
}
