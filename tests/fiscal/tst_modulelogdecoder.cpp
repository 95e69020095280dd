#include "fiscal/modulelogdecoder.h"

#include <QRandomGenerator>
#include <QtTest>

class TestModuleLogDecoder : public QObject
{
    Q_OBJECT

private slots:
    void lineText_data();
    void lineText();
    void matchesWholeDecoding();
    void batchesAndStop();
    void zeroByteLosesNothing();
};

void TestModuleLogDecoder::lineText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("SAT|INFO|ok") << QStringLiteral("SAT|INFO|ok");
    QTest::newRow("UTF-8") << QByteArray("Sess\xc3\xa3o \xe2\x82\xac \xf0\x9f\x98\x80")
                           << QStringLiteral("Sessão € ") + QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("Windows-1252") << QByteArray("Sess\xe3o \x93ok\x94 \x80 5")
                                  << QStringLiteral("Sessão \u201cok\u201d \u20ac 5");
    QTest::newRow("bytes Windows-1252 leaves undefined")
        << QByteArray("a\x81\x8d\x8f\x90\x9d") << QStringLiteral("a\u0081\u008d\u008f\u0090\u009d");
    // The module cut the last character: the complete ones stay as they were written.
    QTest::newRow("character cut at the end") << QByteArray("A\xc3\xa7\xc3\xa3o \xc3") << QStringLiteral("Ação Ã");
    QTest::newRow("character cut in the middle")
        << QByteArray("\xe2\x82 fim \xc3\xa9") << QStringLiteral("â\u201a fim é");
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QStringLiteral("À¯");
    QTest::newRow("surrogate half") << QByteArray("\xed\xa0\x80") << QStringLiteral("í\u00a0\u20ac");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("ô\u0090\u20ac\u20ac");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestModuleLogDecoder::lineText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ModuleLogDecoder::lineText(bytes.constData(), bytes.size()), text);
}

// Against the plain way (decode everything, split at line feeds) over random logs with the
// Base64 broken by line breaks and stray characters: same lines, same count.
void TestModuleLogDecoder::matchesWholeDecoding()
{
    QRandomGenerator random(20190102);
    for (int round = 0; round < 200; ++round) {
        QByteArray log;
        const int lines = int(random.bounded(1, 40));
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                log += '\n';
            log += "20190102030405|SAT|INFO|";
            const int length = int(random.bounded(0, 80));
            for (int k = 0; k < length; ++k)
                log += char(random.bounded(0x20, 0x7f));
        }
        // Most modules end their log with a line break: nothing after it is an entry.
        const int ending = int(random.bounded(3));
        if (ending > 0)
            log += ending == 1 ? "\n" : "\r\n";
        QByteArray encoded = log.toBase64();
        for (int at = int(random.bounded(1, 60)); at < encoded.size(); at += int(random.bounded(1, 80)))
            encoded.insert(at, random.bounded(2) ? QByteArray("\r\n") : QByteArray("*#="));

        const QString field = QString::fromLatin1(encoded);
        const LogRecords records = ModuleLogDecoder::decodeAll(field, QStringLiteral("900004019"));
        QList<QByteArray> expected = QByteArray::fromBase64(encoded).split('\n');
        if (ending > 0)
            expected.removeLast();
        QCOMPARE(records.size(), expected.size());
        QCOMPARE(ModuleLogDecoder::countLines(field), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QByteArray line = expected.at(i);
            if (line.endsWith('\r'))
                line.chop(1);
            QCOMPARE(records.at(i).details, QString::fromLatin1(line.mid(24)));
            QCOMPARE(records.at(i).serialnumber, QStringLiteral("900004019"));
        }
    }
}

void TestModuleLogDecoder::batchesAndStop()
{
    QByteArray log;
    for (int i = 0; i < 10; ++i)
        log += "20190102030405|SAT|INFO|linha " + QByteArray::number(i) + (i < 9 ? "\n" : "");
    const QString field = QString::fromLatin1(log.toBase64());

    QList<int> sizes;
    QStringList details;
    ModuleLogDecoder decoder;
    QCOMPARE(decoder.decode(field, 3,
                            [&](LogRecords& batch) {
                                sizes << batch.size();
                                for (const LogRecord& r : batch)
                                    details << r.details;
                                return true;
                            }),
             10);
    QCOMPARE(sizes, QList<int>({3, 3, 3, 1}));
    QCOMPARE(details.first(), QStringLiteral("linha 0"));
    QCOMPARE(details.last(), QStringLiteral("linha 9"));

    int calls = 0;
    ModuleLogDecoder stopped;
    QCOMPARE(stopped.decode(field, 4,
                            [&calls](LogRecords&) {
                                ++calls;
                                return false;
                            }),
             4);
    QCOMPARE(calls, 1);
}

void TestModuleLogDecoder::zeroByteLosesNothing()
{
    const QString field =
        QString::fromLatin1(QByteArray("20190102030405|SAT|INFO|a\nb\0\nlixo\nlo\0go", 39).toBase64());
    QCOMPARE(ModuleLogDecoder::countLines(field), 4);
    const LogRecords records = ModuleLogDecoder::decodeAll(field);
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(1).details, QStringLiteral("b"));
    QCOMPARE(records.at(2).details, QStringLiteral("lixo"));
    QCOMPARE(records.at(3).details, QStringLiteral("logo"));
}

QTEST_GUILESS_MAIN(TestModuleLogDecoder)
#include "tst_modulelogdecoder.moc"
