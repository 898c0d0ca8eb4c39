#pragma once
// Small file helpers the tests share.

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

namespace testfiles
{

// The whole file. A file that cannot be read gives "<missing>", which no expected content
// equals (not even an empty file's).
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadAllOrEmpty(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// size bytes of a fixed pseudo-random sequence (the same for the same seed).
inline QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

} // namespace testfiles
