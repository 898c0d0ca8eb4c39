/*
 * Reads text values from a program's version block and turns a dotted version into the decimal
 * form the update check compares. GetVersionInfoString builds the block's string path from its
 * translation, or from a fallback language with code page 04B0, and asks the version resource for
 * that value.
 */
#include "update/VersionFunctions.h"

#include "platform/VersionResource.h"

namespace
{

QString Hex2(unsigned v)
{
    // Two upper-case hex digits of the low byte only: 0x0409 gives "09", and 0x0409 >> 8 gives
    // "04".
    return QStringLiteral("%1").arg(v & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
}

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

QString GetVersionInfoString(const platform::VersionResource* module, const QString& valueName)
{
    return GetVersionInfoString(module, valueName, platform::UserDefaultLangID());
}

QString GetVersionInfoString(
    const platform::VersionResource* module, const QString& valueName, std::uint16_t userLangId)
{
    const platform::VersionResource& res = module ? *module : platform::ProgramVersionResource();
    if (!res.Load())
        return {};

    QString path;
    const std::optional<QByteArray> translation = res.QueryTranslation();
    if (translation && translation->size() == 4) {
        const auto b = [&](int i) { return unsigned(static_cast<unsigned char>(translation->at(i))); };
        // The translation is a little-endian language and code page pair: language 0x0409 with
        // code page 0x04B0 gives "\StringFileInfo\040904B0\FileVersion".
        const unsigned language = b(0) | (b(1) << 8);
        const unsigned codePage = b(2) | (b(3) << 8);
        path = QStringLiteral("\\StringFileInfo\\") + Hex2(language >> 8) + Hex2(language)
            + Hex2(codePage >> 8) + Hex2(codePage) + QLatin1Char('\\') + valueName;
    } else {
        path = QStringLiteral("\\StringFileInfo\\") + Hex2(userLangId >> 8) + Hex2(userLangId)
            + QStringLiteral("04B0\\") + valueName;
    }
    return res.QueryValue(path).value_or(QString());
}

QString NormalizeVersion(const QString& version)
{
    if (version.isEmpty())
        return {};
    const QString text = version.trimmed();
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};

    QString result = text.left(dot) + QLatin1Char('.');
    QString rest = text.mid(dot + 1);
    for (;;) {
        rest = TrimLeft(rest);
        const qsizetype next = rest.indexOf(QLatin1Char('.'));
        if (next < 0) {
            result += rest;
            break;
        }
        result += rest.left(next);
        rest = rest.mid(next + 1);
    }
    return result;
}
