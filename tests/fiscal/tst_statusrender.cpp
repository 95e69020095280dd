/*
 * Tests how a module's pipe-separated status answer becomes display text: single field values by
 * position, strict date-time checks, labels, the JSON row array that statusToJson builds, XML
 * fields unfolded into indented rows, and the caps that keep huge answers bounded. The helpers
 * build an answer with one field filled, parse the returned JSON into an array and flatten each
 * row into "name = value" text, so expectations read as they appear on screen. Each data-driven
 * slot pairs a _data table with a slot that fetches its columns, and QtTest runs that slot once
 * per table row.
 */
#include "fiscal/statusrender.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Parses the JSON text that statusToJson returns. Invalid text or a top-level object both yield an
// empty array, so a malformed result shows up as a size mismatch rather than a crash.
QJsonArray rowsOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).array();
}

// Builds `fields` empty fields joined by '|' and fills only `position`. For example,
// answerWith(29, "35", 60) has 59 separators, with "35" as the thirtieth field. `position` must be
// below `fields`, because parts[position] indexes the list directly.
QString answerWith(int position, const QString& value, int fields = 58)
{
    QStringList parts;
    for (int i = 0; i < fields; ++i)
        parts << QString();
    parts[position] = value;
    return parts.join(QLatin1Char('|'));
}

// Joins the row's "name" and "value" with " = ", so a row reads like "UF = SÃO PAULO (35)". A
// missing key leaves that side empty.
QString rowText(const QJsonValue& row)
{
    return row.toObject().value(QStringLiteral("name")).toString() + QStringLiteral(" = ") +
           row.toObject().value(QStringLiteral("value")).toString();
}
} // namespace

class TestStatusRender : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a field position, its raw value and the text statusFieldValue must show. The
    // rows cover 14-digit stamps that are and are not real date-times, all-zero stamps, 8-digit
    // days, coded states including unknown codes, and positions where the same value stays plain.
    void fieldValues_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("current time") << 17 << "20190315143000"
                                      << "15/03/2019 14:30:00";
        // One digit short of a stamp, the value is shown untouched rather than rejected: only
        // exactly 14 digits are read as a date-time.
        QTest::newRow("13 digits unchanged") << 17 << "2019031514300"
                                             << "2019031514300";
        // Fourteen digits that make no calendar date (month 13) become the unavailable text,
        // unlike the 13-digit value above, which stays as given.
        QTest::newRow("14 digits, no date") << 23 << "20191345990000"
                                            << "NÃO DISPONÍVEL";
        QTest::newRow("never transmitted") << 23 << "00000000000000"
                                           << "NÃO DISPONÍVEL";
        QTest::newRow("never communicated") << 24 << "00000000000000"
                                            << "NÃO DISPONÍVEL";
        QTest::newRow("module clock zero") << 17 << "00000000000000"
                                           << "NÃO DISPONÍVEL";
        // An empty field stays empty; only an all-zero stamp turns into the unavailable text.
        QTest::newRow("last communication empty") << 24 << ""
                                                  << "";
        QTest::newRow("last communication") << 24 << "20200101000001"
                                            << "01/01/2020 00:00:01";
        QTest::newRow("certificate end") << 26 << "20191231"
                                         << "31/12/2019";
        // An 8-character value that is not all digits is shown as given; only the 8-digit day form
        // is reformatted.
        QTest::newRow("certificate start, text") << 25 << "2019-12-31"
                                                 << "2019-12-31";
        QTest::newRow("8 digits, no date") << 25 << "20191399"
                                           << "NÃO DISPONÍVEL";
        QTest::newRow("no certificate") << 26 << "00000000"
                                        << "NÃO DISPONÍVEL";
        // Coded fields show their meaning followed by the raw code in parentheses. A code with no
        // meaning shows "desconhecido" with the code, as 9 does at position 27.
        QTest::newRow("unblocked") << 27 << "0"
                                   << "DESBLOQUEADO (0)";
        QTest::newRow("blocked by the tax authority") << 27 << "1"
                                                      << "BLOQUEIO SEFAZ (1)";
        QTest::newRow("autonomous block") << 27 << "3"
                                          << "BLOQUEIO AUTÔNOMO (3)";
        QTest::newRow("block for deactivation") << 27 << "4"
                                                << "BLOQUEIO PARA DESATIVAÇÃO (4)";
        QTest::newRow("unknown block") << 27 << "9"
                                       << "desconhecido (9)";
        QTest::newRow("not activated") << 28 << "0"
                                       << "Não ativado (0)";
        QTest::newRow("production") << 28 << "1"
                                    << "Produção (1)";
        // Codes must match exactly: a leading space makes " 2" unknown, and the raw text, space
        // included, goes inside the parentheses.
        QTest::newRow("environment, case matters") << 28 << " 2"
                                                   << "desconhecido ( 2)";
        QTest::newRow("São Paulo") << 29 << "35"
                                   << "SÃO PAULO (35)";
        QTest::newRow("Ceará") << 29 << "23"
                               << "CEARÁ (23)";
        QTest::newRow("Espírito Santo without accent") << 29 << "32"
                                                       << "ESPIRITO SANTO (32)";
        // For the state field, both 0 and non-numeric text such as "SP" fall to the off text
        // rather than to "desconhecido".
        QTest::newRow("state off") << 29 << "0"
                                   << "Desativado (0)";
        QTest::newRow("state text") << 29 << "SP"
                                    << "Desativado (SP)";
        QTest::newRow("battery medium") << 30 << "2"
                                        << "Médio (2)";
        // An empty battery value counts as unknown, which leaves the parentheses empty.
        QTest::newRow("battery unknown") << 30 << ""
                                         << "desconhecido ()";
        QTest::newRow("power USB") << 31 << "3"
                                   << "USB (3)";
        QTest::newRow("violation not available") << 43 << "00000000000000"
                                                 << "NÃO DISPONÍVEL";
        QTest::newRow("impact at a time") << 44 << "20190102030405"
                                          << "02/01/2019 03:04:05";
        // Fourteen digits that parse as no valid date-time are unavailable, just as at position
        // 23.
        QTest::newRow("GPS time unavailable") << 49 << "01234567890123"
                                              << "NÃO DISPONÍVEL";
        // A short value at a time position passes through unchanged, as in the 13-digit case.
        QTest::newRow("LBS time short") << 52 << "123"
                                        << "123";
        QTest::newRow("plain field") << 7 << "192.168.0.1"
                                     << "192.168.0.1";
        // The code that names a state at position 29 is shown raw here, because decoding depends
        // on the position, not on the value.
        QTest::newRow("position 14 is no state") << 14 << "35"
                                                 << "35";
    }

    // QFETCH names must match the columns added in fieldValues_data, otherwise QtTest fails the
    // row.
    void fieldValues()
    {
        QFETCH(int, position);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(statusFieldValue(value, position), shown);
    }

    // moduleDateTimeText accepts only a complete, valid yyyyMMddhhmmss stamp and returns it as
    // dd/MM/yyyy hh:mm:ss. Every other input gives an empty string, never the raw text: the valid
    // leap day passes, while the same day in a common year fails.
    void moduleDateTimes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ordinary") << "20190102030405"
                                  << "02/01/2019 03:04:05";
        QTest::newRow("leap day") << "20200229235959"
                                  << "29/02/2020 23:59:59";
        QTest::newRow("no leap day") << "20190229000000"
                                     << "";
        // Hour 24 and minute 60 are rejected even though the digit count is right, so each
        // component is range-checked on its own.
        QTest::newRow("hour 24") << "20190102240000"
                                 << "";
        QTest::newRow("minute 60") << "20190102006000"
                                   << "";
        QTest::newRow("month 0") << "20190002030405"
                                 << "";
        QTest::newRow("letters") << "2019010203040a"
                                 << "";
        QTest::newRow("short") << "2019010203040"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void moduleDateTimes()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(moduleDateTimeText(value), shown);
    }

    // Labels run from 0 to 57, and any index outside that range on either side gets "?". Positions
    // 14 and 30 share one label, and the trailing space in the position-5 label is part of the
    // expected text.
    void labels()
    {
        QCOMPARE(statusFieldLabel(0), QStringLiteral("Numero da sessão"));
        QCOMPARE(statusFieldLabel(5), QStringLiteral("Número de Série "));
        QCOMPARE(statusFieldLabel(14), statusFieldLabel(30));
        QCOMPARE(statusFieldLabel(57), QStringLiteral("CFE pendentes"));
        QCOMPARE(statusFieldLabel(58), QStringLiteral("?"));
        QCOMPARE(statusFieldLabel(-1), QStringLiteral("?"));
    }

    void answerBecomesOneRowPerField()
    {
        // Sixty fields (positions 0 to 59) still give one row each; the two beyond 57 are labelled
        // "?" with empty values.
        const QJsonArray rows = rowsOf(statusToJson(answerWith(29, QStringLiteral("35"), 60)));
        QCOMPARE(rows.size(), 60);
        QCOMPARE(rowText(rows.at(29)), QStringLiteral("UF = SÃO PAULO (35)"));
        QCOMPARE(rowText(rows.at(58)), QStringLiteral("? = "));
        QCOMPARE(rowText(rows.at(59)), QStringLiteral("? = "));
    }

    // The three shapes real modules answer in: the labels follow what each field holds.
    void labelsFollowTheShape_data()
    {
        // Each row is a raw answer and the full list of rows expected from it. Labels depend on
        // the answer's leading fields, not on fixed positions.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        // When "0000" fills the third place it is labelled "Código CCCC", and the message and
        // every later label move one place on: six rows instead of five.
        QTest::newRow("busy with an alert code")
            << "000412|10098|0000|SAT em processamento. Tente novamente.||"
            << QStringList{"Numero da sessão = 000412", "Código EEEEE = 10098",
                           "Código CCCC = 0000",        "Mensagem EEEEE = SAT em processamento. Tente novamente.",
                           "Código de referência = ",   "Mensagem da Sefaz = "};
        // Without that four-digit field, the message sits directly in the third field and no
        // "Código CCCC" row appears.
        QTest::newRow("busy without one") << "000412|10098|SAT em processamento. Tente novamente.||"
                                          << QStringList{"Numero da sessão = 000412", "Código EEEEE = 10098",
                                                         "Mensagem EEEEE = SAT em processamento. Tente novamente.",
                                                         "Código de referência = ", "Mensagem da Sefaz = "};
        // A status answer whose fields all move one place: each still reads under its own label.
        QTest::newRow("status fields after an alert code")
            << "000413|10000|0000|Resposta com sucesso|||900004019|DHCP"
            << QStringList{"Numero da sessão = 000413",    "Código EEEEE = 10000",
                           "Código CCCC = 0000",           "Mensagem EEEEE = Resposta com sucesso",
                           "Código de referência = ",      "Mensagem da Sefaz = ",
                           "Número de Série  = 900004019", "Tipo de Lan = DHCP"};
        // A number where the message goes is no message: the field stays a code of reference.
        QTest::newRow("four digits and a number")
            << "000414|10001|1234|5678"
            << QStringList{"Numero da sessão = 000414", "Código EEEEE = 10001", "Mensagem EEEEE = 1234",
                           "Código de referência = 5678"};
    }

    void labelsFollowTheShape()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);
        QStringList texts;
        for (const QJsonValue& row : rowsOf(statusToJson(answer)))
            texts << rowText(row);
        // The whole ordered list is compared, so an extra, missing or reordered row fails the
        // case.
        QCOMPARE(texts, rows);
    }

    void emptyAnswerGivesOneRow()
    {
        // Even an empty answer yields one row, labelled for the session number, with an empty
        // value.
        const QJsonArray rows = rowsOf(statusToJson(QString()));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rowText(rows.at(0)), QStringLiteral("Numero da sessão = "));
    }

    // An XML value at position 33 is replaced by one indented row per child element, labelled by
    // tag and network number. An empty element such as <proxy/> gets the "?" label, with its raw
    // tag text as the value. With 34 fields, every row from index 33 on is an unfolded one.
    void networkConfigurationUnfolds()
    {
        const QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter>"
                           "<tipoLan>DHCP</tipoLan><proxy/><lanIP>10.0.0.2</lanIP></config>");
        const QJsonArray rows = rowsOf(statusToJson(answerWith(33, xml, 34)));
        QStringList texts;
        for (int i = 33; i < rows.size(); ++i)
            texts << rowText(rows.at(i));
        QCOMPARE(texts,
                 QStringList({QStringLiteral("  Tipo da interface da Rede 1 = ETHE"),
                              QStringLiteral("  Tipo do IP da Rede 1 = DHCP"), QStringLiteral("  Rede 1.? = proxy/"),
                              QStringLiteral("  Endereço IP da Rede 1 = 10.0.0.2")}));
    }

    void wifiListNumbersNetworks()
    {
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><redes><rede><ssid>Loja</ssid><sinal>80</sinal>"
                                           "</rede><rede><ssid>Café</ssid><seg>WPA2</seg></rede></redes>");
        QJsonArray rows;
        // wifiListRows appends to the array it is given rather than returning one. Each <rede>
        // opens a numbered "REDE WIFI" row followed by one indented row per child, labelled with
        // the title passed in. A network missing a child, such as the second one without <sinal>,
        // simply has fewer rows.
        wifiListRows(QStringLiteral("Redes Wifi"), xml, rows);
        QStringList texts;
        for (const QJsonValue& row : qAsConst(rows))
            texts << rowText(row);
        QCOMPARE(texts,
                 QStringList({QStringLiteral("  REDE WIFI = 1"), QStringLiteral("  Nome(SSID) da Redes Wifi = Loja"),
                              QStringLiteral("  Sinal da Redes Wifi = 80"), QStringLiteral("  REDE WIFI = 2"),
                              QStringLiteral("  Nome(SSID) da Redes Wifi = Café"),
                              QStringLiteral("  Segurança da Redes Wifi = WPA2")}));
    }

    // An XML root the renderer does not unfold keeps the field as a single row holding the whole
    // XML, so 34 fields still give 34 rows.
    void xmlWithoutKnownRootIsOnePlainRow()
    {
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><outra><a>1</a></outra>");
        const QJsonArray rows = rowsOf(statusToJson(answerWith(33, xml, 34)));
        QCOMPARE(rows.size(), 34);
        QCOMPARE(rows.at(33).toObject().value(QStringLiteral("value")).toString(), xml);
    }

    // XML that gives no row, or sits where the session, code or message belong, is shown as it
    // came: every answer shows at least those three.
    void damagedXmlStillShowsItsField_data()
    {
        // Each row is an answer plus the values expected in its first rows. An empty list means
        // only the total of 58 rows is checked.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("values");
        // A truncated fragment that forms no document still shows, unchanged, as the session
        // field's value.
        QTest::newRow("the fuzzer's 13 bytes") << QStringLiteral("<redes>r<?xml") << QStringList{"<redes>r<?xml"};
        QTest::newRow("XML in the session and code") << QStringLiteral("<?xml?><config>|<?xml?><redes>|msg")
                                                     << QStringList{"<?xml?><config>", "<?xml?><redes>", "msg"};
        // A Wi-Fi list with no networks unfolds to nothing, so the field keeps its own row and the
        // count stays at 58, one per field.
        QTest::newRow("empty Wi-Fi list as Redes Wifi")
            << answerWith(56, QStringLiteral("<?xml version=\"1.0\"?><redes></redes>")) << QStringList();
    }

    void damagedXmlStillShowsItsField()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, values);
        const QJsonArray rows = rowsOf(statusToJson(answer));
        // Requires at least one row per field, up to three. The two-separator answer needs 2 + 1 =
        // 3 rows; a single field needs 1.
        QVERIFY(rows.size() >= qMin(3, answer.count(QLatin1Char('|')) + 1));
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(rows.at(i).toObject().value(QStringLiteral("value")).toString(), values.at(i));
        if (values.isEmpty())
            QCOMPARE(rows.size(), 58);
    }

    // However long the answer, the page gets the known fields, a few more and a count of the rest.
    void hostileAnswersStayBounded_data()
    {
        // Each row gives the answer, the exact row count and the text of the last row. With 999999
        // separators, 100 field rows are shown, plus a count row for 1000000 − 100 = 999900 left
        // out. Exactly 100 fields show all 100 with no count row. A 5,000,000-character field is
        // cut to 500 characters, and the other 4,999,500 are counted in its value.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("lastRow");
        QTest::newRow("a million empty fields")
            << QString(999999, QLatin1Char('|')) << 101 << QStringLiteral("Campos não exibidos = 999900");
        QTest::newRow("100 fields, nothing left out") << QString(99, QLatin1Char('|')) << 100 << QStringLiteral("? = ");
        QTest::newRow("one enormous field") << QString(5000000, QLatin1Char('x')) << 1
                                            << QStringLiteral("Numero da sessão = ") + QString(500, QLatin1Char('x')) +
                                                   QStringLiteral("… (+4999500 caracteres)");
        const QString element = QStringLiteral("<ssid>rede</ssid>");
        // The Wi-Fi field at 56 holds 3000 elements. The result is 56 plain rows before it, 200
        // element rows, one row counting the 3000 − 200 = 2800 left out, and the last field's row:
        // 258 in all.
        QTest::newRow("a Wi-Fi list of 3000 elements")
            << answerWith(56, QStringLiteral("<?xml version=\"1.0\"?><redes>") + element.repeated(3000) +
                                  QStringLiteral("</redes>"))
            << 56 + 201 + 1 << QStringLiteral("CFE pendentes = ");
    }

    void hostileAnswersStayBounded()
    {
        QFETCH(QString, answer);
        QFETCH(int, rows);
        QFETCH(QString, lastRow);
        const QString json = statusToJson(answer);
        const QJsonArray shown = rowsOf(json);
        QCOMPARE(shown.size(), rows);
        QCOMPARE(rowText(shown.last()), lastRow);
        // Besides the row count and the last row, the JSON text itself must stay under a million
        // characters, so output size stays bounded even when a count row hides most of the input.
        QVERIFY(json.size() < 1000000);
        // Only the Wi-Fi case has 258 rows, so the row count picks it out; index 256 is its count
        // row.
        if (rows == 56 + 201 + 1)
            QCOMPARE(rowText(shown.at(56 + 200)), QStringLiteral("  Redes Wifi … = mais 2800 elementos não exibidos"));
    }

    // Only the part of the driver's raw answer that can be shown is decoded.
    void rawAnswerHead_data()
    {
        // statusAnswerHead returns the part of the raw driver answer that will be decoded and
        // writes the amount left out through its pointer. With 999999 separators, 99 are kept (100
        // fields) and 999900 are reported left out. For the huge field, the head ends with the 'x'
        // bytes just before "ção", so the multi-byte character is not split, and 1 is reported.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("leftOut");
        QTest::newRow("short") << QByteArray("000001|10000|ok") << QByteArray("000001|10000|ok") << qint64(0);
        QTest::newRow("ends in a separator") << QByteArray("a|b|") << QByteArray("a|b|") << qint64(0);
        QTest::newRow("empty") << QByteArray("") << QByteArray() << qint64(0);
        QTest::newRow("a million fields") << QByteArray(999999, '|') << QByteArray(99, '|') << qint64(999900);
        QTest::newRow("one huge field, cut before a split character")
            << QByteArray(2 * 1024 * 1024 - 1, 'x') + QByteArray("ção|fim") << QByteArray(2 * 1024 * 1024 - 1, 'x')
            << qint64(1);
    }

    void rawAnswerHead()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, head);
        QFETCH(qint64, leftOut);
        // Starting at −1 proves the function writes the count even when nothing is left out. The
        // null-input call must give an empty head; the count is not checked after it.
        qint64 counted = -1;
        QCOMPARE(statusAnswerHead(raw.constData(), &counted), head);
        QCOMPARE(counted, leftOut);
        QCOMPARE(statusAnswerHead(nullptr, &counted), QByteArray());
    }

    void unknownTagKeepsItsName()
    {
        // An unknown tag is labelled by its own name: "lanDNS2" loses its lowercase "lan" prefix,
        // while "LANIP" in capitals matches nothing known and comes back whole.
        QCOMPARE(networkTagLabel(QStringLiteral("lanDNS2")), QStringLiteral("DNS2"));
        QCOMPARE(networkTagLabel(QStringLiteral("LANIP")), QStringLiteral("LANIP"));
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestStatusRender)
#include "tst_statusrender.moc"
