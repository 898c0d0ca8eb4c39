#pragma once
// Raised for a data file that cannot be what the recorder wrote for one recording: it is far
// larger than any recording's track and sensor data could make it, so it is taken as damaged and
// not read. Its message tells the user so in the program's words.

#include "platform/FileException.h"

class DamagedDataFileException : public platform::FileException
{
public:
    explicit DamagedDataFileException(const QString& path)
        : platform::FileException(Cause::Generic, path, QStringLiteral("damaged data file (too large)"))
    {
    }

    QString GetErrorMessage() const override
    {
        return QStringLiteral(
            u"데이터 파일명\n%1\n파일 크기가 비정상적으로 커서 손상된 파일로 보고 읽지 않았습니다.")
            .arg(GetFileName());
    }
};
