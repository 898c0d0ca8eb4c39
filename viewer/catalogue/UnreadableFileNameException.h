#pragma once
// Raised for a data file whose name cannot be read: its bytes are not in the system's encoding
// (not valid UTF-8), so the name as the program holds it, with replacement characters, leads to no
// file although the file is there. Its message says so in the program's words, not "No such file
// or directory".

#include "platform/FileException.h"

class UnreadableFileNameException : public platform::FileException
{
public:
    explicit UnreadableFileNameException(const QString& path)
        : platform::FileException(Cause::Generic, path, QStringLiteral("the file name cannot be read"))
    {
    }

    QString GetErrorMessage() const override
    {
        return QStringLiteral(u"데이터 파일명\n%1\n파일 이름을 읽을 수 없습니다.").arg(GetFileName());
    }
};
