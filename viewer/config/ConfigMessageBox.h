#pragma once
// Message boxes of the recorder settings: the program's own box (caption "Quorvel - 정보창",
// information icon, OK) and the standard error box for a file that cannot be read. Tests install
// a ConfigMessageBoxInterceptor so that no box is ever shown.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class ConfigMessageBox
{
public:
    static QString Caption(); // "Quorvel - 정보창"
    // The program's own box, owned by `owner`.
    static void Show(QWidget* owner, const QString& text);
    // The standard box that reports a failure which ended an operation.
    static void ShowError(QWidget* owner, const QString& text);
};

class ConfigMessageBoxInterceptor
{
public:
    struct Record {
        QPointer<QWidget> owner;
        QString text;
        QString caption;
        bool error = false; // the standard error box rather than the program's own
    };

    // Installs itself for its lifetime (nests).
    ConfigMessageBoxInterceptor();
    ~ConfigMessageBoxInterceptor();
    ConfigMessageBoxInterceptor(const ConfigMessageBoxInterceptor&) = delete;
    ConfigMessageBoxInterceptor& operator=(const ConfigMessageBoxInterceptor&) = delete;

    const std::vector<Record>& Records() const { return m_records; }
    QStringList Texts() const;
    void Clear() { m_records.clear(); }

    void Add(Record record) { m_records.push_back(std::move(record)); }
    static ConfigMessageBoxInterceptor* Current();

private:
    ConfigMessageBoxInterceptor* m_previous;
    std::vector<Record> m_records;
};
