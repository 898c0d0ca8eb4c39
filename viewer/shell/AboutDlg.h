#pragma once
// The About box: the program icon, the program's version and the maker's lines, closed with its
// "확인" button or the caption's close button (Escape and Enter do not close it).

#include "skin/SkinDialog.h"

class QLabel;
class QPushButton;

class CAboutDlg : public CSkinDialog
{
    Q_OBJECT
public:
    static constexpr UINT IDD = 100;
    static constexpr int kVersionId = 1023;
    static constexpr UINT kProgramIconId = 128;

    CAboutDlg();
    ~CAboutDlg() override;

    // The text of the version line; empty at construction (the template's text shows until the
    // dialog's fields are filled in).
    QString versionText;

    QLabel* VersionLabel() const { return m_version; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void DoDataExchange(platform::DataExchange& dx) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_maker1 = nullptr;
    QLabel* m_maker2 = nullptr;
    QPushButton* m_ok = nullptr;
};
