#ifndef CFESUMMARY_H
#define CFESUMMARY_H

#include <QString>
#include <QVariantList>

// What a CF-e returned by the end-to-end test says, read from its Base64 XML: access key, number,
// date and time, total and the issuer's CNPJ; and the XML itself, indented for reading.
class CfeSummary
{
public:
    // Reads the Base64 text of a CF-e; an empty summary when it is no CF-e.
    static CfeSummary fromBase64(const QString& base64);
    // The end-to-end test's answer ("session|09000|…|base64|…"): its CF-e, when it has one.
    static CfeSummary fromEndToEndAnswer(const QString& answer);

    bool isValid() const { return m_valid; }
    QString accessKey() const { return m_accessKey; }
    QString number() const { return m_number; }
    // "dd/MM/yyyy hh:mm:ss".
    QString issued() const { return m_issued; }
    QString total() const { return m_total; }
    QString issuerCnpj() const { return m_issuerCnpj; }
    QString indentedXml() const { return m_indentedXml; }

    // {"name", "value"} rows for the window and the copied text.
    QVariantList rows() const;

private:
    bool m_valid = false;
    QString m_accessKey;
    QString m_number;
    QString m_issued;
    QString m_total;
    QString m_issuerCnpj;
    QString m_indentedXml;
};

#endif // CFESUMMARY_H
