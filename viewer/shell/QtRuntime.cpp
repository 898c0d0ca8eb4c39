#include "shell/QtRuntime.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QtRuntime
{

namespace
{

// True when path is a folder (not a link) of this user that only this user can enter. With repair,
// a folder of ours whose mode was opened up is made private again.
bool IsPrivateFolder(const QByteArray& path, uid_t uid, bool repair)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
    if (ok && (st.st_mode & 07777) != 0700)
        ok = repair && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString EnsurePrivateRuntimeFolder(const QString& sessionFolder)
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    const uid_t uid = ::geteuid();
    // The folder the system keeps for this user, where the sound server's socket is, when there
    // is one; it is the system's, so it is used only as it is.
    const QByteArray session
        = sessionFolder.isEmpty() ? "/run/user/" + QByteArray::number(uid) : QFile::encodeName(sessionFolder);
    QByteArray folder = session;
    if (!IsPrivateFolder(folder, uid, false)) {
        QByteArray base = qgetenv("TMPDIR");
        if (!base.startsWith('/'))
            base = "/tmp";
        while (base.size() > 1 && base.endsWith('/'))
            base.chop(1);
        const QByteArray stem
            = base + (base.endsWith('/') ? "" : "/") + "quorvel-runtime-" + QByteArray::number(uid);
        folder = stem;
        // Made here, or already ours; a name taken by anything else gives a folder of a new name.
        const bool ours = IsPrivateFolder(folder, uid, true)
            || (::mkdir(folder.constData(), 0700) == 0 && IsPrivateFolder(folder, uid, true));
        if (!ours) {
            QByteArray pattern = stem + "-XXXXXX";
            if (!::mkdtemp(pattern.data()))
                return {};
            folder = pattern;
        }
    }
    qputenv("XDG_RUNTIME_DIR", folder);
    return QFile::decodeName(folder);
}

bool InstallKoreanTranslations()
{
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The program speaks Korean whatever the system's language is; so do Qt's dialogs.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

void QuietWebEngineStartUp()
{
    // Rules of QT_LOGGING_RULES are applied after these, so a user who asks for the dump gets it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The browser's own log: errors only, unless the user passes flags of his own.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=2");
}

} // namespace QtRuntime
