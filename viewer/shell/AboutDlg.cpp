/*
 * Builds the About box in code, placing every control in dialog units mapped to pixels on a 235 x
 * 46 template: the program icon, three text lines and a default "확인" button. The version label is
 * registered under kVersionId, and data exchange fills it from versionText. The button is
 * registered as IDOK, and its click runs OnOK.
 */
#include "shell/AboutDlg.h"

#include "platform/ControlId.h"
#include "skin/Global.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace
{
// Creates a label under parent whose geometry is the dialog-unit rectangle mapped to pixels.
QLabel* MakeLabel(QWidget* parent, const QRect& dlu, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(platform::Dialog::MapDialogRect(dlu));
    return label;
}
} // namespace

CAboutDlg::CAboutDlg()
    : CSkinDialog(IDD, nullptr)
{
    setWindowTitle(QString::fromUtf8("Quorvel 정보"));
    SetTemplateSize(235, 46);

    QWidget* client = Client();
    m_icon = new QLabel(client);
    const QImage icon = g_global.LoadIconResource(kProgramIconId);
    const QRect iconRect = platform::Dialog::MapDialogRect(QRect(11, 11, 21, 20));
    // The label always keeps the mapped rectangle's top-left. With an icon loaded, it is 32 x 32
    // and shows the icon scaled to that size, keeping its aspect ratio. Without one, the label
    // keeps the mapped size and stays empty.
    m_icon->setGeometry(QRect(iconRect.topLeft(), icon.isNull() ? iconRect.size() : QSize(32, 32)));
    if (!icon.isNull())
        m_icon->setPixmap(
            QPixmap::fromImage(icon).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    m_version = MakeLabel(client, QRect(40, 7, 119, 8), QString::fromUtf8("Quorvel 버전 1.0"));
    platform::SetDlgCtrlID(m_version, kVersionId);
    m_maker1 = MakeLabel(client, QRect(40, 19, 140, 8), QStringLiteral("Quorvel dashcam viewer"));
    m_maker2 = MakeLabel(client, QRect(40, 31, 140, 8), QStringLiteral("Copyright (C) 2026 Quorvel"));

    m_ok = new QPushButton(QString::fromUtf8("확인"), client);
    m_ok->setGeometry(platform::Dialog::MapDialogRect(QRect(187, 27, 41, 13)));
    m_ok->setDefault(true);
    platform::SetDlgCtrlID(m_ok, IDOK);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(platform::DataExchange& dx)
{
    CSkinDialog::DoDataExchange(dx);
    // The base class's exchange runs first; then versionText and the version label are exchanged
    // in the direction dx gives.
    platform::DDX_Text(dx, m_version, versionText);
}
