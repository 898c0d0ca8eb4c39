#include "update/UpdateDialog.h"

#include "platform/Application.h"
#include "platform/ControlId.h"
#include "platform/Exception.h"
#include "update/DownloadJob.h"
#include "update/HttpTransfer.h"
#include "update/UpdateSettings.h"
#include "update/UpdateSignature.h"
#include "update/VersionFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Messages the worker threads post to the dialog.
constexpr UINT kMsgArmTimer = WM_USER + 0x110; // wParam timer id, lParam period in ms
constexpr UINT kMsgSetProgress = WM_USER + 0x111; // wParam position

// How often the check thread looks at the stop request while it waits for a download.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);

} // namespace

CUpdateDialog::CUpdateDialog(const QString& programFolder, QWidget* parent)
    : CSkinDialog(IDD, parent)
    , m_programFolder(programFolder)
{
    if (!m_programFolder.isEmpty() && !m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
    ModifyStyle(0, WS_VISIBLE);
    SetTemplateSize(243, 74);
    setWindowTitle(QStringLiteral("Quorvel - Updater"));
    setFont(QFont(QStringLiteral("NanumGothic"), 9));
    CreateControls();
}

CUpdateDialog::~CUpdateDialog()
{
    // A dialog destroyed while its check still runs (the program closing): stop the workers and
    // wait for them, since they use this object.
    m_stopRequest.store(1);
    {
        std::lock_guard<std::mutex> lock(m_uiCallLock);
        m_closing = true;
    }
    m_uiCallDone.notify_all();
    if (m_checkThread) {
        while (!m_checkThread->wait(QDeadlineTimer(1000)))
            qWarning("update check thread is slow to stop");
        delete m_checkThread;
        m_checkThread = nullptr;
    }
}

void CUpdateDialog::CreateControls()
{
    QWidget* client = Client();
    const auto place = [](QWidget* w, int id, int x, int y, int width, int height) {
        w->setGeometry(MapDialogRect(QRect(x, y, width, height)));
        w->setObjectName(QStringLiteral("ctl%1").arg(id));
        platform::SetDlgCtrlID(w, id);
    };
    // In the template's tab order.
    m_cancelButton = new QPushButton(Text("취소"), client);
    m_cancelButton->setAutoDefault(false);
    place(m_cancelButton, IDCANCEL, 186, 53, 50, 14);
    m_progress = new QProgressBar(client);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    place(m_progress, IDC_PROGRESS, 7, 38, 229, 14);
    m_status = new QLabel(QStringLiteral("Static"), client);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    place(m_status, IDC_STATUS, 7, 10, 229, 25);
    m_okButton = new QPushButton(Text("확인"), client);
    m_okButton->setDefault(true);
    m_okButton->setVisible(false);
    place(m_okButton, IDOK, 136, 53, 50, 14);

    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnOK(); });
}

QWidget* CUpdateDialog::GetDlgItem(int id) const
{
    return platform::GetDlgItem(Client(), id);
}

QString CUpdateDialog::GetStatusText() const
{
    std::lock_guard<std::mutex> lock(m_statusLock);
    return m_statusText;
}

QString CUpdateDialog::VersionFilePath() const
{
    return m_programFolder.isEmpty() ? QString() : m_programFolder + VersionFileName();
}

QString CUpdateDialog::ProgramFilePath() const
{
    return m_programFolder.isEmpty() ? QString() : m_programFolder + UpdateProgramFileName();
}

BOOL CUpdateDialog::OnInitDialog()
{
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_statusText = Text("인터넷 연결을 시도합니다...");
    }
    const BOOL result = CSkinDialog::OnInitDialog();

    m_baseUrl = UpdateSettings::ServerAddress(QString());
    m_versionUrl = UpdateSettings::ServerAddress(VersionFileUrlPath());
    m_programUrl = UpdateSettings::ServerAddress(ProgramUrlPath());
    m_stallTimeoutMs = UpdateSettings::StallTimeoutMs();
    m_connectTimeoutMs = UpdateSettings::ConnectTimeoutMs();
    m_updated.store(0);

    m_checkThread = QThread::create([this] { UpdateCheckThread(); });
    m_checkThread->setObjectName(QStringLiteral("UpdateCheckThread"));
    m_checkThread->start(QThread::HighPriority);
    return result;
}

void CUpdateDialog::DoDataExchange(platform::DataExchange& dx)
{
    CSkinDialog::DoDataExchange(dx);
    // The status static only displays the text; nothing is read back from it.
    if (dx.m_bSaveAndValidate)
        return;
    QString text = GetStatusText();
    platform::DDX_Text(dx, m_status, text);
}

void CUpdateDialog::OnPaint(QPainter& painter)
{
    CSkinDialog::OnPaint(painter);
    CSkinDialog::OnNcPaint();
}

void CUpdateDialog::SetStatusText(const QString& text)
{
    if (!text.isEmpty()) {
        std::lock_guard<std::mutex> lock(m_statusLock);
        m_statusText = text;
    }
    ArmTimerFromAnyThread(kRefreshTimer, kRefreshPeriodMs);
}

void CUpdateDialog::SetProgressPos(int percent)
{
    PostMessage(kMsgSetProgress, WPARAM(std::clamp(percent, 0, 100)));
    ArmTimerFromAnyThread(kRefreshTimer, kRefreshPeriodMs);
}

void CUpdateDialog::SetConnected(bool connected)
{
    SetStatusText(connected ? Text("인터넷에 연결되었습니다.\n버전 정보를 확인합니다.")
                            : Text("인터넷에 연결되지 않았습니다.\n업데이트를 종료합니다."));
}

void CUpdateDialog::ArmTimerFromAnyThread(platform::UINT_PTR id, UINT periodMs)
{
    PostMessage(kMsgArmTimer, WPARAM(id), LPARAM(periodMs));
}

LRESULT CUpdateDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgArmTimer:
        // The refresh keeps running once armed: re-arming it on every progress notification
        // would restart its count and could keep it from ever firing during a fast download.
        if (wParam == kRefreshTimer && IsTimerActive(kRefreshTimer))
            return 0;
        SetTimer(platform::UINT_PTR(wParam), UINT(lParam));
        return 0;
    case kMsgSetProgress:
        m_progress->setValue(std::clamp(int(wParam), 0, 100));
        return 0;
    default:
        return CSkinDialog::OnMessage(message, wParam, lParam);
    }
}

void CUpdateDialog::OnTimer(platform::UINT_PTR id)
{
    if (id == kRefreshTimer) {
        UpdateData(FALSE);
    } else if (id == kEndTimer) {
        KillTimer(kEndTimer);
        if (m_checkThread) {
            // The thread armed this timer as its very last step, so it is ending now.
            if (!m_checkThread->wait(QDeadlineTimer(5000))) {
                SetTimer(kEndTimer, kEndDelayMs);
                return;
            }
            delete m_checkThread;
            m_checkThread = nullptr;
        }
        KillTimer(kRefreshTimer);
        UpdateData(FALSE);
        if (m_updated.load() == 1)
            OnOK();
        else
            OnCancel();
        return;
    }
    CSkinDialog::OnTimer(id);
}

void CUpdateDialog::OnCancel()
{
    if (m_checkThread) {
        // The check ends at its next step and ends the dialog through the end timer.
        m_stopRequest.store(1);
        return;
    }
    KillTimer(kEndTimer);
    KillTimer(kRefreshTimer);
    if (!m_programFolder.isEmpty()) {
        QFile::remove(VersionFilePath());
        QFile::remove(ProgramFilePath());
    }
    CSkinDialog::OnCancel();
}

int CUpdateDialog::RunOnUiThread(std::function<int()> fn, int fallback)
{
    struct Call {
        bool done = false;
        int result = 0;
    };
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        this,
        [this, call, fn = std::move(fn)] {
            const int result = fn();
            {
                std::lock_guard<std::mutex> lock(m_uiCallLock);
                call->result = result;
                call->done = true;
            }
            m_uiCallDone.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_uiCallLock);
    // A box waits for the user as long as it takes; only the dialog going away ends the wait.
    while (!call->done && !m_closing)
        m_uiCallDone.wait_for(lock, std::chrono::milliseconds(200));
    return call->done ? call->result : fallback;
}

int CUpdateDialog::ShowCheckMessage(const QString& text, UINT type)
{
    if (IsStopRequested())
        return IDCANCEL;
    return RunOnUiThread(
        [this, text, type] {
            // Cancel may have come between the check thread's look and this moment.
            if (IsStopRequested())
                return IDCANCEL;
            return platform::ShowAppMessage(this, text, type | MB_TOPMOST);
        },
        IDCANCEL);
}

void CUpdateDialog::ReportCheckException(const QString& message)
{
    RunOnUiThread(
        [message] {
            platform::Application::ReportException(message);
            return 0;
        },
        0);
}

HRESULT CUpdateDialog::DownloadWithProgress(const QString& url, const QString& localPath, qint64 maxBytes)
{
    DownloadOptions options;
    options.stallTimeoutMs = m_stallTimeoutMs > 0 ? m_stallTimeoutMs : UpdateSettings::kDefaultStallTimeoutMs;
    options.maxBytes = maxBytes;
    DownloadJob job(url, localPath, m_stopRequest, options);
    SetProgressPos(0);

    QThread* thread = QThread::create([&job] { DownloadThread(&job); });
    thread->setObjectName(QStringLiteral("DownloadThread"));
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        m_downloadThread = thread;
    }
    thread->start(QThread::HighestPriority);

    using Clock = std::chrono::steady_clock;
    const auto stallLimit = std::chrono::milliseconds(options.stallTimeoutMs);
    auto lastNotice = Clock::now();
    HRESULT result = E_FAIL;
    for (;;) {
        if (job.m_doneEvent.TryWait()) {
            // The last progress may have come together with the end.
            if (job.m_progressEvent.TryWait())
                SetProgressPos(job.m_percent.load());
            result = job.GetResult();
            break;
        }
        if (job.m_progressEvent.Wait(kWaitSlice)) {
            SetProgressPos(job.m_percent.load());
            lastNotice = Clock::now();
            continue;
        }
        if (Clock::now() - lastNotice >= stallLimit) {
            // The request's own transfer timeout normally ends a stall first; this is the
            // backstop. The abort ends the transfer at the download thread's next poll.
            job.m_abortRequest.store(1);
            while (!job.m_doneEvent.Wait(std::chrono::seconds(1)))
                qWarning("update download is slow to abort");
            result = INET_E_CONNECTION_TIMEOUT;
            break;
        }
    }

    thread->wait();
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        m_downloadThread = nullptr;
    }
    delete thread;
    return result;
}

void CUpdateDialog::UpdateCheckThread()
{
    m_updated.store(0);
    try {
        RunCheck();
    } catch (const platform::Exception& e) {
        if (!IsStopRequested())
            ReportCheckException(e.GetErrorMessage());
    } catch (const std::exception& e) {
        if (!IsStopRequested())
            ReportCheckException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (!IsStopRequested())
            ReportCheckException(Text("알 수 없는 오류가 발생했습니다."));
    }
    ArmTimerFromAnyThread(kEndTimer, kEndDelayMs);
}

QString CUpdateDialog::ReadVersionLine(const QString& path)
{
    return ReadVersionFileLine(path);
}

void CUpdateDialog::RunCheck()
{
    const bool connected = !m_baseUrl.isEmpty()
        && CheckConnection(m_baseUrl, m_connectTimeoutMs, [this] { return IsStopRequested(); });
    SetConnected(connected);
    if (!connected)
        return;

    if (IsStopRequested())
        return;
    // Without the program's folder there is nowhere to put the files (and the current folder
    // is no place for a program that the next start would take over).
    if (m_programFolder.isEmpty()) {
        ShowCheckMessage(Text("업데이트 정보를 확인할 수 없습니다."));
        return;
    }
    const HRESULT versionResult = DownloadWithProgress(m_versionUrl, VersionFilePath(), kMaxVersionFileBytes);
    if (IsStopRequested())
        return;
    if (FAILED(versionResult)) {
        ShowCheckMessage(Text("업데이트 정보를 확인할 수 없습니다."));
        return;
    }

    const QString line = ReadVersionLine(VersionFilePath());
    QFile::remove(VersionFilePath());
    if (IsStopRequested())
        return;
    // A file whose first line is no version number (an error page, an empty file) tells
    // nothing about the server's version.
    const std::optional<float> serverVersion = ParseServerVersion(line);
    if (!serverVersion) {
        ShowCheckMessage(Text("업데이트 정보를 확인할 수 없습니다."));
        return;
    }

    const float ownVersion = OwnVersionNumber();
    if (IsStopRequested())
        return;
    if (*serverVersion > ownVersion) {
        const int answer
            = ShowCheckMessage(Text("서버에 업데이트 정보가 있습니다.\n업데이트 하시겠습니까?"), MB_YESNO);
        if (answer != IDYES || IsStopRequested())
            return;
        SetStatusText(Text("업데이트 파일을 다운로드 합니다..."));
        const HRESULT programResult
            = DownloadWithProgress(m_programUrl, ProgramFilePath(), UpdateSignature::kMaxProgramFileSize);
        if (IsStopRequested())
            return;
        if (FAILED(programResult)) {
            ShowCheckMessage(Text("업데이트 파일 다운로드에 실패하였습니다."));
            return;
        }
        m_updated.store(1);
    } else {
        ShowCheckMessage(Text("현재 사용하는 프로그램은 최신 버젼입니다."));
    }
}
