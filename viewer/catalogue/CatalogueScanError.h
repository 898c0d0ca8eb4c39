#pragma once
// What went wrong in one folder scan, told once the scan is done: each data file that could not
// be read (and an impossible start time that ended the sort) with its own message. The scan
// itself went on past each of them.

#include "platform/Exception.h"

#include <QStringList>

class CatalogueScanError : public platform::Exception
{
public:
    // Messages beyond this many are counted, not listed: a box has to fit on the screen.
    static constexpr int kListed = 10;

    explicit CatalogueScanError(QStringList problems);

    const QStringList& Problems() const { return m_problems; }
    // The problems' messages one after another, the first kListed of them.
    static QString Compose(const QStringList& problems);

private:
    QStringList m_problems;
};
