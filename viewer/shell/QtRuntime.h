#pragma once
// What the viewer sets up in Qt itself when its application object starts: Qt's own Korean
// texts for the standard dialogs (folder browser, print, preview, page set-up, message box
// buttons), so that they speak the program's language, and a console that stays quiet unless
// something is wrong.

namespace QtRuntime
{

// Installs Qt's own Korean translations once per process. False when they are not on the
// machine (Debian's qt6-translations-l10n); the standard dialogs then stay in English.
bool InstallKoreanTranslations();

// Turns the web engine's start-up information dump off; a rule or flag the user set in the
// environment still wins.
void QuietWebEngineStartUp();

} // namespace QtRuntime
