#ifndef DIAGNOSISREPORT_H
#define DIAGNOSISREPORT_H

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The service report of a diagnosis, for the shop owner or the maker's support: the program and
// its version, when and on which computer, the module's identity, the health verdict, every status
// row and each step with its answer. Written as a PDF by Qt's own writer. Every text given to it
// is scrubbed of the secrets named in `secrets` before it is laid out.
class DiagnosisReport
{
public:
    QDateTime when;
    QString computer;
    // {"name", "value"} rows.
    QVariantList identity;
    // HealthVerdict::toVariant.
    QVariantMap verdict;
    // {"name", "outcome", "answer", "ok"}.
    QVariantList steps;
    // {"name", "value"} rows of the status answer.
    QVariantList statusRows;
    // Texts that must never appear (activation code, signature…).
    QStringList secrets;

    // The report as rich text for a QTextDocument (every given text escaped).
    QString html() const;
    // The same content as plain text, as the PDF reads.
    QString plainText() const;
    // Writes the PDF into `folder` (a local path or a file URL), whole or not at all.
    // {"ok": bool, "path": the file}.
    QVariantMap save(const QString& folder) const;
    // "diagnostico_<serial>_<yyyyMMdd_hhmmss>.pdf".
    static QString fileName(const QString& serialNumber, const QDateTime& when);
    // This computer, for the report: its name and system.
    static QString thisComputer();

private:
    QString scrubbed(const QString& text) const;
};

#endif // DIAGNOSISREPORT_H
