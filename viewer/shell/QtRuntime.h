#pragma once
// What the viewer sets up in Qt itself when its application object starts: Qt's own Korean
// texts for the standard dialogs (folder browser, print, preview, page set-up, message box
// buttons), so that they speak the program's language, and a console that stays quiet unless
// something is wrong.

#include <QString>

namespace QtRuntime
{

// Where the session sets no XDG_RUNTIME_DIR (root on a console, a service), Qt and the libraries
// under it warn at every look-up of the user's runtime folder, over a hundred times a start. So
// before Qt starts, the viewer sets one: a private folder of this user (mode 0700) under the
// temporary folder ($TMPDIR or /tmp), "quorvel-runtime-<uid>", used only when it is a real
// folder of ours and not a link (made private again if its mode was opened up); otherwise a new
// "quorvel-runtime-<uid>-XXXXXX". Returns the folder it set; empty when XDG_RUNTIME_DIR was
// already set (it is left alone) or no folder could be made. Call it before the application
// object is constructed.
QString EnsurePrivateRuntimeFolder();

// Installs Qt's own Korean translations once per process. False when they are not on the
// machine (Debian's qt6-translations-l10n); the standard dialogs then stay in English.
bool InstallKoreanTranslations();

// Turns the web engine's start-up information dump off; a rule or flag the user set in the
// environment still wins.
void QuietWebEngineStartUp();

} // namespace QtRuntime
