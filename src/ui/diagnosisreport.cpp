/*
 * Builds the diagnosis report as HTML from the fields the caller fills in and turns it into plain
 * text or an A4 PDF through QTextDocument. html() is the single source: plainText renders it to
 * text and save prints it to a QPdfWriter, so both carry the same content. Every caller-supplied
 * text is scrubbed and then HTML-escaped, while the program name, version and date are only
 * escaped. save writes through QSaveFile, so the target file is replaced only after the whole PDF
 * is written and committed.
 */
#include "ui/diagnosisreport.h"

#include "process/identity.h"
#include "ui/resultexport.h"
#include "ui/uilog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSysInfo>
#include <QTextDocument>

namespace {
// Every secret occurrence is replaced by this same fixed text, so the mask does not reveal a
// secret's length.
const QString kMask = QStringLiteral("********");

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString levelColor(int level)
{
    // Level 2 and level 1 each get their own color, and any other level, 0 included, gets the
    // third.
    return level == 2 ? QStringLiteral("#C62828") : level == 1 ? QStringLiteral("#E65100") : QStringLiteral("#2E7D32");
}
} // namespace

QString DiagnosisReport::scrubbed(const QString& text) const
{
    QString clean = text;
    // Secrets shorter than four characters, the empty one included, are skipped, since masking
    // them would also cover matching bits of ordinary text.
    for (const QString& secret : secrets)
        if (secret.size() >= 4)
            clean.replace(secret, kMask);
    return clean;
}

QString DiagnosisReport::html() const
{
    // Scrubbing comes before escaping so a secret is matched in its raw form. If the text were
    // escaped first, a secret holding & or < would no longer match.
    auto text = [this](const QVariant& value) { return escaped(scrubbed(value.toString())); };
    QString out;
    out += QStringLiteral("<html><body style=\"font-family: 'Open Sans', sans-serif; font-size: 10pt;\">");
    out += QStringLiteral("<h2>Relatório de diagnóstico do módulo fiscal</h2>");
    out += QStringLiteral("<p>%1 %2<br/>Data e hora: %3<br/>Computador: %4</p>")
               .arg(escaped(Identity::application()), escaped(Identity::version()),
                    escaped(when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))), text(computer));

    out += QStringLiteral("<h3>Módulo</h3><table cellspacing=\"0\" cellpadding=\"3\">");
    for (const QVariant& item : identity) {
        const QVariantMap row = item.toMap();
        out += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                   .arg(text(row.value(QStringLiteral("name"))), text(row.value(QStringLiteral("value"))));
    }
    out += QStringLiteral("</table>");

    out += QStringLiteral("<h3>Saúde do módulo: %1</h3>").arg(text(verdict.value(QStringLiteral("summary"))));
    const QVariantList findings = verdict.value(QStringLiteral("findings")).toList();
    // A verdict with no findings, as when no status was read, gets a line of text instead of an
    // empty table.
    if (findings.isEmpty()) {
        out += QStringLiteral("<p>Sem estado operacional para avaliar.</p>");
    } else {
        out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
                              "<tr><th>Nível</th><th>Item</th><th>Situação</th><th>O que fazer</th></tr>");
        for (const QVariant& item : findings) {
            const QVariantMap finding = item.toMap();
            out +=
                QStringLiteral("<tr><td style=\"color: %1;\"><b>%2</b></td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(levelColor(finding.value(QStringLiteral("level")).toInt()),
                         text(finding.value(QStringLiteral("levelName")).toString().toUpper()),
                         text(finding.value(QStringLiteral("areaName"))), text(finding.value(QStringLiteral("figure"))),
                         text(finding.value(QStringLiteral("advice"))));
        }
        out += QStringLiteral("</table>");
    }

    out += QStringLiteral("<h3>Etapas</h3>");
    for (const QVariant& item : steps) {
        const QVariantMap step = item.toMap();
        out += QStringLiteral("<p><b>%1</b>: %2</p>")
                   .arg(text(step.value(QStringLiteral("name"))), text(step.value(QStringLiteral("outcome"))));
        const QString answer = step.value(QStringLiteral("answer")).toString();
        // Only steps with a raw answer get the monospace answer line, and Diagnosis stores one
        // only for Consultar.
        if (!answer.isEmpty())
            out += QStringLiteral("<p style=\"font-family: monospace; font-size: 8pt;\">Resposta: %1</p>")
                       .arg(text(answer));
    }

    out += QStringLiteral("<h3>Estado operacional</h3>");
    if (statusRows.isEmpty()) {
        out += QStringLiteral("<p>O módulo não informou o estado operacional.</p>");
    } else {
        out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
        for (const QVariant& item : statusRows) {
            const QVariantMap row = item.toMap();
            out += QStringLiteral("<tr><td width=\"40%\">%1</td><td>%2</td></tr>")
                       .arg(text(row.value(QStringLiteral("name")).toString().trimmed()),
                            text(row.value(QStringLiteral("value"))));
        }
        out += QStringLiteral("</table>");
    }
    out += QStringLiteral("</body></html>");
    return out;
}

QString DiagnosisReport::plainText() const
{
    QTextDocument document;
    // Parsing the HTML and taking its plain text drops the markup and turns escaped entities back
    // into characters, so the text reads like the PDF.
    document.setHtml(html());
    return document.toPlainText();
}

QString DiagnosisReport::fileName(const QString& serialNumber, const QDateTime& when)
{
    QString serial = serialNumber.trimmed();
    // Path separators become underscores, so a serial like "A/B" gives "A_B" and the file stays in
    // the chosen folder. A blank serial becomes "modulo".
    serial.replace(QLatin1Char('/'), QLatin1Char('_'));
    serial.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (serial.isEmpty())
        serial = QStringLiteral("modulo");
    return QStringLiteral("diagnostico_%1_%2.pdf").arg(serial, when.toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

QString DiagnosisReport::thisComputer()
{
    return QStringLiteral("%1 (%2)").arg(QSysInfo::machineHostName(), QSysInfo::prettyProductName());
}

QVariantMap DiagnosisReport::save(const QString& folder) const
{
    QString serial;
    // The serial is found by the identity row's name. If several rows match the last one wins, and
    // if none does the file name uses "modulo".
    for (const QVariant& item : identity) {
        const QVariantMap row = item.toMap();
        if (row.value(QStringLiteral("name")).toString() == QStringLiteral("Número de série"))
            serial = row.value(QStringLiteral("value")).toString();
    }
    const QString path = QDir(ResultExport::localFolder(folder)).filePath(fileName(serial, when));
    // The path is returned even on failure, so the caller can name the file it could not write.
    QVariantMap result{{QStringLiteral("ok"), false}, {QStringLiteral("path"), path}};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcUi).noquote() << Q_FUNC_INFO << path << file.errorString();
        return result;
    }
    {
        // The writer lives in its own block, so it is destroyed and the PDF finished before commit
        // replaces the target with it.
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Diagnóstico do módulo fiscal"));
        writer.setCreator(QStringLiteral("Ativador Orvo %1").arg(QStringLiteral(ORVO_APP_VERSION)));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        QTextDocument document;
        document.setHtml(html());
        // The layout page is the printable area in pixels at 300 dpi, so the text wraps within the
        // 15 mm margins.
        document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        document.print(&writer);
    }
    // A failed commit leaves any earlier file at the path as it was.
    if (!file.commit()) {
        qCWarning(lcUi).noquote() << Q_FUNC_INFO << path << file.errorString();
        return result;
    }
    result.insert(QStringLiteral("ok"), true);
    return result;
}
