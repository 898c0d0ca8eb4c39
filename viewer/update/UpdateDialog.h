#pragma once
// The software-update dialog: a status text, a progress bar and Cancel, while a check thread
// tests the connection to the update server, downloads its version file, compares the version
// with this program's own, asks the user and downloads the new program into the program folder
// as `quorvelupdate`. Each download runs on a download thread of its own (one at a time).
//
// The dialog ends with IDOK when the new program has been downloaded, with IDCANCEL otherwise
// (and then neither downloaded file is left). The caller must run VerifyUpdateProgram
// (UpdateSignature.h) on the program before starting it.
//
// Threads: the check thread changes what the user sees only through the status text (under the
// status lock; the user-interface thread shows it on a refresh timer), the progress position and
// the timers (both posted to the dialog) and message boxes, which it asks the user-interface
// thread to show and waits for. The dialog ends only after the check thread has ended; Cancel
// while it runs is a stop request that both worker threads honour within a fraction of a second.

#include "platform/MessageBox.h"
#include "skin/SkinDialog.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

class CUpdateDialog : public CSkinDialog
{
    Q_OBJECT
public:
    enum { IDD = 111 };
    static constexpr int IDC_PROGRESS = 1017;
    static constexpr int IDC_STATUS = 1021;
    // Refresh of the status text, and the end of the dialog after the check thread.
    static constexpr platform::UINT_PTR kRefreshTimer = 1100;
    static constexpr platform::UINT_PTR kEndTimer = 1000;
    // The refresh only has to keep up with a person reading; a faster one would keep the
    // user-interface thread busy for nothing.
    static constexpr UINT kRefreshPeriodMs = 50;
    static constexpr UINT kEndDelayMs = 100;

    // The server's files below its base address, and where they are saved in the program folder.
    static QString VersionFileUrlPath() { return QStringLiteral("/update/client_program/version.txt"); }
    static QString ProgramUrlPath() { return QStringLiteral("/update/client_program/quorvel.bin"); }
    static QString VersionFileName() { return QStringLiteral("version.txt"); }
    // The name the start-up hand-over looks for.
    static QString UpdateProgramFileName() { return QStringLiteral("quorvelupdate"); }
    // The version file is one short line; anything much larger is not one.
    static constexpr qint64 kMaxVersionFileBytes = 64 * 1024;

    // programFolder: the program's folder (a trailing separator is added when missing).
    explicit CUpdateDialog(const QString& programFolder, QWidget* parent = nullptr);
    ~CUpdateDialog() override;

    // From any thread. A non-empty text replaces the status text; an empty one keeps it. Either
    // way the refresh timer is armed.
    void SetStatusText(const QString& text);
    // From any thread: the progress bar's position (kept within 0 to 100); arms the refresh.
    void SetProgressPos(int percent);
    void SetConnected(bool connected);
    // On the check thread: one download on a download thread of its own, waiting at most the
    // stall limit between two progress notifications (a longer stall aborts it). The download's
    // result; negative for a failure.
    HRESULT DownloadWithProgress(const QString& url, const QString& localPath, qint64 maxBytes = 0);

    QWidget* GetDlgItem(int id) const;
    QString GetStatusText() const;
    // Empty when the program folder is not known (nothing is then downloaded or deleted).
    QString VersionFilePath() const;
    QString ProgramFilePath() const;
    // True from OnInitDialog until the end timer (kEndTimer) has seen the check thread end.
    bool IsChecking() const { return m_checkThread != nullptr; }
    bool IsStopRequested() const { return m_stopRequest.load() != 0; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(platform::DataExchange& dx) override;
    void OnPaint(QPainter& painter) override;
    void OnTimer(platform::UINT_PTR id) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // On the check thread: the first line of the saved version file. Throws
    // platform::FileException when the file cannot be read (reported by the standard box).
    virtual QString ReadVersionLine(const QString& path);

private:
    void CreateControls();
    void UpdateCheckThread();
    // The check's steps after the connection test; returns when the check is over.
    void RunCheck();
    // On the check thread: a box owned by the dialog, shown by the user-interface thread. No box
    // once the stop request is set (then IDCANCEL).
    int ShowCheckMessage(const QString& text, UINT type = MB_OK);
    // On the check thread: the framework's standard report of an exception.
    void ReportCheckException(const QString& message);
    // Runs fn on the user-interface thread and waits for it (or until the dialog goes).
    int RunOnUiThread(std::function<int()> fn, int fallback);
    void ArmTimerFromAnyThread(platform::UINT_PTR id, UINT periodMs);

    QThread* m_checkThread = nullptr;
    QThread* m_downloadThread = nullptr; // guarded by m_threadLock
    std::mutex m_threadLock;
    std::atomic<int> m_updated { 0 };
    std::atomic<int> m_stopRequest { 0 };
    QString m_programFolder;
    QString m_statusText;
    mutable std::mutex m_statusLock;

    // Settings read when the dialog opens (the check thread reads no settings).
    QString m_baseUrl;
    QString m_versionUrl;
    QString m_programUrl;
    int m_stallTimeoutMs = 0;
    int m_connectTimeoutMs = 0;

    // Requests of the check thread to the user-interface thread.
    std::mutex m_uiCallLock;
    std::condition_variable m_uiCallDone;
    bool m_closing = false;

    QProgressBar* m_progress = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_status = nullptr;
};
