/*
 * Reads and writes the text of one file path for QML, as UTF-8. write truncates and append adds,
 * both through writeText. writeText returns false for an empty path, a failed open, or a short or
 * failed write. readAll returns a null string on failure and an empty one for an empty file.
 */
#include "fileio.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

FileIO::FileIO(QQuickItem* parent) : QQuickItem(parent) {}

void FileIO::setPath(const QString& path)
{
    m_path = path;
    // The signal is emitted even when the path has not changed.
    emit pathChanged(path);
}

QString FileIO::absolutePath() const
{
    // A relative path is resolved against the process's current directory.
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absoluteFilePath();
}

bool FileIO::write(const QString& text)
{
    return writeText(text, QIODevice::WriteOnly | QIODevice::Truncate);
}

bool FileIO::append(const QString& text)
{
    return writeText(text, QIODevice::WriteOnly | QIODevice::Append);
}

bool FileIO::writeText(const QString& text, QIODevice::OpenMode mode)
{
    if (m_path.isEmpty()) {
        qDebug() << Q_FUNC_INFO << "no path";
        return false;
    }
    QFile file(m_path);
    if (!file.open(mode)) {
        qDebug() << Q_FUNC_INFO << m_path << file.errorString();
        return false;
    }
    // UTF-8 whatever the system's locale says.
    const QByteArray bytes = text.toUtf8();
    // Writing fewer bytes than the text holds also counts as a failure; flush pushes Qt's buffer
    // to the file before the close.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // Closing can also fail while it writes out, so the error is checked after it.
    if (!ok || file.error() != QFileDevice::NoError) {
        qDebug() << Q_FUNC_INFO << m_path << file.errorString();
        return false;
    }
    return true;
}

QString FileIO::readAll()
{
    if (m_path.isEmpty())
        return QString();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << Q_FUNC_INFO << m_path << file.errorString();
        return QString();
    }
    QByteArray data = file.readAll();
    // Everything from the first NUL byte on is dropped, so a file holding "ab\0cd" reads as "ab".
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    // An empty file is read (an empty text), which is not the same as a failed read (null).
    QString text = QString::fromUtf8(data);
    // fromUtf8 of an empty array can give a null string; the empty literal keeps an empty file
    // distinct from a failed read.
    if (text.isNull())
        text = QLatin1String("");
    return text;
}
