// The module log as FiscalModule delivers it, from answers handed to the substitute driver.
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"
#include "orvotest.h"
#include "profile.h"

#include <QtTest>

#include <memory>

namespace {
// What a listener sees of one extraction: the records one by one with their progress, the same
// records in batches, and the answer.
class Extraction : public QObject
{
public:
    // Each lambda only appends to the public lists below, so a test reads the whole order of
    // signals after the send returns; connecting with this as context ends the connections when
    // the Extraction is destroyed.
    explicit Extraction(FiscalModule* module)
    {
        connect(module, &FiscalModule::appendTable, this, [this](const QJsonObject& obj) {
            events << QStringLiteral("appendTable");
            // The four fields go in the same order as a row of the data table, so records compares
            // directly with the expected Rows.
            records << QStringList{
                obj.value(QStringLiteral("datetime")).toString(), obj.value(QStringLiteral("process")).toString(),
                obj.value(QStringLiteral("type")).toString(), obj.value(QStringLiteral("details")).toString()};
            // One serial per record, so a test can count that every record carries the module's
            // serial number.
            serials << obj.value(QStringLiteral("serialnumber")).toString();
        });
        // One progress value per record: the test expects as many values as rows, the last being
        // 1.0.
        connect(module, &FiscalModule::progressExtracLogs, this, [this](double value) { progress << value; });
        connect(module, &FiscalModule::appendRecords, this, [this](const LogRecords& batch, double value) {
            events << QStringLiteral("appendRecords");
            batchProgress << value;
            // Batches are flattened so that, compared with the same rows as records, together they
            // must hold each record once and in order.
            for (const LogRecord& r : batch)
                batched << QStringList{r.datetime, r.process, r.type, r.details};
        });
        connect(module, &FiscalModule::received, this, [this](const QJsonObject& obj) {
            events << QStringLiteral("received");
            // Only the payload field is kept; it is expected to equal the whole raw answer.
            payload = obj.value(QStringLiteral("payload")).toString();
        });
    }
    QStringList events;
    QList<QStringList> records;
    QList<QStringList> batched;
    QStringList serials;
    QList<double> progress;
    QList<double> batchProgress;
    QString payload;
};

QByteArray answerWith(const QByteArray& base64)
{
    // Fixed leading fields, then the Base64 log as the last "|"-separated field.
    return "000001|15000|Transferência completa|||" + base64;
}

using Rows = QList<QStringList>;
} // namespace

// Needed so addColumn<Rows> and QFETCH can carry a list of rows through the data table.
Q_DECLARE_METATYPE(Rows)

class TestLogExtraction : public QObject
{
    Q_OBJECT

private:
    OrvoTest::Profile m_profile;
    OrvoTest::Simulator m_simulator;

private slots:
    void initTestCase()
    {
        QVERIFY(m_profile.isValid());
        m_profile.isolate();
        QVERIFY2(OrvoTest::startModuleControl(m_simulator), qPrintable(m_simulator.errorString()));
    }

    void cleanupTestCase() { QVERIFY(OrvoTest::stopLog()); }

    // Runs before every test function, so an answer queued by one test never reaches the next.
    void init() { m_simulator.reset(); }

    void recordsOfRealLogs_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<Rows>("rows");
        // The display form of timestamp 20190102030405: yyyyMMddhhmmss becomes dd/MM/yyyy
        // hh:mm:ss.
        const QString day = QStringLiteral("02/01/2019 03:04:05");

        // Only the first three bars split the line; later bars stay in details.
        QTest::newRow("bar inside the text")
            << QByteArray("20190102030405|MFE-AC|info|Monitoramento [tempo|01h00m00s] [estado|ok]").toBase64()
            << Rows{{day, "MFE-AC", "info", "Monitoramento [tempo|01h00m00s] [estado|ok]"}};
        // The first line is not valid UTF-8 and reads as Windows-1252 (\xe3 ã, \x96 en dash),
        // while the second, valid UTF-8, reads as UTF-8: each line is decoded on its own.
        QTest::newRow("line in Windows-1252") << QByteArray("20190102030405|SAT|INFO|Sess\xe3o encerrada \x96 c\xf3"
                                                            "digo 06001\n"
                                                            "20190102030406|SAT|INFO|Sess\xc3\xa3o aberta")
                                                     .toBase64()
                                              << Rows{{day, "SAT", "INFO", "Sessão encerrada – código 06001"},
                                                      {"02/01/2019 03:04:06", "SAT", "INFO", "Sessão aberta"}};
        // The lone \xc3 at the end is a cut UTF-8 lead byte; the complete characters stay UTF-8
        // and only it reads as Ã.
        QTest::newRow("character cut by the module")
            << QByteArray("20190102030405|SAT|INFO|Comunica\xc3\xa7\xc3\xa3o interrompida \xc3\n"
                          "20190102030406|SAT|INFO|Retomada")
                   .toBase64()
            << Rows{{day, "SAT", "INFO", "Comunicação interrompida Ã"},
                    {"02/01/2019 03:04:06", "SAT", "INFO", "Retomada"}};
        // The CR before each LF is dropped, and the final CR LF adds no empty record.
        QTest::newRow("CR LF line ends")
            << QByteArray("20190102030405|SAT|INFO|a\r\n20190102030406|REDE|ERRO|b\r\n").toBase64()
            << Rows{{day, "SAT", "INFO", "a"}, {"02/01/2019 03:04:06", "REDE", "ERRO", "b"}};
        QTest::newRow("line feed at the end")
            << QByteArray("20190102030405|SAT|INFO|a\n").toBase64() << Rows{{day, "SAT", "INFO", "a"}};
        // An empty line between entries gives an all-empty record; the trailing line feed gives
        // none.
        QTest::newRow("blank line inside kept, none after the last break")
            << QByteArray("20190102030405|SAT|INFO|a\n\n20190102030406|SAT|INFO|b\n").toBase64()
            << Rows{{day, "SAT", "INFO", "a"}, {"", "", "", ""}, {"02/01/2019 03:04:06", "SAT", "INFO", "b"}};
        QByteArray broken = QByteArray("20190102030405|SAT|INFO|uma linha longa o bastante para quebrar\n"
                                       "20190102030406|SAT|INFO|outra")
                                .toBase64();
        // Step 78 is 76 characters plus the inserted CR LF, so every Base64 line stays 76 long.
        for (int at = 76; at < broken.size(); at += 78)
            broken.insert(at, "\r\n");
        // Characters outside the Base64 alphabet, which decoding must skip.
        broken.insert(10, "*~ ");
        QTest::newRow("line breaks and stray characters in the Base64")
            << broken
            << Rows{{day, "SAT", "INFO", "uma linha longa o bastante para quebrar"},
                    {"02/01/2019 03:04:06", "SAT", "INFO", "outra"}};
        // A line without a timestamp is a continuation: the whole line, bars included, goes to
        // details.
        QTest::newRow("continuation line kept whole")
            << QByteArray("20190102030405|SAT|INFO|texto longo\ncontinua [tempo|01h00m00s]").toBase64()
            << Rows{{day, "SAT", "INFO", "texto longo"}, {"", "", "", "continua [tempo|01h00m00s]"}};
        // Date and time as separate fields; everything after the type, "ok|fim", is details.
        QTest::newRow("extended layout") << QByteArray("02/01/2019|03:04:05|CSE-MFE|info|ok|fim").toBase64()
                                         << Rows{{day, "CSE-MFE", "info", "ok|fim"}};
        // Month 13 is no date, so datetime is empty while the other fields are kept.
        QTest::newRow("time stamp that is no date")
            << QByteArray("20191332030405|SAT|INFO|x").toBase64() << Rows{{"", "SAT", "INFO", "x"}};
    }

    void recordsOfRealLogs()
    {
        QFETCH(QByteArray, base64);
        QFETCH(Rows, rows);
        // Queued before the send, since the module asks the driver during it.
        m_simulator.setNextAnswer(QStringLiteral("ExtrairLogs"), answerWith(base64));
        FiscalModule module;
        module.setSerialNumber(QStringLiteral("900004019"));
        Extraction extraction(&module);
        // The checks below rely on every signal having arrived by the time send returns.
        OrvoTest::send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("12345678"));

        QCOMPARE(extraction.records, rows);
        QCOMPARE(extraction.batched, rows);
        QCOMPARE(extraction.serials.count(QStringLiteral("900004019")), rows.size());
        QCOMPARE(extraction.progress.size(), rows.size());
        QCOMPARE(extraction.progress.last(), 1.0);
        QCOMPARE(extraction.events.last(), QStringLiteral("received"));
        // The payload is the answer as the driver gave it, Base64 still encoded.
        QCOMPARE(extraction.payload, QString::fromUtf8(answerWith(base64)));
    }

    // A long log comes in batches; one record signal and one progress value per line, in order,
    // and every batch before the answer.
    void longLogInBatches()
    {
        const int lines = 2500;
        QByteArray log;
        for (int i = 0; i < lines; ++i)
            log += "20190102030405|SAT|INFO|linha " + QByteArray::number(i) + (i + 1 < lines ? "\n" : "");
        m_simulator.setNextAnswer(QStringLiteral("ExtrairLogs"), answerWith(log.toBase64()));
        FiscalModule module;
        Extraction extraction(&module);
        OrvoTest::send(module, FiscalCode::EXTRAIR_LOG, QStringLiteral("12345678"));

        QCOMPARE(extraction.records.size(), lines);
        QCOMPARE(extraction.batched.size(), lines);
        // Samples records 0, 499, 998, 1497, 1996 and 2495.
        for (int i = 0; i < lines; i += 499) {
            QCOMPARE(extraction.records.at(i).at(3), QStringLiteral("linha %1").arg(i));
            // Record i reports (i + 1) / lines; for i = 499 that is 500 / 2500 = 0.2.
            QCOMPARE(extraction.progress.at(i), (i + 1) * (1.0 / lines));
        }
        // More than one batch shows the log was split.
        QVERIFY(extraction.batchProgress.size() > 1);
        QCOMPARE(extraction.batchProgress.last(), lines * (1.0 / lines));
        QCOMPARE(extraction.events.count(QStringLiteral("received")), 1);
        QCOMPARE(extraction.events.last(), QStringLiteral("received"));
    }

    // A page closed while its log is still coming: the worker stops decoding and ends.
    void closedPageStopsTheExtraction()
    {
        QByteArray log;
        // Enough lines that decoding lasts far beyond the first batch.
        for (int i = 0; i < 200000; ++i)
            log += "20190102030405|SAT|INFO|linha de teste " + QByteArray::number(i) + '\n';
        m_simulator.setNextAnswer(QStringLiteral("ExtrairLogs"), answerWith(log.toBase64()));
        // On the heap, because the first batch deletes it with deleteLater.
        auto* module = new FiscalModule;
        int batches = 0;
        // Later batches are only counted; the deletion is scheduled once.
        connect(module, &FiscalModule::appendRecords, this, [&batches, module]() {
            if (++batches == 1)
                module->deleteLater();
        });
        // Becomes null once the module is destroyed.
        QPointer<FiscalModule> watched(module);
        // Sent without waiting, so the event loop run by QTRY delivers the batches and the
        // deferred delete.
        module->sendMessage(FiscalCode::EXTRAIR_LOG, QStringLiteral("12345678"));
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 15000);
        // A worker that went on would wait for the gone receiver batch after batch, far longer.
        QVERIFY(FiscalModule::pool()->waitForDone(15000));
        // Only the few batches already under way when the page went.
        QVERIFY2(batches < 10, qPrintable(QString::number(batches)));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLogExtraction)
#include "tst_logextraction.moc"
