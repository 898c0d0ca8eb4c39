/*
 * Supplies the program's version block from compiled-in constants and maps the system locale to a
 * language id. The translation and every value path use the same generated language and code page,
 * so a query under any other block name finds nothing.
 */
#include "platform/VersionResource.h"

#include "platform/VersionTable.h"

#include <QLocale>

namespace platform
{
namespace
{

QString BlockName(std::uint16_t language, std::uint16_t codePage)
{
    // Four upper-case hex digits each: language 0x412 with code page 0x3B5 gives "041203B5".
    return QStringLiteral("%1%2")
        .arg(language, 4, 16, QLatin1Char('0'))
        .arg(codePage, 4, 16, QLatin1Char('0'))
        .toUpper();
}

class ProgramResource final : public VersionResource
{
public:
    // The block is compiled in, so it is always present.
    bool Load() const override { return true; }

    std::optional<QByteArray> QueryTranslation() const override
    {
        const std::uint16_t lang = generated::kVersionLanguage;
        const std::uint16_t cp = generated::kVersionCodePage;
        QByteArray bytes;
        // Low byte first: language 0x0412 gives the bytes 0x12, 0x04, and the code page follows
        // the same way.
        bytes.append(char(lang & 0xFF)).append(char(lang >> 8));
        bytes.append(char(cp & 0xFF)).append(char(cp >> 8));
        return bytes;
    }

    std::optional<QString> QueryValue(const QString& path) const override
    {
        const QString prefix = QStringLiteral("\\StringFileInfo\\")
            + BlockName(generated::kVersionLanguage, generated::kVersionCodePage) + QLatin1Char('\\');
        // Block names are hexadecimal; the lookup ignores their case as the system's does.
        if (!path.startsWith(prefix, Qt::CaseInsensitive))
            return std::nullopt;
        // What follows the prefix is the value name, e.g. "FileVersion", and it is matched against
        // the generated names regardless of case.
        const QString name = path.mid(prefix.size());
        for (const auto& v : generated::kVersionValues) {
            if (name.compare(QString::fromUtf16(v.name), Qt::CaseInsensitive) == 0)
                return QString::fromUtf16(v.value);
        }
        return std::nullopt;
    }
};

} // namespace

const VersionResource& ProgramVersionResource()
{
    static const ProgramResource resource;
    return resource;
}

std::uint16_t UserDefaultLangID()
{
    // Primary language ids of the languages the viewer meets; sub-language 1 is each one's default
    // country. Anything else maps to the neutral language with the default sub-language.
    struct Entry {
        QLocale::Language language;
        std::uint16_t primary;
        std::uint16_t sub;
    };
    static const Entry table[] = {
        { QLocale::Korean, 0x12, 1 },
        { QLocale::English, 0x09, 1 },
        { QLocale::German, 0x07, 1 },
        { QLocale::French, 0x0C, 1 },
        { QLocale::Japanese, 0x11, 1 },
        { QLocale::Chinese, 0x04, 2 },
        { QLocale::Spanish, 0x0A, 3 },
        { QLocale::Italian, 0x10, 1 },
        { QLocale::Russian, 0x19, 1 },
        { QLocale::Portuguese, 0x16, 2 },
        { QLocale::Dutch, 0x13, 1 },
        { QLocale::Polish, 0x15, 1 },
    };
    const QLocale::Language lang = QLocale().language(); // the system locale unless set otherwise
    for (const auto& e : table) {
        // The sub-language goes above bit 10: Korean gives 0x12 | 1 << 10 = 0x0412.
        if (e.language == lang)
            return std::uint16_t(e.primary | (e.sub << 10));
    }
    // Primary 0 with sub-language 1, that is 0 | 1 << 10.
    return 0x0400;
}

} // namespace platform
