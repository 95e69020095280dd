#ifndef SMALLDISK_H
#define SMALLDISK_H

// A small file system of its own (a tmpfs of a few kilobytes) mounted on a temporary folder, so a
// test can fill it and see what the program does with a full disk. Mounting needs the superuser
// (and a system that lets it mount); otherwise `mounted()` is false and the test skips, saying why.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

class SmallDisk
{
public:
    explicit SmallDisk(int kilobytes)
    {
        if (!m_dir.isValid())
            return;
        if (geteuid() != 0) {
            m_why = QStringLiteral("a full disk needs a tmpfs, which only the superuser can mount");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1k,mode=0700").arg(kilobytes),
                                              QStringLiteral("orvo-small-disk"), m_dir.path()});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_why = QStringLiteral("tmpfs could not be mounted here: %1")
                        .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed());
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (!m_mounted)
            return;
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Fills what is left with a file of its own; removing it frees the room again.
    void fill()
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }
    void free() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

#endif // SMALLDISK_H
