#include "ui/fileio.h"

#include "ui/uilog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

FileIO::FileIO(QQuickItem* parent) : QQuickItem(parent) {}

void FileIO::setPath(const QString& path)
{
    m_path = path;
    emit pathChanged(path);
}

QString FileIO::absolutePath() const
{
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).absoluteFilePath();
}

bool FileIO::write(const QString& text)
{
    if (m_path.isEmpty()) {
        qCDebug(lcUi) << Q_FUNC_INFO << "no path";
        return false;
    }
    // A device or a pipe is written straight; a file only whole, through a copy that replaces it.
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        QFile device(m_path);
        const QByteArray bytes = text.toUtf8();
        const bool ok = device.open(QIODevice::WriteOnly) && device.write(bytes) == bytes.size() && device.flush();
        if (!ok)
            qCWarning(lcUi) << Q_FUNC_INFO << m_path << device.errorString();
        return ok;
    }
    return writeWhole(m_path, text.toUtf8());
}

bool FileIO::writeWhole(const QString& path, const QByteArray& bytes)
{
    // Unbuffered, and a short write cancels the copy: the file device takes a write cut short by a
    // full disk for a success, and committing would put the cut copy in place of the file.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ok) {
        ok = file.write(bytes) == bytes.size();
        if (ok)
            ok = file.commit();
        else
            file.cancelWriting();
    }
    if (!ok)
        qCWarning(lcUi) << Q_FUNC_INFO << path << file.errorString();
    return ok;
}

bool FileIO::append(const QString& text)
{
    if (m_path.isEmpty()) {
        qCDebug(lcUi) << Q_FUNC_INFO << "no path";
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        qCWarning(lcUi) << Q_FUNC_INFO << m_path << file.errorString();
        return false;
    }
    const qint64 before = file.size();
    const QByteArray bytes = text.toUtf8();
    const bool ok = file.write(bytes) == bytes.size();
    if (!ok) {
        // A text added in part is taken back: the file stays as it was before.
        qCWarning(lcUi) << Q_FUNC_INFO << m_path << file.errorString();
        file.resize(before);
    }
    file.close();
    return ok;
}

QString FileIO::readAll()
{
    if (m_path.isEmpty())
        return QString();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << Q_FUNC_INFO << m_path << file.errorString();
        return QString();
    }
    QByteArray data = file.readAll();
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    // An empty file is read (an empty text), which is not the same as a failed read (null).
    QString text = QString::fromUtf8(data);
    if (text.isNull())
        text = QLatin1String("");
    return text;
}
