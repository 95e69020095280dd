/*
 * Checks CfeSummary, which reads a CF-e from Base64 XML, either given alone or as one field of a
 * pipe-separated end-to-end answer. One valid document, kCfe, feeds both the field checks and the
 * indentation check. The data-driven case feeds inputs that must each give an invalid summary with
 * no rows and no XML.
 */
#include "fiscal/cfesummary.h"

#include <QVariantMap>
#include <QtTest>

namespace {
// The accented issuer name and the escaped ampersand let xmlIsIndented check that text and
// entities come back unchanged.
const QByteArray kCfe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<CFe><infCFe Id=\"CFe35261261099008000141590009000040000123456789\" versao=\"0.07\">"
                        "<ide><cUF>35</cUF><nCFe>000123</nCFe><dEmi>20261213</dEmi><hEmi>101500</hEmi>"
                        "<CNPJ>16716114000172</CNPJ></ide>"
                        "<emit><CNPJ>61099008000141</CNPJ><xNome>Café &amp; Cia</xNome></emit>"
                        "<total><vCFe>143.21</vCFe></total></infCFe></CFe>";

QString base64(const QByteArray& xml)
{
    // toBase64 yields only ASCII, so Latin-1 turns it into a QString without loss.
    return QString::fromLatin1(xml.toBase64());
}
} // namespace

// The CF-e the end-to-end test returns, read from its Base64 XML.
class TestCfeSummary : public QObject
{
    Q_OBJECT

private slots:
    void readsTheReturnedCfe()
    {
        // After two empty fields comes the Base64 XML, then the issue time, the number and the Id;
        // the total 143.21 appears only inside the XML, so it can only come from there.
        const QString answer =
            QStringLiteral("000012|09000|Emitido com sucesso|||") + base64(kCfe) +
            QStringLiteral("|13/12/2026 10:15:00|000123|CFe35261261099008000141590009000040000123456789");
        const CfeSummary summary = CfeSummary::fromEndToEndAnswer(answer);
        QVERIFY(summary.isValid());
        // Both the XML and the answer carry the Id with a leading CFe; the key comes back without
        // it.
        QCOMPARE(summary.accessKey(), QStringLiteral("35261261099008000141590009000040000123456789"));
        QCOMPARE(summary.number(), QStringLiteral("000123"));
        QCOMPARE(summary.issued(), QStringLiteral("13/12/2026 10:15:00"));
        QCOMPARE(summary.total(), QStringLiteral("143.21"));
        // The issuer's, not the software house's CNPJ of "ide".
        QCOMPARE(summary.issuerCnpj(), QStringLiteral("61.099.008/0001-41"));
        // Five display rows, each a map with a name entry, the access key first.
        QCOMPARE(summary.rows().size(), 5);
        QCOMPARE(summary.rows().first().toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Chave de acesso"));
    }

    void xmlIsIndented()
    {
        const CfeSummary summary = CfeSummary::fromBase64(base64(kCfe));
        const QString xml = summary.indentedXml();
        // Two spaces per level: infCFe at depth one gets two, and nCFe, under infCFe and ide, gets
        // six.
        QVERIFY2(xml.contains(QStringLiteral("\n  <infCFe Id=\"CFe3526")), qPrintable(xml));
        QVERIFY(xml.contains(QStringLiteral("\n      <nCFe>000123</nCFe>")));
        QVERIFY(xml.contains(QStringLiteral("<xNome>Café &amp; Cia</xNome>")));
    }

    void whatIsNoCfe_data()
    {
        QTest::addColumn<QString>("base64");
        QTest::newRow("empty") << QString();
        QTest::newRow("not Base64 of anything") << QStringLiteral("!!!");
        QTest::newRow("other document") << base64("<nota><nCFe>1</nCFe></nota>");
        // Half of kCfe stops before its closing tags, so the XML is not well formed.
        QTest::newRow("broken XML") << base64(kCfe.left(kCfe.size() / 2));
        QTest::newRow("plain text") << base64("SAT em processamento");
    }

    void whatIsNoCfe()
    {
        QFETCH(QString, base64);
        const CfeSummary summary = CfeSummary::fromBase64(base64);
        QVERIFY(!summary.isValid());
        QVERIFY(summary.rows().isEmpty());
        QVERIFY(summary.indentedXml().isEmpty());
    }

    void refusedTestHasNoCfe()
    {
        QVERIFY(!CfeSummary::fromEndToEndAnswer(QStringLiteral("000013|09002|SAT ainda não ativado||")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestCfeSummary)
#include "tst_cfesummary.moc"
