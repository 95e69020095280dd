/*
 * Turns the Base64 CF-e found in an end-to-end test answer into a CfeSummary. fromEndToEndAnswer
 * cuts out the Base64 field and hands it to fromBase64, which decodes it and streams the XML once.
 * In that one pass it copies each token into an auto-indented writer and picks out fields by their
 * element name and parent name. The summary is marked valid only when the stream ends without
 * error and a CFe element was seen; otherwise a default, invalid summary comes back, and rows()
 * gives nothing for it.
 */
#include "fiscal/cfesummary.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// A CF-e is a few kilobytes; anything far larger is not one and is not decoded whole.
const int kMaxBase64 = 4 * 1024 * 1024;

QVariantMap row(const QString& name, const QString& value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

// "CNPJ" with its punctuation: 61.099.008/0001-41.
QString cnpjText(const QString& digits)
{
    // Text that is not exactly 14 characters comes back unchanged. For example, "12345678000195"
    // becomes "12.345.678/0001-95".
    if (digits.size() != 14)
        return digits;
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(digits.left(2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12, 2));
}
} // namespace

CfeSummary CfeSummary::fromEndToEndAnswer(const QString& answer)
{
    // The Base64 is field index 5, so "a|b|c|d|e|QUJD|g" hands on "QUJD". A shorter answer gives
    // an empty field, and fromBase64 turns that into an invalid summary.
    const QString base64 = answer.section(QLatin1Char('|'), 5, 5);
    return fromBase64(base64);
}

CfeSummary CfeSummary::fromBase64(const QString& base64)
{
    CfeSummary summary;
    if (base64.isEmpty() || base64.size() > kMaxBase64)
        return summary;
    // Text that decodes to no bytes also gives the invalid default.
    const QByteArray xml = QByteArray::fromBase64(base64.toLatin1());
    if (xml.isEmpty())
        return summary;

    // One pass reads the fields and writes the indented copy; a broken document stops both.
    QString indented;
    // The writer fills `indented` as the reader advances, and that text becomes m_indentedXml.
    QXmlStreamWriter writer(&indented);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    QXmlStreamReader reader(xml);
    // Holds the local names of the open elements; the last two tell which parent/leaf pair a text
    // node belongs to.
    QStringList path;
    QString date;
    QString time;
    bool sawCfe = false;
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            path << name;
            // The qualified name keeps any prefix for the copy, while `path` holds only the local
            // name used for matching.
            writer.writeStartElement(reader.qualifiedName().toString());
            writer.writeAttributes(reader.attributes());
            if (name == QLatin1String("CFe"))
                sawCfe = true;
            // An Id of "CFe123" gives the key "123"; an Id without the prefix is kept whole.
            if (name == QLatin1String("infCFe")) {
                QString id = reader.attributes().value(QStringLiteral("Id")).toString();
                if (id.startsWith(QLatin1String("CFe")))
                    id.remove(0, 3);
                summary.m_accessKey = id;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            if (!path.isEmpty())
                path.removeLast();
            break;
        case QXmlStreamReader::Characters: {
            // Text that is only whitespace is dropped: the writer makes its own indentation, and
            // such text never holds a field.
            if (reader.isWhitespace())
                break;
            writer.writeCharacters(reader.text().toString());
            const QString text = reader.text().toString().trimmed();
            // path.value gives an empty string for an index out of range, so text near the root
            // matches no field.
            const QString parent = path.value(path.size() - 2);
            const QString leaf = path.value(path.size() - 1);
            // Fields match only under their expected parent, and a repeated element overwrites the
            // earlier value.
            if (parent == QLatin1String("ide") && leaf == QLatin1String("nCFe"))
                summary.m_number = text;
            else if (parent == QLatin1String("ide") && leaf == QLatin1String("dEmi"))
                date = text;
            else if (parent == QLatin1String("ide") && leaf == QLatin1String("hEmi"))
                time = text;
            else if (parent == QLatin1String("total") && leaf == QLatin1String("vCFe"))
                summary.m_total = text;
            else if (parent == QLatin1String("emit") && leaf == QLatin1String("CNPJ"))
                summary.m_issuerCnpj = cnpjText(text);
            break;
        }
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        default:
            break;
        }
    }
    // A fresh default object throws away any fields already filled in.
    if (reader.hasError() || !sawCfe)
        return CfeSummary();
    writer.writeEndDocument();

    // The date and time arrive as separate elements, so they are joined only after the pass. A bad
    // date leaves m_issued empty; a bad time only drops the time part.
    const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    const QTime at = QTime::fromString(time, QStringLiteral("hhmmss"));
    if (day.isValid())
        summary.m_issued = day.toString(QStringLiteral("dd/MM/yyyy")) +
                           (at.isValid() ? at.toString(QStringLiteral(" hh:mm:ss")) : QString());
    summary.m_indentedXml = indented;
    summary.m_valid = true;
    return summary;
}

QVariantList CfeSummary::rows() const
{
    if (!m_valid)
        return QVariantList();
    return {row(QStringLiteral("Chave de acesso"), m_accessKey), row(QStringLiteral("Número do CF-e"), m_number),
            row(QStringLiteral("Emissão"), m_issued), row(QStringLiteral("Total (R$)"), m_total),
            row(QStringLiteral("CNPJ do emitente"), m_issuerCnpj)};
}
