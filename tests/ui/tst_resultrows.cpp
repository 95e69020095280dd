/*
 * Checks how ResultRows turns a module's pipe-separated answer into name/value rows for the result
 * dialog. The tests cover which label list a function and return code pick, and how each field's
 * position maps to a label. They also cover how status answers already converted by statusToJson
 * pass through as rows and get a verdict, and how long values are cut for display only. Finally
 * they check that answer() bundles rows, shown rows, verdict and end-to-end data exactly as the
 * single calls return them. Each test builds its own ResultRows or uses static helpers, so no
 * state passes between tests.
 */
#include "fiscal/statusrender.h"
#include "ui/resultrows.h"

#include <QtTest>

// The rows of the result dialog: which labels an answer gets, and how fields become rows.
namespace {
// A successful status answer whose last contact with the SEFAZ was two days ago.
QString lastContactTwoDaysAgo()
{
    // Twenty-eight empty fields exist first so indexes 26 and 27 can be assigned; the join then
    // keeps every empty field between them as its own slot.
    QStringList fields;
    for (int i = 0; i < 28; ++i)
        fields << QString();
    fields[0] = QStringLiteral("000003");
    fields[1] = QStringLiteral("10000");
    fields[2] = QStringLiteral("Resposta com sucesso");
    // The date is computed from today at run time, so the expected "vencido há 2 dias" text in
    // statusAnswersAreJudged holds on whatever day the test runs.
    fields[26] = QDate::currentDate().addDays(-2).toString(QStringLiteral("yyyyMMdd"));
    fields[27] = QStringLiteral("0");
    return fields.join(QLatin1Char('|'));
}
} // namespace

// Each slot with a _data twin runs once per row that twin adds, fetching the columns by name.
class TestResultRows : public QObject
{
    Q_OBJECT

private slots:
    void labelListsAreComplete();
    void labelsFollowTheReturnCode_data();
    void labelsFollowTheReturnCode();
    void fieldsBecomeRowsInOrder();
    void alertCodeMovesTheMessage();
    void extraFieldsHaveEmptyLabels();
    void statusAnswersAreTheirOwnRows_data();
    void statusAnswersAreTheirOwnRows();
    void statusAnswersAreJudged();
    void longValuesAreShownInPart();
    void timeLimitSaysWhy();
    void answerIsReadOnce_data();
    void answerIsReadOnce();
};

void TestResultRows::labelListsAreComplete()
{
    // The counts pin the three lists: 12 sale labels, 9 end-to-end labels and 58 default labels,
    // of which the first five are shared and the rest are status labels.
    QCOMPARE(ResultRows::names1().size(), 12);
    QCOMPARE(ResultRows::retFimAFim().size(), 9);
    QCOMPARE(ResultRows::names2().size(), 58);
    // The status labels follow the five common ones, in the module's own field order.
    QCOMPARE(ResultRows::names2().at(5), QStringLiteral("Número de Série "));
    QCOMPARE(ResultRows::names2().at(30), QStringLiteral("Nível da bateria"));
    QCOMPARE(ResultRows::names2().last(), QStringLiteral("CFE pendentes"));
}

void TestResultRows::labelsFollowTheReturnCode_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("labels");

    // The lists are reused as expected values, so each row checks which list is picked, not its
    // content.
    const QStringList sale = ResultRows::names1();
    const QStringList test = ResultRows::retFimAFim();
    const QStringList other = ResultRows::names2();
    // Within ConsultarUltimaSessaoFiscal the second field decides: 06000 and 07000 give the sale
    // list, 09000 the end-to-end list, and 19003 or 06001 fall back to the default.
    QTest::newRow("last session, sale") << "ConsultarUltimaSessaoFiscal"
                                        << "000010|06000|0000|Emitido com sucesso|||" << sale;
    QTest::newRow("last session, cancellation") << "ConsultarUltimaSessaoFiscal"
                                                << "000010|07000|0000|Cancelado||" << sale;
    QTest::newRow("last session, end-to-end") << "ConsultarUltimaSessaoFiscal"
                                              << "000010|09000|Emitido com sucesso||" << test;
    QTest::newRow("last session, none") << "ConsultarUltimaSessaoFiscal"
                                        << "000010|19003|Não existe sessão fiscal||" << other;
    // A link answer has no alert code: its message is a message, not a "Código CCCC".
    QTest::newRow("link") << "AssociarAssinatura"
                          << "000011|13000|Assinatura do AC registrada|cod|mensagem" << other;
    QTest::newRow("sale refused, no alert code") << "ConsultarUltimaSessaoFiscal"
                                                 << "000010|06001|Código de ativação inválido||" << other;
    QTest::newRow("end-to-end") << "TesteFimAFim"
                                << "000012|09000|Emitido com sucesso||" << test;
    QTest::newRow("end-to-end refused") << "TesteFimAFim"
                                        << "000012|09002|SAT ainda não ativado||" << test;
    // EEEEE is not a numeric code, so this TesteFimAFim answer keeps the default labels although
    // 09000 and 09002 from the same function get the end-to-end list.
    QTest::newRow("time-out") << "TesteFimAFim"
                              << "000013|EEEEE|TIMEOUT" << other;
    // Other functions keep the default labels whatever their code.
    QTest::newRow("unblock") << "DesbloquearSAT"
                             << "000014|06000|x" << other;
    // An empty payload has no return code at all and still yields the default list.
    QTest::newRow("no return code") << "TesteFimAFim"
                                    << "" << other;
    // Some makers put an alert code before the message of a busy or error answer of any function.
    QStringList shifted = other;
    // The expected list is the default one with "Código CCCC" at index 2, so every later label
    // moves one place right; in these rows the third field is 0000, where the link row holds a
    // message.
    shifted.insert(2, QStringLiteral("Código CCCC"));
    QTest::newRow("busy consult with an alert code")
        << "ConsultarSAT"
        << "000412|08098|0000|SAT em processamento. Tente novamente.||" << shifted;
    QTest::newRow("busy log with an alert code")
        << "ExtrairLogs"
        << "000413|15098|0000|SAT em processamento. Tente novamente.||" << shifted;
    // The end-to-end list gets the same shift, so the insertion applies to whichever list the
    // function picked.
    QStringList shiftedTest = test;
    shiftedTest.insert(2, QStringLiteral("Código CCCC"));
    QTest::newRow("busy end-to-end with an alert code")
        << "TesteFimAFim"
        << "000414|09098|0000|SAT em processamento. Tente novamente.||" << shiftedTest;
    // A 06000 answer to ConsultarNumeroSessao also gets the sale labels, so the sale list is not
    // tied to ConsultarUltimaSessaoFiscal.
    QTest::newRow("session query holding a sale") << "ConsultarNumeroSessao"
                                                  << "000015|06000|0000|Emitido com sucesso|||" << sale;
}

void TestResultRows::labelsFollowTheReturnCode()
{
    QFETCH(QString, function);
    QFETCH(QString, payload);
    QFETCH(QStringList, labels);
    // The whole list is compared, so both order and length count.
    QCOMPARE(ResultRows::labelsFor(function, payload), labels);
}

void TestResultRows::fieldsBecomeRowsInOrder()
{
    ResultRows rows;
    // Empty fields count: a field's place, not its content, picks its label.
    const QVariantList list = rows.rows(QStringLiteral("ConsultarSAT"), QStringLiteral("000001|08000||ref|"));
    QCOMPARE(list.size(), 5);
    // These are the five common labels that head the default list.
    const QStringList names = {"Numero sessão", "Código EEEEE", "Mensagem EEEEE", "Código de referência",
                               "Mensagem da Sefaz"};
    const QStringList values = {"000001", "08000", "", "ref", ""};
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list.at(i).toMap().value(QStringLiteral("name")).toString(), names.at(i));
        QCOMPARE(list.at(i).toMap().value(QStringLiteral("value")).toString(), values.at(i));
    }
}

// The busy answer as some makers send it: every text under the label that names it.
void TestResultRows::alertCodeMovesTheMessage()
{
    ResultRows rows;
    // Six fields with the alert code at index 2: 0000 takes "Código CCCC" and the text moves to
    // "Mensagem EEEEE".
    const QVariantList list = rows.rows(QStringLiteral("ConsultarSAT"),
                                        QStringLiteral("000412|08098|0000|SAT em processamento. Tente novamente.||"));
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(2).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Código CCCC"));
    QCOMPARE(list.at(2).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("0000"));
    QCOMPARE(list.at(3).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Mensagem EEEEE"));
    QCOMPARE(list.at(3).toMap().value(QStringLiteral("value")).toString(),
             QStringLiteral("SAT em processamento. Tente novamente."));
}

void TestResultRows::extraFieldsHaveEmptyLabels()
{
    ResultRows rows;
    // Nine fields fill the end-to-end list exactly; the two extra ones still become rows, each
    // with an empty name and its value kept.
    QStringList fields = {
        "000002",  "09000",  "Emitido com sucesso", "", "", "QmFzZTY0", "02/01/2019 03:04:05", "123", "CFe3519",
        "extra 1", "extra 2"};
    const QVariantList list = rows.rows(QStringLiteral("TesteFimAFim"), fields.join(QLatin1Char('|')));
    QCOMPARE(list.size(), fields.size());
    // Index 8 is the last end-to-end label, so index 9 is the first row past the list.
    QCOMPARE(list.at(8).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Chave Consulta"));
    QCOMPARE(list.at(9).toMap().value(QStringLiteral("name")).toString(), QString());
    QCOMPARE(list.at(10).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("extra 2"));
}

void TestResultRows::statusAnswersAreTheirOwnRows_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondValue");

    // Seven fields that statusToJson turns into rows before ResultRows sees them.
    const QString answer = QStringLiteral("000003|10000|Resposta com sucesso|||900004019|DHCP");
    // A JSON array from a status function is taken as the rows themselves, so the first name is
    // the renderer's "Numero da sessão", not the default "Numero sessão".
    QTest::newRow("SAT rows") << "ConsultarStatusOperacional" << statusToJson(answer) << 7 << "Numero da sessão"
                              << "10000";
    QTest::newRow("MF-e rows") << "ConsultarStatusOperacionalMFE" << statusToJson(answer) << 7 << "Numero da sessão"
                               << "10000";
    // Never lose an answer that is not display rows: show its fields.
    QTest::newRow("not rows") << "ConsultarStatusOperacional" << answer << 7 << "Numero sessão"
                              << "10000";
    // Truncated JSON is not read as rows; it stays one field under the first default label, and
    // its second value is never checked.
    QTest::newRow("broken rows") << "ConsultarStatusOperacionalMFE"
                                 << "[{\"name\": \"x\"" << 1 << "Numero sessão"
                                 << "";
}

void TestResultRows::statusAnswersAreTheirOwnRows()
{
    QFETCH(QString, function);
    QFETCH(QString, payload);
    QFETCH(int, count);
    QFETCH(QString, firstName);
    QFETCH(QString, secondValue);
    ResultRows rows;
    const QVariantList list = rows.rows(function, payload);
    QCOMPARE(list.size(), count);
    QCOMPARE(list.at(0).toMap().value(QStringLiteral("name")).toString(), firstName);
    // The guard skips the second row, which the broken-JSON case lacks.
    if (count > 1)
        QCOMPARE(list.at(1).toMap().value(QStringLiteral("value")).toString(), secondValue);
}

// A status answer comes with its verdict, for the dialog and for the text copied or saved.
void TestResultRows::statusAnswersAreJudged()
{
    ResultRows rows;
    // The 28-field answer goes through the same renderer that produces the dialog's input.
    const QString json = statusToJson(lastContactTwoDaysAgo());
    const QVariantMap verdict = rows.verdict(QStringLiteral("ConsultarStatusOperacional"), json);
    QCOMPARE(verdict.value(QStringLiteral("overallName")).toString(), QStringLiteral("crítico"));

    // verdictRows is static and turns a verdict map into rows headed by "Saúde do módulo".
    const QVariantList lines = ResultRows::verdictRows(verdict);
    QCOMPARE(lines.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Saúde do módulo"));
    // The certificate row is searched by name, so its place among the verdict rows is free; the
    // flag fails the test if no such row appears.
    bool certificate = false;
    for (const QVariant& line : lines) {
        const QVariantMap row = line.toMap();
        if (row.value(QStringLiteral("name")).toString() == QLatin1String("Certificado")) {
            certificate = true;
            // startsWith allows further text after the day count, and the failure message prints
            // the whole value.
            QVERIFY2(
                row.value(QStringLiteral("value")).toString().startsWith(QStringLiteral("crítico: vencido há 2 dias")),
                qPrintable(row.value(QStringLiteral("value")).toString()));
        }
    }
    QVERIFY(certificate);

    // A non-status function gets an empty verdict, and an empty verdict gives no rows.
    QVERIFY(rows.verdict(QStringLiteral("ConsultarSAT"), QStringLiteral("000001|08000|SAT em operação||")).isEmpty());
    QVERIFY(ResultRows::verdictRows(QVariantMap()).isEmpty());
}

// A sale's 2.5 MB file is shown in part, saying how much more there is; the rows keep it whole.
void TestResultRows::longValuesAreShownInPart()
{
    // The value is 2500 × 1024 = 2,560,000 characters, far above kMaxShownChars.
    const QString file(2500 * 1024, QLatin1Char('A'));
    const QVariantList rows = ResultRows().rows(QStringLiteral("ConsultarUltimaSessaoFiscal"),
                                                QStringLiteral("000010|06000|0000|Emitido|||") + file);
    // In "000010|06000|0000|Emitido|||" + file the file is the seventh field, index 6, and the raw
    // rows keep it whole.
    QCOMPARE(rows.at(6).toMap().value(QStringLiteral("value")).toString(), file);
    const QVariantList shown = ResultRows::shownRows(rows);
    QCOMPARE(shown.size(), rows.size());
    const QString value = shown.at(6).toMap().value(QStringLiteral("value")).toString();
    // The shown value is cut near kMaxShownChars; the extra 100 leaves room for the appended note.
    QVERIFY(value.size() < ResultRows::kMaxShownChars + 100);
    // The note counts what was left out, 2,560,000 minus kMaxShownChars characters.
    QVERIFY2(value.endsWith(QStringLiteral("(mais %1 caracteres: use Copiar ou Salvar para o texto inteiro)")
                                .arg(file.size() - ResultRows::kMaxShownChars)),
             qPrintable(value.right(100)));
    // Short values pass through shownRows unchanged.
    QCOMPARE(shown.at(3), rows.at(3));
}

// A call past its time limit: the three fields of the time-out, then why.
void TestResultRows::timeLimitSaysWhy()
{
    // Four fields: session, EEEEE, TIMEOUT and a reason, and the reason gets the label "Motivo".
    const QVariantList rows = ResultRows().rows(
        QStringLiteral("BloquearSAT"), QStringLiteral("000042|EEEEE|TIMEOUT|O driver do módulo não respondeu"));
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(2).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("TIMEOUT"));
    QCOMPARE(rows.at(3).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Motivo"));
}

// What the dialog takes in one call is what the single readings give.
void TestResultRows::answerIsReadOnce_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("payload");

    // The rows cover each path the dialog can take: status JSON, status as plain text, broken
    // JSON, an ordinary answer, a long sale and a time-out.
    const QString answer = lastContactTwoDaysAgo();
    QTest::newRow("status rows") << "ConsultarStatusOperacional" << statusToJson(answer);
    QTest::newRow("status not rows") << "ConsultarStatusOperacionalMFE" << answer;
    QTest::newRow("broken rows") << "ConsultarStatusOperacional"
                                 << "[{\"name\": \"x\"";
    QTest::newRow("consult") << "ConsultarSAT"
                             << "000001|08000|SAT em operação||";
    QTest::newRow("long sale") << "ConsultarUltimaSessaoFiscal"
                               << QStringLiteral("000010|06000|0000|Emitido|||") + QString(5000, QLatin1Char('A'));
    QTest::newRow("time-out") << "BloquearSAT"
                              << "000042|EEEEE|TIMEOUT|O driver do módulo não respondeu";
}

void TestResultRows::answerIsReadOnce()
{
    QFETCH(QString, function);
    QFETCH(QString, payload);
    ResultRows rows;
    // answer bundles four results under rows, shown, verdict and cfe; each is compared with the
    // separate call that gives it.
    const QVariantMap answer = rows.answer(function, payload);
    const QVariantList expected = rows.rows(function, payload);
    QCOMPARE(answer.value(QStringLiteral("rows")).toList(), expected);
    QCOMPARE(answer.value(QStringLiteral("shown")).toList(), ResultRows::shownRows(expected));
    QCOMPARE(answer.value(QStringLiteral("verdict")).toMap(), rows.verdict(function, payload));
    QCOMPARE(answer.value(QStringLiteral("cfe")).toMap(), rows.endToEnd(function, payload));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestResultRows)
#include "tst_resultrows.moc"
