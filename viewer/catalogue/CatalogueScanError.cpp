/*
 * Builds the exception text from the scan's messages. The first kListed are joined by blank lines
 * and a closing sentence counts the rest, so 13 problems list 10 and count 3.
 */
#include "catalogue/CatalogueScanError.h"

// The base is built before m_problems takes the list by move, so Compose still reads the full
// list.
CatalogueScanError::CatalogueScanError(QStringList problems)
    : platform::Exception(Compose(problems))
    , m_problems(std::move(problems))
{
}

QString CatalogueScanError::Compose(const QStringList& problems)
{
    const QStringList listed = problems.mid(0, kListed);
    QString text = listed.join(QStringLiteral("\n\n"));
    if (problems.size() > kListed) {
        text += QStringLiteral(u"\n\n그 밖에 %1개의 파일도 읽지 못했습니다.").arg(problems.size() - kListed);
    }
    return text;
}
