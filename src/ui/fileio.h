#ifndef FILEIO_H
#define FILEIO_H

#include <QQuickItem>
#include <QString>

// Whole-file text operations on one path for QML (the log viewer saves its table with it).
// Texts are written and read as UTF-8; `write` and `append` say whether the text reached the file,
// and a write that fails leaves the file as it was (a new file replaces the old one only whole).
class FileIO : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
public:
    explicit FileIO(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    // The path as the file system sees it: a relative path resolved against the current folder.
    Q_INVOKABLE QString absolutePath() const;

    // Writes `bytes` to the file at `path` whole or not at all: a write that fails (a full disk)
    // leaves the earlier file as it was. Logs why it failed.
    static bool writeWhole(const QString& path, const QByteArray& bytes);

public slots:
    void setPath(const QString& path);
    bool write(const QString& text);
    bool append(const QString& text);
    QString readAll();

signals:
    void pathChanged(QString arg);

private:
    QString m_path;
};

#endif // FILEIO_H
