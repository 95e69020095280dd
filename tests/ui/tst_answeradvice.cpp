/*
 * Table-driven checks of AnswerAdvice: hintFor must turn a raw module answer, either a
 * pipe-separated line or a JSON array of name/value rows, into advice text or nothing; sentenceFor
 * must phrase the answer with the module's serial; and activated must report whether an activation
 * succeeded. Each test slot reads its rows from the matching _data slot, which QtTest runs first.
 */
#include "ui/answeradvice.h"

#include <QtTest>

// The sentence under an answer, and the answer told as a sentence.
class TestAnswerAdvice : public QObject
{
    Q_OBJECT

private slots:
    void hintFollowsTheAnswer_data();
    void hintFollowsTheAnswer();
    void sentence_data();
    void sentence();
    void activation_data();
    void activation();
};

// The rows cover success, time-outs, busy answers, blocks, driver failures and malformed input.
void TestAnswerAdvice::hintFollowsTheAnswer_data()
{
    QTest::addColumn<QString>("payload");
    // A piece of the sentence expected, or empty for no sentence at all.
    QTest::addColumn<QString>("says");

    // A success answer must yield an empty hint, not a restatement of its message.
    QTest::newRow("success") << "000035|08000|SAT em operação||"
                             << "";
    QTest::newRow("time-out") << "000035|EEEEE|TIMEOUT"
                              << "não respondeu a tempo";
    // Text after TIMEOUT must not hide the time-out from the hint.
    QTest::newRow("time-out naming its limit") << "000035|EEEEE|TIMEOUT: sem resposta em 90 s"
                                               << "não respondeu a tempo";
    // An empty payload must read as a time-out, because no answer came back.
    QTest::newRow("nothing at all") << ""
                                    << "não respondeu a tempo";
    // The same time-out given as JSON status rows must give the same hint, with the code and
    // message taken from the rows named Código EEEEE and Mensagem EEEEE.
    QTest::newRow("status time-out rows")
        << R"([{"name":"Numero sessão","value":"000035"},{"name":"Código EEEEE","value":"EEEEE"},)"
           R"({"name":"Mensagem EEEEE","value":"TIMEOUT"}])"
        << "não respondeu a tempo";
    QTest::newRow("status success rows")
        << R"([{"name":"Numero sessão","value":"000035"},{"name":"Código EEEEE","value":"10000"},)"
           R"({"name":"Mensagem EEEEE","value":"Resposta com sucesso"}])"
        << "";
    // Busy is expected for the 098 ending under three prefixes (08098, 15098 and 10098 in the rows
    // below), even when an extra 0000 field sits before the message.
    QTest::newRow("busy") << "000412|08098|SAT em processamento. Tente novamente.||"
                          << "ocupado";
    QTest::newRow("busy after an alert code") << "000413|15098|0000|SAT em processamento. Tente novamente.||"
                                              << "ocupado";
    QTest::newRow("status busy rows")
        << R"([{"name":"Numero sessão","value":"1"},{"name":"Código EEEEE","value":"10098"}])"
        << "ocupado";
    // These two rows share the message text but differ in the code's first two digits and expect
    // different advice, so the hint must depend on the code and not only on the message.
    QTest::newRow("invalid code") << "000036|16001|Código de ativação inválido||"
                                  << "Código de Ativação";
    QTest::newRow("invalid code, extraction") << "000036|15001|Código de ativação inválido||"
                                              << "Módulo Ativado?";
    // Here the 001 ending after 04 expects certificate advice, unlike 16001 and 15001 above.
    QTest::newRow("activation's 001 is the certificate") << "000036|04001|Erro na criação do certificado||"
                                                         << "2 minutos";
    QTest::newRow("not activated") << "000037|09002|SAT ainda não ativado||"
                                   << "Use \"Ativar\"";
    QTest::newRow("blocked by the tax authority") << "000038|06007|SAT bloqueado pela SEFAZ||"
                                                  << "Só a SEFAZ";
    QTest::newRow("blocked by the taxpayer") << "000038|07003|SAT bloqueado pelo contribuinte||"
                                             << "Desbloquear";
    QTest::newRow("blocked, no contact") << "000038|06008|SAT bloqueado por falta de comunicação||"
                                         << "internet";
    QTest::newRow("autonomous block") << "000038|17006|SAT com bloqueio autônomo||"
                                      << "Estado Operacional";
    QTest::newRow("already activated") << "000039|04003|SAT já ativado||"
                                       << "já estava ativado";
    QTest::newRow("tax authority out of reach") << "000040|13002|Erro de comunicação com a SEFAZ||"
                                                << "Configurar Rede";
    QTest::newRow("session refused") << "000041|11097|Número de sessão inválido||"
                                     << "número novo";
    QTest::newRow("unknown error") << "000042|10099|Erro desconhecido||"
                                   << "desligue e religue";
    // Driver failures all carry EEEEE, so these rows tell them apart only by the message text.
    QTest::newRow("driver not loaded") << "000043|EEEEE|O arquivo /x/libsat.so não é uma biblioteca de driver"
                                       << "biblioteca do driver";
    QTest::newRow("driver ended") << "000044|EEEEE|O driver do módulo terminou inesperadamente (sinal 11)"
                                  << "O driver parou";
    QTest::newRow("driver saturated") << "000045|EEEEE|O driver do módulo tem 8 chamadas sem resposta||"
                                      << "chamadas paradas";
    // Other EEEEE messages, informative codes, free text and truncated JSON must all give no hint
    // rather than a guess.
    QTest::newRow("function not supported") << "000046|EEEEE|Função não suportada pelo Ativador Orvo||"
                                            << "";
    QTest::newRow("informative code") << "000047|19003|Não existe sessão fiscal||"
                                      << "";
    QTest::newRow("not an answer") << "texto qualquer"
                                   << "";
    QTest::newRow("damaged rows") << "[{\"name\":"
                                  << "";
}

void TestAnswerAdvice::hintFollowsTheAnswer()
{
    QFETCH(QString, payload);
    QFETCH(QString, says);
    // The fragment check lets each row pin only the wording that identifies its advice, and the
    // hint itself is printed when a check fails.
    const QString hint = AnswerAdvice::hintFor(payload);
    if (says.isEmpty())
        QVERIFY2(hint.isEmpty(), qPrintable(hint));
    else
        QVERIFY2(hint.contains(says), qPrintable(hint));
    // One sentence or two short ones, never the raw answer again.
    QVERIFY(!hint.contains(QLatin1Char('|')));
}

// The sentence is expected as Módulo, the serial, a colon, the message and the code in
// parentheses, with the trailing empty fields dropped.
void TestAnswerAdvice::sentence_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("sentence");

    QTest::newRow("answer") << "900004019-19"
                            << "000035|08000|SAT em operação||"
                            << "Módulo 900004019-19: SAT em operação (08000)";
    // With a 0000 field after the code, the message is the next field, so this row expects SAT em
    // processamento. with code 08098.
    QTest::newRow("alert code first") << "900004019-19"
                                      << "000412|08098|0000|SAT em processamento.||"
                                      << "Módulo 900004019-19: SAT em processamento. (08098)";
    // A time-out keeps neither the EEEEE code nor the TIMEOUT text.
    QTest::newRow("time-out") << "900004019-19"
                              << "000035|EEEEE|TIMEOUT"
                              << "Módulo 900004019-19: não respondeu a tempo";
    // An empty serial drops both the space and the serial, giving Módulo followed directly by the
    // colon.
    QTest::newRow("no serial number") << ""
                                      << "000035|08000|SAT em operação||"
                                      << "Módulo: SAT em operação (08000)";
    // A payload that stops after the code gets the placeholder sem mensagem.
    QTest::newRow("no message") << "1"
                                << "000035|08000"
                                << "Módulo 1: sem mensagem (08000)";
}

void TestAnswerAdvice::sentence()
{
    QFETCH(QString, serial);
    QFETCH(QString, payload);
    QFETCH(QString, sentence);
    QCOMPARE(AnswerAdvice::sentenceFor(serial, payload), sentence);
}

void TestAnswerAdvice::activation_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("activated");

    // Both 04000 and 04003 from AtivarSAT must count as activated.
    QTest::newRow("activated") << "AtivarSAT"
                               << "000001|04000|Ativado corretamente||" << true;
    QTest::newRow("already activated") << "AtivarSAT"
                                       << "000001|04003|SAT já ativado||" << true;
    QTest::newRow("refused") << "AtivarSAT"
                             << "000001|04002|SEFAZ não reconhece este SAT||" << false;
    QTest::newRow("time-out") << "AtivarSAT"
                              << "000001|EEEEE|TIMEOUT" << false;
    // A success code from another function must not count as activation.
    QTest::newRow("another function") << "ConsultarSAT"
                                      << "000001|04000|Ativado corretamente||" << false;
}

void TestAnswerAdvice::activation()
{
    QFETCH(QString, function);
    QFETCH(QString, payload);
    QFETCH(bool, activated);
    QCOMPARE(AnswerAdvice().activated(function, payload), activated);
}

QTEST_GUILESS_MAIN(TestAnswerAdvice)
#include "tst_answeradvice.moc"
