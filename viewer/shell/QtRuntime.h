#pragma once
// What the viewer sets up in Qt itself when its application object starts: Qt's own Korean
// texts for the standard dialogs (folder browser, print, preview, page set-up, message box
// buttons), so that they speak the program's language, and a console that stays quiet unless
// something is wrong.

#include <QString>

namespace QtRuntime
{

// Where the session sets no XDG_RUNTIME_DIR (root on a console, a service), Qt and the libraries
// under it warn at every look-up of the user's runtime folder, many times a run. So
// before Qt starts, the viewer sets one, always a folder (not a link) of this user that only this
// user can enter (mode 0700): the system's folder for the user, sessionFolder
// ("/run/user/<uid>" when empty), when it is such a folder; otherwise "quorvel-runtime-<uid>"
// under the temporary folder ($TMPDIR or /tmp), made when missing and made private again if its
// mode was opened up, or a new "quorvel-runtime-<uid>-XXXXXX" when that name is taken by anything
// else. Returns the folder it set; empty when XDG_RUNTIME_DIR was already set (it is left alone)
// or no folder could be made. Call it before the application object is constructed.
QString EnsurePrivateRuntimeFolder(const QString& sessionFolder = QString());

// Installs Qt's own Korean translations once per process. False when they are not on the
// machine (Debian's qt6-translations-l10n); the standard dialogs then stay in English.
bool InstallKoreanTranslations();

// Turns the web engine's start-up information dump off; a rule or flag the user set in the
// environment still wins.
void QuietWebEngineStartUp();

} // namespace QtRuntime
