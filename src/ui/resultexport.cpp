/*
 * Turns result rows, maps with "name" and "value", into "label: value" text, and puts that text on
 * the clipboard or into a file. save stamps the current time and hands over to saveAt. saveAt
 * resolves the folder from a file URL or a path and names the file from the function and the time.
 * It then takes the first free name and writes the text as UTF-8 through FileIO::writeWhole. The
 * caller gets back a map with whether it worked and the path in native separators.
 */
#include "ui/resultexport.h"

#include "ui/fileio.h"
#include "ui/uilog.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

ResultExport::ResultExport(QObject* parent) : QObject(parent) {}

QString ResultExport::text(const QVariantList& rows)
{
    QString text;
    for (const QVariant& item : rows) {
        const QVariantMap row = item.toMap();
        // Labels keep their leading blanks (they nest the network rows), not the trailing ones.
        QString name = row.value(QStringLiteral("name")).toString();
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        const QString value = row.value(QStringLiteral("value")).toString();
        // The label is trimmed only for this test, so a label of nothing but blanks counts as no
        // label and the value stands alone.
        text += name.trimmed().isEmpty() ? value : name + QStringLiteral(": ") + value;
        text += QLatin1Char('\n');
    }
    return text;
}

bool ResultExport::copy(const QVariantList& rows) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard nothing is copied and the caller gets false.
    if (!clipboard) {
        qCDebug(lcUi) << Q_FUNC_INFO << "no clipboard";
        return false;
    }
    clipboard->setText(text(rows));
    return true;
}

QString ResultExport::defaultFolder()
{
    // The documents location can be empty on a system that has none, and then the home folder
    // takes its place; both come back as a file URL.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder).toString();
}

QString ResultExport::localFolder(const QString& folder)
{
    const QUrl url(folder);
    if (url.isLocalFile())
        return url.toLocalFile();
    return folder;
}

QString ResultExport::fileName(const QString& function, const QDateTime& when)
{
    // The function name comes from the driver's table, but a file name must never leave its folder.
    QString name = function;
    // Every character other than an ASCII letter, a digit, "_" or "-" becomes "_", so "../x" gives
    // "___x": no slash or dot is left to climb out of the folder.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("Retorno");
    return name + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".txt");
}

QVariantMap ResultExport::save(const QVariantList& rows, const QString& function, const QString& folder) const
{
    return saveAt(rows, function, folder, QDateTime::currentDateTime());
}

QVariantMap ResultExport::saveAt(const QVariantList& rows, const QString& function, const QString& folder,
                                 const QDateTime& when)
{
    const QDir dir(localFolder(folder));
    const QString base = fileName(function, when);
    // For example "TesteFimAFim" gives "TesteFimAFim_yyyyMMdd_hhmmss.txt" in the chosen folder.
    QString path = dir.absoluteFilePath(base);
    // Two saves within one second keep both files.
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = dir.absoluteFilePath(base.chopped(4) + QStringLiteral("_%1.txt").arg(n));

    // The whole text is written in one go, and `ok` is exactly what writeWhole reports.
    const bool ok = FileIO::writeWhole(path, text(rows).toUtf8());
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("path"), QDir::toNativeSeparators(path)}};
}
