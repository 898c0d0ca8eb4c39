/*
 * Drives CUpdateDialog end to end against a LoopbackServer whose base URL the fixture writes into
 * the update settings. Each test sets routes on the server, queues answers for intercepted message
 * boxes and calls RunDialog. RunDialog runs the dialog modally and captures its result, the boxes
 * it showed, its status text and its progress. Checks then compare these with the server's request
 * log and with the files left in the temporary program folder. Parameterised cases feed version
 * files, and loops reuse one fixture across several failure modes.
 */
#include "LoopbackServer.h"
#include "UpdateSigner.h"
#include "testing/TestFiles.h"

#include "platform/FileException.h"
#include "platform/MessageBox.h"
#include "testing/TestEnv.h"
#include "update/UpdateDialog.h"
#include "update/UpdateSettings.h"
#include "update/UpdateSignature.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <vector>

namespace
{

// The expected texts are UTF-8 literals, so they are decoded here to compare equal with the
// QStrings held by the dialog and its boxes.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// These are the exact box and status texts the dialog is expected to show. Tests compare them
// whole, not by substring.
const char* const kQuestion = "서버에 업데이트 정보가 있습니다.\n업데이트 하시겠습니까?";
const char* const kCannotCheck = "업데이트 정보를 확인할 수 없습니다.";
const char* const kUpToDate = "현재 사용하는 프로그램은 최신 버젼입니다.";
const char* const kDownloadFailed = "업데이트 파일 다운로드에 실패하였습니다.";
const char* const kNotConnected = "인터넷에 연결되지 않았습니다.\n업데이트를 종료합니다.";

// These are the paths the dialog requests under the configured base URL, and the routes are set on
// them.
const QString kVersionPath = QStringLiteral("/update/client_program/version.txt");
const QString kProgramPath = QStringLiteral("/update/client_program/quorvel.bin");

// The 90 s watchdog forces this result, so a hung dialog fails the result check instead of
// blocking the test run.
constexpr int kHung = -100;

using testfiles::RandomBytes;
using testfiles::ReadAllOrEmpty;

// progress stays -1 until it is read from the bar. boxesOwnedByDialog starts true and is ANDed
// over every box, so it is also true when no box appeared.
struct RunResult {
    int result = 0;
    std::vector<platform::MessageBoxRecord> boxes;
    bool boxesOwnedByDialog = true;
    QString status;
    QString shownStatus;
    int progress = -1;
};

class UpdateDialogTest : public ::testing::Test
{
protected:
    // A failed assert here stops the test before its body runs. folder ends in a slash because the
    // dialog's file paths are expected to be folder plus file name.
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening());
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        settings.Set(QLatin1String(UpdateSettings::kServerBaseKey), server.BaseUrl());
    }

    // Runs the dialog modally; `during` runs on the dialog once it is open.
    RunResult RunDialog(const std::function<void(CUpdateDialog&)>& during = {})
    {
        platform::MessageBoxInterceptor interceptor;
        // Answers are queued before the dialog exists, in the order its boxes are expected to ask
        // for them.
        for (int answer : answers)
            interceptor.PushAnswer(answer);
        CUpdateDialog dialog(folder);
        // during runs before DoModal, so it can only install hooks or queue work. What it sets up
        // takes effect once the modal loop is running.
        if (during)
            during(dialog);
        // Ends a hung dialog so that the test fails instead of timing out.
        QTimer::singleShot(90000, &dialog, [&dialog] { dialog.EndDialog(kHung); });
        RunResult run;
        // DoModal returns only after the dialog has ended. The status is then read twice, once
        // from GetStatusText and once from the label actually shown.
        run.result = dialog.DoModal();
        run.boxes = interceptor.Records();
        for (const auto& box : run.boxes)
            run.boxesOwnedByDialog = run.boxesOwnedByDialog && box.owner == &dialog;
        run.status = dialog.GetStatusText();
        run.shownStatus = static_cast<QLabel*>(dialog.GetDlgItem(CUpdateDialog::IDC_STATUS))->text();
        run.progress = static_cast<QProgressBar*>(dialog.GetDlgItem(CUpdateDialog::IDC_PROGRESS))->value();
        // Every run must leave the dialog with no check in progress, whatever its result.
        EXPECT_FALSE(dialog.IsChecking());
        return run;
    }

    static std::vector<QString> Texts(const RunResult& run)
    {
        std::vector<QString> texts;
        for (const auto& box : run.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Hidden files are listed too, so a leftover file with a dot name still fails the emptiness
    // checks.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // The question box must have Yes and No buttons and every other update box only OK. All of
    // them share the same caption, icon and topmost flag.
    static void ExpectUpdateBoxes(const RunResult& run)
    {
        EXPECT_TRUE(run.boxesOwnedByDialog);
        for (const auto& box : run.boxes) {
            EXPECT_EQ(box.caption, Text("Quorvel - 정보창"));
            EXPECT_EQ(box.icon, platform::MessageIcon::Information);
            EXPECT_TRUE(box.topmost);
            EXPECT_EQ(box.buttons,
                box.text == Text(kQuestion) ? platform::MessageButtons::YesNo : platform::MessageButtons::Ok);
        }
    }

    // These members are built before SetUp runs. SetUp then checks that the server is listening
    // and writes its base URL into settings.
    ScopedSettings settings;
    LoopbackServer server;
    QTemporaryDir dir;
    QString folder;
    std::vector<int> answers;
};

TEST_F(UpdateDialogTest, TemplateControlsAndTexts)
{
    // Geometry is given in dialog units and compared after the same mapping. OK is hidden but is
    // still the default button.
    CUpdateDialog dialog(dir.path());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorvel - Updater"));
    EXPECT_EQ(dialog.GetTemplateId(), 111u);
    EXPECT_EQ(dialog.TemplateSizeInPixels(),
        QSize(platform::Dialog::DluToPixelsX(243), platform::Dialog::DluToPixelsY(74)));
    const struct {
        int id;
        QRect dlu;
        const char* text;
        bool hidden;
    } controls[] = {
        { IDCANCEL, { 186, 53, 50, 14 }, "취소", false },
        { CUpdateDialog::IDC_PROGRESS, { 7, 38, 229, 14 }, nullptr, false },
        { CUpdateDialog::IDC_STATUS, { 7, 10, 229, 25 }, "Static", false },
        { IDOK, { 136, 53, 50, 14 }, "확인", true },
    };
    for (const auto& c : controls) {
        QWidget* w = dialog.GetDlgItem(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(w->geometry(), platform::Dialog::MapDialogRect(c.dlu)) << c.id;
        EXPECT_EQ(w->isHidden(), c.hidden) << c.id;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), Text(c.text));
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), Text(c.text));
        }
    }
    auto* bar = static_cast<QProgressBar*>(dialog.GetDlgItem(CUpdateDialog::IDC_PROGRESS));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_TRUE(static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->isDefault());
    EXPECT_EQ(dialog.ProgramFilePath(), folder + QStringLiteral("quorvelupdate"));
    EXPECT_EQ(dialog.VersionFilePath(), folder + QStringLiteral("version.txt"));
}

TEST_F(UpdateDialogTest, WithoutAConnectionTheDialogEndsQuietly)
{
    // Creating a server and destroying it again leaves a loopback port with nothing listening.
    quint16 closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.Port();
    }
    // There are four unusable bases: none at all, a closed port, a non-HTTP scheme, and the live
    // server with an extra path. Each must end the dialog silently, with only the status text set.
    const QString bases[] = { QString(), QStringLiteral("http://127.0.0.1:%1").arg(closedPort),
        QStringLiteral("ftp://127.0.0.1:%1").arg(server.Port()),
        server.BaseUrl() + QStringLiteral("/some/path") };
    for (const QString& base : bases) {
        SCOPED_TRACE(base.toStdString());
        settings.Set(QLatin1String(UpdateSettings::kServerBaseKey), base);
        // Left behind by an earlier run: the dialog's end removes it.
        ASSERT_TRUE(QFile(folder + QStringLiteral("quorvelupdate")).open(QIODevice::WriteOnly));
        const RunResult run = RunDialog();
        EXPECT_EQ(run.result, IDCANCEL);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(run.status, Text(kNotConnected));
        EXPECT_EQ(run.shownStatus, Text(kNotConnected));
        EXPECT_TRUE(Files().isEmpty());
    }
    // None of the bases reaches the version file, not even the one that points at the live server.
    EXPECT_EQ(server.CountRequests(QStringLiteral("GET"), kVersionPath), 0);
}

TEST_F(UpdateDialogTest, WithoutTheProgramFolderNothingIsDownloaded)
{
    server.Serve(kVersionPath, "1.2");
    const QString previous = QDir::currentPath();
    // With folder empty the dialog's paths are bare file names, so the current directory is
    // switched to the temporary one and restored right after the run.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    folder.clear();
    const RunResult run = RunDialog();
    QDir::setCurrent(previous);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(Texts(run), std::vector<QString> { Text(kCannotCheck) });
    // The missing folder must be noticed before any request is made.
    EXPECT_EQ(server.CountRequests(QStringLiteral("GET"), kVersionPath), 0);
    EXPECT_TRUE(Files().isEmpty());
}

class UnreadableVersionFileDialog : public CUpdateDialog
{
public:
    using CUpdateDialog::CUpdateDialog;

protected:
    // Every read of the version file fails with an access-denied FileException.
    QString ReadVersionLine(const QString& path) override
    {
        throw platform::FileException(
            platform::FileException::Cause::AccessDenied, path, QStringLiteral("permission denied"));
    }
};

// The exception reaches the framework's standard box instead of the update boxes, and that box's
// text carries the exception's message.
TEST_F(UpdateDialogTest, VersionFileThatCannotBeReadIsReportedByTheStandardBox)
{
    server.Serve(kVersionPath, "1.2");
    platform::MessageBoxInterceptor interceptor;
    UnreadableVersionFileDialog dialog(folder);
    QTimer::singleShot(90000, &dialog, [&dialog] { dialog.EndDialog(kHung); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(interceptor.Count(), 1);
    EXPECT_EQ(interceptor.Last().caption, platform::FrameworkMessageCaption());
    EXPECT_TRUE(interceptor.Last().text.contains(QStringLiteral("permission denied")));
    EXPECT_EQ(server.CountRequests(QStringLiteral("GET"), kProgramPath), 0);
    EXPECT_TRUE(Files().isEmpty());
}

struct VersionCase {
    const char* name;
    QByteArray file;
    const char* box; // the first box shown
};

class UpdateDialogVersionTest : public UpdateDialogTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(UpdateDialogVersionTest, ServerVersionDecidesTheQuestion)
{
    const VersionCase& c = GetParam();
    server.Serve(kVersionPath, c.file);
    server.Serve(kProgramPath, RandomBytes(1000, 7));
    // Answering No means the program is never fetched, so only the version decision is observed,
    // through the first box.
    answers = { IDNO };
    const RunResult run = RunDialog();
    EXPECT_EQ(run.result, IDCANCEL);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, Text(c.box));
    ExpectUpdateBoxes(run);
    // Exactly one HEAD request to the root and one version fetch are expected, and nothing else.
    EXPECT_EQ(server.CountRequests(QStringLiteral("HEAD"), QStringLiteral("/")), 1);
    EXPECT_EQ(server.CountRequests(QStringLiteral("GET"), kVersionPath), 1);
    EXPECT_EQ(server.CountRequests(QStringLiteral("GET"), kProgramPath), 0);
    EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(VersionFiles, UpdateDialogVersionTest,
    ::testing::Values(VersionCase { "Newer", "1.2", kQuestion }, VersionCase { "NewerWhole", "2", kQuestion },
        VersionCase { "NewerCrLf", "1.2\r\nrelease notes\r\n", kQuestion },
        VersionCase { "NewerLf", "1.101\n", kQuestion }, VersionCase { "Equal", "1.1", kUpToDate },
        VersionCase { "EqualTwoDigits", "1.10\r\n", kUpToDate },
        VersionCase { "EqualNormalised", "1.100", kUpToDate }, VersionCase { "Older", "1.0", kUpToDate },
        VersionCase { "LetterFirst", "v1.2", kCannotCheck }, VersionCase { "Empty", "", kCannotCheck },
        VersionCase { "ErrorPage", "<html><body>Server error</body></html>\r\n", kCannotCheck },
        VersionCase { "Garbage", RandomBytes(3000, 9), kCannotCheck },
        VersionCase { "EmptyFirstLine", "\r\n1.2\r\n", kCannotCheck },
        VersionCase { "BeyondAFloat", QByteArray(39, '9') + "\r\n", kCannotCheck },
        VersionCase { "BeyondADouble", QByteArray(400, '9') + ".5", kCannotCheck }),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// The stall limit is made small here so that a stalled download fails quickly, yet large enough
// that a healthy transfer on a loaded machine never trips it.
TEST_F(UpdateDialogTest, VersionFileThatCannotBeFetched)
{
    // The body here is 15 bytes, so Cut and StallAfterPart send 7 of them: 1.2, its line break and
    // 12. A whole first line arrives, yet the truncated file must still be rejected.
    settings.Set(QLatin1String(UpdateSettings::kStallTimeoutKey), 1000);
    for (auto mode : { LoopbackServer::Mode::NotFound, LoopbackServer::Mode::Cut,
             LoopbackServer::Mode::StallAfterPart, LoopbackServer::Mode::StallBeforeHeaders }) {
        SCOPED_TRACE(int(mode));
        server.SetRoute(kVersionPath, { mode, "1.2\r\n1234567890" });
        const RunResult run = RunDialog();
        EXPECT_EQ(run.result, IDCANCEL);
        EXPECT_EQ(Texts(run), std::vector<QString> { Text(kCannotCheck) });
        ExpectUpdateBoxes(run);
        EXPECT_TRUE(Files().isEmpty());
    }
    // A version file far larger than any version line is not one.
    server.Serve(kVersionPath, "1.2\r\n" + QByteArray(200 * 1024, 'x'));
    const RunResult run = RunDialog();
    EXPECT_EQ(Texts(run), std::vector<QString> { Text(kCannotCheck) });
}

TEST_F(UpdateDialogTest, AnsweredYesTheProgramIsDownloaded)
{
    const QByteArray program = RandomBytes(400 * 1024, 11);
    server.Serve(kVersionPath, "1.2\r\n");
    server.Serve(kProgramPath, program);
    answers = { IDYES };
    const RunResult run = RunDialog();
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(Texts(run), std::vector<QString> { Text(kQuestion) });
    ExpectUpdateBoxes(run);
    // The program is the only file left, so the version file is not kept on disk.
    EXPECT_EQ(Files(), QStringList { QStringLiteral("quorvelupdate") });
    EXPECT_EQ(ReadAllOrEmpty(folder + QStringLiteral("quorvelupdate")), program);
    // Not executable until its signature has been checked.
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("quorvelupdate")).permissions()
        & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    EXPECT_EQ(run.status, Text("업데이트 파일을 다운로드 합니다..."));
    EXPECT_EQ(run.shownStatus, run.status);
    EXPECT_EQ(run.progress, 100);
}

TEST_F(UpdateDialogTest, ProgramDownloadFailures)
{
    settings.Set(QLatin1String(UpdateSettings::kStallTimeoutKey), 1000);
    server.Serve(kVersionPath, "1.2");
    for (auto mode : { LoopbackServer::Mode::NotFound, LoopbackServer::Mode::Cut,
             LoopbackServer::Mode::StallAfterPart, LoopbackServer::Mode::StallBeforeHeaders }) {
        SCOPED_TRACE(int(mode));
        // Each mode uses a 300 KiB body. After Yes, every failure must add the download-failed box
        // and leave no partial file behind.
        server.SetRoute(kProgramPath, { mode, RandomBytes(300 * 1024, 13) });
        answers = { IDYES };
        const RunResult run = RunDialog();
        EXPECT_EQ(run.result, IDCANCEL);
        EXPECT_EQ(Texts(run), (std::vector<QString> { Text(kQuestion), Text(kDownloadFailed) }));
        ExpectUpdateBoxes(run);
        EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(UpdateDialogTest, CancelDuringADownloadEndsItAtOnceWithoutABox)
{
    // The stall limit stays at its 60 s: only the Cancel can end these downloads in time.
    enum class Via { Button, CloseMessage };
    // The version-file case stalls before the question is asked, so it expects no box. The program
    // cases stall after Yes.
    const struct {
        const char* name;
        QString stalledPath;
        Via via;
        std::vector<QString> boxes;
    } cases[] = {
        { "program, Cancel button", kProgramPath, Via::Button, { Text(kQuestion) } },
        { "program, close message", kProgramPath, Via::CloseMessage, { Text(kQuestion) } },
        { "version file, Cancel button", kVersionPath, Via::Button, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(kVersionPath, "1.2");
        // Small enough for a version file: the download must stall, not end by its size limit.
        server.SetRoute(c.stalledPath, { LoopbackServer::Mode::StallAfterPart, RandomBytes(40 * 1024, 17) });
        answers = { IDYES };
        QElapsedTimer sinceCancel;
        const RunResult run = RunDialog([&](CUpdateDialog& dialog) {
            // The hook runs on the server thread as soon as the stalled path is recorded, before
            // any answer is sent, and it queues the cancel onto the dialog's thread.
            server.SetOnRequest([&dialog, &sinceCancel, &c](const QString&, const QString& path) {
                if (path != c.stalledPath)
                    return;
                QMetaObject::invokeMethod(
                    &dialog,
                    [&dialog, &sinceCancel, &c] {
                        // Timing starts at the cancel itself, so the 15 s bound measures only how
                        // fast the dialog reacts, well below the 60 s stall limit.
                        sinceCancel.start();
                        if (c.via == Via::CloseMessage)
                            dialog.SendMessage(WM_CLOSE);
                        else
                            static_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL))->click();
                        // Still checking: Cancel is only a request.
                        EXPECT_TRUE(dialog.IsStopRequested());
                        EXPECT_TRUE(dialog.IsChecking());
                    },
                    Qt::QueuedConnection);
            });
        });
        // The hook is cleared before the next case because it holds references to a dialog that no
        // longer exists.
        server.SetOnRequest({});
        ASSERT_TRUE(sinceCancel.isValid());
        EXPECT_LT(sinceCancel.elapsed(), 15000);
        EXPECT_EQ(run.result, IDCANCEL);
        EXPECT_EQ(Texts(run), c.boxes);
        EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(UpdateDialogTest, DownloadedProgramStartsOnlyWhenItsSignatureVerifies)
{
    QByteArray seed;
    QByteArray publicKey;
    QString error;
    // A fresh key pair is made on every run, and its public key is stored in settings as Base64.
    ASSERT_TRUE(updatesign::GenerateKeyPair(&seed, &publicKey, &error));
    settings.Set(QLatin1String(UpdateSettings::kPublicKeyKey), QString::fromLatin1(publicKey.toBase64()));
    const QByteArray program = RandomBytes(64 * 1024, 19);
    const auto sign = [&](const char* version) {
        QByteArray out;
        EXPECT_TRUE(updatesign::SignProgram(program, QString::fromLatin1(version), seed, &out, &error));
        return out;
    };
    QByteArray tampered = sign("1.2.0.0");
    // One bit of byte 1000 is flipped in a validly signed file, so its size is unchanged but its
    // signature must fail.
    tampered[1000] = char(tampered[1000] ^ 0x40);

    const struct {
        const char* name;
        QByteArray served;
        bool starts;
    } cases[] = {
        { "signed newer", sign("1.2.0.0"), true },
        { "tampered", tampered, false },
        { "unsigned", program, false },
        { "signed older", sign("1.0.0.0"), false },
    };
    server.Serve(kVersionPath, "1.2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Serve(kProgramPath, c.served);
        answers = { IDYES };
        const RunResult run = RunDialog();
        // The download itself succeeds in every case, and only the check that follows decides the
        // outcome.
        ASSERT_EQ(run.result, IDOK);
        const QString downloaded = folder + QStringLiteral("quorvelupdate");
        EXPECT_EQ(VerifyUpdateProgram(downloaded, &error), c.starts) << error.toStdString();
        // The file must remain only when it verifies, and then it must be executable. It is
        // removed so that the next case starts with an empty folder.
        EXPECT_EQ(QFile::exists(downloaded), c.starts);
        if (c.starts) {
            EXPECT_EQ(ReadAllOrEmpty(downloaded), c.served);
            EXPECT_TRUE(QFileInfo(downloaded).isExecutable());
            QFile::remove(downloaded);
        }
    }
}

} // namespace
