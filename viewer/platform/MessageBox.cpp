/*
 * Turns MB_* flags into an icon, a button set and a default button. The record then goes to the
 * newest interceptor, or is logged and given the default answer where nobody can answer, or is
 * shown as a modal QMessageBox whose clicked button maps back to its ID* value. Interceptors form
 * a stack through g_interceptor and each one's m_previous. ButtonDefs is the one table that both
 * the real box and DefaultAnswerOf index, so button order decides the default.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform
{

namespace
{
// This is the newest installed interceptor, or null when there is none. Each interceptor puts back
// the one before it when destroyed, so the stack unwinds correctly only when they are destroyed in
// reverse order of creation.
MessageBoxInterceptor* g_interceptor = nullptr;

struct ButtonDef {
    QMessageBox::StandardButton button;
    int id;
};

// Lists buttons in display order, each with the ID its click returns. The position in this list is
// what MB_DEFBUTTONn selects.
std::vector<ButtonDef> ButtonDefs(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return { { QMessageBox::Ok, IDOK } };
    case MessageButtons::OkCancel:
        return { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } };
    case MessageButtons::AbortRetryIgnore:
        return { { QMessageBox::Abort, IDABORT }, { QMessageBox::Retry, IDRETRY },
            { QMessageBox::Ignore, IDIGNORE } };
    case MessageButtons::YesNoCancel:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } };
    case MessageButtons::YesNo:
        return { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } };
    case MessageButtons::RetryCancel:
        return { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } };
    }
    // Reached only for a value outside the enum; it falls back to a single OK button.
    return { { QMessageBox::Ok, IDOK } };
}

int DefaultIndex(UINT type, size_t count)
{
    // Bits 8 to 11 give a zero-based index, so MB_DEFBUTTON2 (0x100) gives 1, the second button.
    // An index past the end of the set, such as MB_DEFBUTTON3 with YesNo, falls back to the first
    // button.
    const size_t index = (type & MB_DEFMASK) >> 8;
    return static_cast<int>(index < count ? index : 0);
}
} // namespace

QString AppMessageCaption()
{
    return QString::fromUtf8("Quorvel - 정보창");
}

QString FrameworkMessageCaption()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Quorvel") : name;
}

MessageIcon IconOf(UINT type)
{
    // Only the icon nibble is compared, so an unlisted value such as 0x50 shows no icon.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return MessageIcon::Error;
    case MB_ICONQUESTION:
        return MessageIcon::Question;
    case MB_ICONWARNING:
        return MessageIcon::Warning;
    case MB_ICONINFORMATION:
        return MessageIcon::Information;
    default:
        return MessageIcon::None;
    }
}

MessageButtons ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return MessageButtons::OkCancel;
    case MB_ABORTRETRYIGNORE:
        return MessageButtons::AbortRetryIgnore;
    case MB_YESNOCANCEL:
        return MessageButtons::YesNoCancel;
    case MB_YESNO:
        return MessageButtons::YesNo;
    case MB_RETRYCANCEL:
        return MessageButtons::RetryCancel;
    default:
        return MessageButtons::Ok;
    }
}

int DefaultAnswerOf(UINT type)
{
    // For example, MB_YESNOCANCEL | MB_DEFBUTTON2 picks index 1 of Yes, No, Cancel, which gives
    // IDNO.
    const auto defs = ButtonDefs(ButtonsOf(type));
    return defs[static_cast<size_t>(DefaultIndex(type, defs.size()))].id;
}

MessageBoxInterceptor::MessageBoxInterceptor()
    : m_previous(g_interceptor)
{
    g_interceptor = this;
}

MessageBoxInterceptor::~MessageBoxInterceptor()
{
    g_interceptor = m_previous;
}

int MessageBoxInterceptor::Answer(MessageBoxRecord record)
{
    // Scripted answers are returned as given, even when they match none of the box's buttons. An
    // empty queue gives the default button's answer.
    if (m_answers.empty()) {
        record.answer = DefaultAnswerOf(record.type);
    } else {
        record.answer = m_answers.front();
        m_answers.pop_front();
    }
    // The hook sees the record with its answer already filled in.
    if (m_onShow)
        m_onShow(record);
    m_records.push_back(record);
    return record.answer;
}

int MessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type)
{
    MessageBoxRecord record;
    record.owner = owner;
    record.text = text;
    record.caption = caption;
    record.icon = IconOf(type);
    record.buttons = ButtonsOf(type);
    record.type = type;
    record.topmost = (type & MB_TOPMOST) != 0;

    // An installed interceptor takes precedence over both the logging path and the real box.
    if (g_interceptor)
        return g_interceptor->Answer(std::move(record));

    // Without a QApplication, only a core or GUI application, no widget can be created, so the box
    // is treated like the offscreen case.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || !qobject_cast<QApplication*>(qApp)) {
        // Nobody can answer a box here; never block.
        qWarning("message box not shown (%s): %s", qPrintable(caption), qPrintable(text));
        return DefaultAnswerOf(type);
    }

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (record.icon) {
    case MessageIcon::Information:
        icon = QMessageBox::Information;
        break;
    case MessageIcon::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageIcon::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageIcon::Question:
        icon = QMessageBox::Question;
        break;
    case MessageIcon::None:
        break;
    }
    // NoButton is passed so that only the buttons from ButtonDefs appear, in table order.
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, owner);
    if (record.topmost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const auto defs = ButtonDefs(record.buttons);
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const auto& def : defs)
        made.emplace_back(box.addButton(def.button), def.id);
    // Uses the same index rule as DefaultAnswerOf, so a shown box and an intercepted one agree on
    // the default.
    box.setDefaultButton(
        static_cast<QPushButton*>(made[static_cast<size_t>(DefaultIndex(type, made.size()))].first));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, id] : made) {
        if (button == clicked)
            return id;
    }
    // Closed without a button: the cancel answer where the box has one, else its only answer.
    for (const auto& def : defs) {
        if (def.id == IDCANCEL)
            return IDCANCEL;
    }
    // Reached only when the set has no Cancel. A single-button OK box returns IDOK, while YesNo
    // and AbortRetryIgnore return IDCANCEL.
    return defs.size() == 1 ? defs.front().id : IDCANCEL;
}

int ShowAppMessage(QWidget* owner, const QString& text, UINT type)
{
    // The caller's icon bits are replaced while button and default flags are kept, so MB_YESNO |
    // MB_ICONERROR becomes MB_YESNO | MB_ICONINFORMATION.
    return MessageBox(owner, text, AppMessageCaption(), (type & ~MB_ICONMASK) | MB_ICONINFORMATION);
}

int AfxMessageBox(const QString& text, UINT type)
{
    // The owner is whatever window is active at the moment of the call, and may be null.
    return MessageBox(QApplication::activeWindow(), text, FrameworkMessageCaption(), type);
}

} // namespace platform
