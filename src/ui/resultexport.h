#ifndef RESULTEXPORT_H
#define RESULTEXPORT_H

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Takes the rows of a result dialog out of the program, for the shop owner or the maker's
// support: as "label: value" lines on the clipboard or in a UTF-8 text file named after the
// function and the time.
class ResultExport : public QObject
{
    Q_OBJECT

public:
    explicit ResultExport(QObject* parent = nullptr);

    // One line per row ({"name", "value"}); a row without a label is its value alone.
    Q_INVOKABLE static QString text(const QVariantList& rows);
    Q_INVOKABLE bool copy(const QVariantList& rows) const;
    // Writes the rows into `folder` (a local path or a file URL); {"ok": bool, "path": the file}.
    Q_INVOKABLE QVariantMap save(const QVariantList& rows, const QString& function, const QString& folder) const;
    // Where the files go unless the technician picks another folder, as a file URL.
    Q_INVOKABLE static QString defaultFolder();

    static QString localFolder(const QString& folder);
    static QString fileName(const QString& function, const QDateTime& when);
    static QVariantMap saveAt(const QVariantList& rows, const QString& function, const QString& folder,
                              const QDateTime& when);
};

#endif // RESULTEXPORT_H
