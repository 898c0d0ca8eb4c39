#pragma once
// The one message-box service of the viewer. The program's own boxes carry the caption
// "Quorvel - 정보창" and the information icon (ShowAppMessage); the framework's standard box
// (AfxMessageBox) carries the application name and reports failures that ended an operation.
//
// Tests install a MessageBoxInterceptor: every box is then recorded (owner, text, caption, icon,
// buttons, raw type) and answered from a script instead of being shown, so no test can block on
// a real box. Without an interceptor on the offscreen platform, where nobody could answer, a box
// is logged and answered with its default button.

#include "platform/WinTypes.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

// Button sets.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONERROR;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
// Window placement.
constexpr UINT MB_TOPMOST = 0x40000;

namespace platform
{

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

struct MessageBoxRecord {
    QPointer<QWidget> owner;
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    UINT type = 0; // the raw MB_* flags
    bool topmost = false;
    int answer = 0; // what the box returned
};

// "Quorvel - 정보창"
QString AppMessageCaption();
// The caption of the framework's standard box: the application name.
QString FrameworkMessageCaption();

MessageIcon IconOf(UINT type);
MessageButtons ButtonsOf(UINT type);
// The answer a box gives when its default button is chosen (IDOK, IDYES, IDABORT, ...).
int DefaultAnswerOf(UINT type);

// Shows a box owned by owner (may be null) and returns the chosen button's id (IDOK, IDYES...).
int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type);
// The program's own box: caption "Quorvel - 정보창", information icon, plus the given buttons
// and flags (MB_OK when none).
int ShowAppMessage(QWidget* owner, const QString& text, UINT type = MB_OK);
// The framework's standard box, owned by the active window.
int AfxMessageBox(const QString& text, UINT type = MB_OK | MB_ICONEXCLAMATION);

class MessageBoxInterceptor
{
public:
    // Installs itself for the lifetime of the object; interceptors nest (the newest wins and
    // the previous one is back when it goes).
    MessageBoxInterceptor();
    ~MessageBoxInterceptor();
    MessageBoxInterceptor(const MessageBoxInterceptor&) = delete;
    MessageBoxInterceptor& operator=(const MessageBoxInterceptor&) = delete;

    // Answers handed out in order, one per box; when they run out the box's default answer.
    void PushAnswer(int answer) { m_answers.push_back(answer); }
    // Called for every box before it is answered (e.g. to check state while the box "is up").
    void SetOnShow(std::function<void(const MessageBoxRecord&)> hook) { m_onShow = std::move(hook); }

    const std::vector<MessageBoxRecord>& Records() const { return m_records; }
    int Count() const { return static_cast<int>(m_records.size()); }
    const MessageBoxRecord& Last() const { return m_records.back(); }
    void Clear() { m_records.clear(); }

    // Used by the service.
    int Answer(MessageBoxRecord record);

private:
    MessageBoxInterceptor* m_previous = nullptr;
    std::deque<int> m_answers;
    std::vector<MessageBoxRecord> m_records;
    std::function<void(const MessageBoxRecord&)> m_onShow;
};

} // namespace platform
