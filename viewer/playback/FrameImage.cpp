#include "playback/FrameImage.h"

#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/TextFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

std::optional<QString> BrowseImageFolder(QWidget* owner)
{
    std::optional<QString> chosen
        = platform::BrowseForFolder(owner, QString::fromUtf8("이미지 저장을 위한 폴더를 지정합니다."));
    if (chosen && chosen->isEmpty()) {
        platform::ShowAppMessage(owner, platform::InvalidFolderText());
        return std::nullopt;
    }
    return chosen;
}

QString MakeFrameImagePath(const QString& folder, const QString& mediaPath, std::int64_t frame)
{
    // Recordings come from a card written by the recorder; a backslash is no part of a name there,
    // so both separators end the folder part.
    const qsizetype slash
        = std::max(mediaPath.lastIndexOf(QLatin1Char('/')), mediaPath.lastIndexOf(QLatin1Char('\\')));
    QString name = mediaPath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    name = name.left(dot < 0 ? 0 : dot);
    const QString fileName = name + QLatin1Char('_') + QString::number(frame) + QStringLiteral(".jpg");
    return QDir(folder).filePath(fileName);
}

HRESULT SaveFrameImage(const QImage& image, const QString& path)
{
    if (image.isNull() || path.isEmpty())
        return E_INVALIDARG;
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty())
        return E_INVALIDARG;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.canWrite() || !writer.write(image))
        return E_FAIL;
    buffer.close();
    // A link planted under the frame's name must not redirect the image somewhere else.
    const platform::WriteResult written
        = platform::WriteFileAtomically(path, bytes, platform::SymlinkPolicy::Refuse);
    return written.ok ? S_OK : E_FAIL;
}
