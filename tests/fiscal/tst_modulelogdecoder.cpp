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
    void sameRecordsAsLineByLine();
    void progressReachesTheEnd();
};

namespace {
// The records of a field the slow, plain way: the whole field decoded at once, its zero bytes
// dropped, cut at line feeds, and each line read as text on its own.
LogRecords lineByLine(const QString& field)
{
    QByteArray bytes = QByteArray::fromBase64(field.toLatin1());
    bytes.replace('\0', QByteArray());
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    LogRecords records;
    ModuleLogDecoder reader(QStringLiteral("900004019"));
    for (QByteArray line : qAsConst(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        records.append(reader.record(ModuleLogDecoder::lineText(line.constData(), line.size())));
    }
    return records;
}

// Bytes of a module log line: mostly text, with what real modules put in (accents in UTF-8 and
// in Windows-1252, a character cut in two, "|" in the text, zero bytes, CR).
QByteArray randomLine(QRandomGenerator& random, int length)
{
    static const QByteArray pieces[] = {"Sess\xc3\xa3o",    "Sess\xe3o",         "\xc3", "|",
                                        "[tempo|01h]",      QByteArray(1, '\0'), "\r",   "\x96",
                                        "\xf0\x9f\x98\x80", "texto comum "};
    QByteArray line;
    while (line.size() < length)
        line += random.bounded(3) ? pieces[9] : pieces[random.bounded(9)];
    return line;
}
} // namespace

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

// Lines in every form, some far longer than the pieces the field is decoded in, in fields broken
// by line breaks and stray characters: the same records as reading each line on its own.
void TestModuleLogDecoder::sameRecordsAsLineByLine()
{
    QRandomGenerator random(20261213);
    for (int round = 0; round < 40; ++round) {
        QByteArray log;
        const int lines = int(random.bounded(1, 60));
        for (int i = 0; i < lines; ++i) {
            if (i > 0)
                log += random.bounded(8) ? "\n" : "\r\n";
            switch (random.bounded(5)) {
            case 0: // a wrapped text's continuation
                break;
            case 1:
                log += "02/01/2019|03:04:05|CSE-MFE|info|";
                break;
            case 2:
                log += "20191332030405|SAT|INFO|"; // no real date
                break;
            default:
                log += QByteArray("201901020304") + QByteArray::number(10 + random.bounded(50)) + "|" +
                       (random.bounded(2) ? "SAT" : "Comunica\xe7\xe3o") + "|" + (random.bounded(2) ? "INFO" : "") +
                       (random.bounded(6) ? "|" : "");
            }
            // Now and then a line longer than a whole piece of the decoded field.
            log += randomLine(random,
                              random.bounded(20) ? int(random.bounded(0, 120)) : int(random.bounded(30000, 90000)));
        }
        const int ending = int(random.bounded(4));
        if (ending == 1)
            log += '\n';
        else if (ending == 2)
            log += QByteArray("\n\0\0", 3);
        QByteArray encoded = log.toBase64();
        for (int at = int(random.bounded(1, 60)); at < encoded.size(); at += int(random.bounded(1, 30000)))
            encoded.insert(at, random.bounded(2) ? QByteArray("\r\n") : QByteArray("*#="));
        const QString field = QString::fromLatin1(encoded);

        const LogRecords expected = lineByLine(field);
        const LogRecords records = ModuleLogDecoder::decodeAll(field, QStringLiteral("900004019"));
        QCOMPARE(records.size(), expected.size());
        QCOMPARE(ModuleLogDecoder::countLines(field), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const LogRecord& r = records.at(i);
            const LogRecord& e = expected.at(i);
            QCOMPARE(r.serialnumber, e.serialnumber);
            QCOMPARE(r.datetime, e.datetime);
            QCOMPARE(r.process, e.process);
            QCOMPARE(r.type, e.type);
            QCOMPARE(r.details, e.details);
        }
    }
}

// The progress of uncounted lines grows with every batch and is whole with the last one.
void TestModuleLogDecoder::progressReachesTheEnd()
{
    QByteArray log;
    for (int i = 0; i < 5000; ++i)
        log += "20190102030405|SAT|INFO|linha " + QByteArray::number(i) + "\n";
    const QString field = QString::fromLatin1(log.toBase64());
    ModuleLogDecoder decoder;
    QList<double> progress;
    QCOMPARE(decoder.decode(field, 700,
                            [&](LogRecords&) {
                                progress << decoder.progress();
                                return true;
                            }),
             5000);
    QCOMPARE(progress.size(), 8);
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY2(progress.at(i) > progress.at(i - 1), qPrintable(QString::number(i)));
    QVERIFY(progress.first() > 0.1 && progress.first() < 0.2);
    QCOMPARE(progress.last(), 1.0);
}

QTEST_GUILESS_MAIN(TestModuleLogDecoder)
#include "tst_modulelogdecoder.moc"
