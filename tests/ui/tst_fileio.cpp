/*
 * Checks FileIO against a temporary folder. A write replaces the file and an append adds in order,
 * with text kept as UTF-8 on disk. A read stops at the first NUL byte. A missing file or an empty
 * path reads as a null string, while an empty file reads as an empty string that is not null. A
 * failed write or append returns false, and pathChanged fires on every set. The last case mounts a
 * small disk to show that a save which does not fit leaves the earlier file whole and leaves no
 * other file behind.
 */
#include "ui/fileio.h"
#include "smalldisk.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestFileIO : public QObject
{
    Q_OBJECT
private slots:
    void writeReplaces();
    void appendKeepsOrder();
    void accentsRoundTrip();
    void readStopsAtNul();
    void missingFileReadsNull();
    void unwritablePathReportsFailure_data();
    void unwritablePathReportsFailure();
    void pathChangeAlwaysNotified();
    void fullDiskKeepsTheEarlierFile();

private:
    // One folder for all tests; each test uses its own file name.
    QTemporaryDir m_dir;
};

void TestFileIO::writeReplaces()
{
    FileIO file;
    file.setPath(m_dir.filePath("replace.txt"));
    QVERIFY(file.write("primeiro texto, mais longo"));
    QVERIFY(file.write("segundo"));
    QCOMPARE(file.readAll(), QStringLiteral("segundo"));
}

void TestFileIO::appendKeepsOrder()
{
    FileIO file;
    file.setPath(m_dir.filePath("append.txt"));
    QVERIFY(file.append("um\n"));
    QVERIFY(file.append("dois\r\n"));
    QCOMPARE(file.readAll(), QStringLiteral("um\ndois\r\n"));
}

void TestFileIO::accentsRoundTrip()
{
    const QString text = QStringLiteral("Configuração de ação — São Paulo, Ceará, 日本\n");
    FileIO file;
    file.setPath(m_dir.filePath("900004019.txt"));
    QVERIFY(file.write(text));
    QCOMPARE(file.readAll(), text);
    QFile raw(file.path());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(raw.readAll(), text.toUtf8()); // UTF-8 on disk, whatever the locale
}

void TestFileIO::readStopsAtNul()
{
    QFile raw(m_dir.filePath("nul.txt"));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    // The explicit length of 12 writes the NUL and the bytes after it.
    raw.write(QByteArray("antes\0depois", 12));
    raw.close();
    FileIO file;
    file.setPath(raw.fileName());
    QCOMPARE(file.readAll(), QStringLiteral("antes"));

    QFile empty(m_dir.filePath("empty.txt"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    file.setPath(empty.fileName());
    // Empty but not null, which tells an empty file apart from a missing one.
    QVERIFY(!file.readAll().isNull());
}

void TestFileIO::missingFileReadsNull()
{
    FileIO file;
    QVERIFY(file.readAll().isNull()); // no path
    file.setPath(m_dir.filePath("missing.txt"));
    QVERIFY(file.readAll().isNull());
}

void TestFileIO::unwritablePathReportsFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty path") << QString();
    QTest::newRow("missing folder") << m_dir.filePath("no/such/folder/log.txt");
    QTest::newRow("a folder") << m_dir.path();
    // Where /dev/full exists, opening it works but every write fails for lack of space.
    if (QFile::exists("/dev/full"))
        QTest::newRow("full device") << QStringLiteral("/dev/full");
}

void TestFileIO::unwritablePathReportsFailure()
{
    QFETCH(QString, path);
    FileIO file;
    file.setPath(path);
    QVERIFY(!file.write("texto"));
    QVERIFY(!file.append("texto"));
}

void TestFileIO::pathChangeAlwaysNotified()
{
    FileIO file;
    QSignalSpy spy(&file, &FileIO::pathChanged);
    file.setPath("a.txt");
    // Setting the same path again still emits, so there are two signals, not one.
    file.setPath("a.txt");
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("a.txt"));
}

// A save that does not fit leaves the file that was there whole, and says it failed.
void TestFileIO::fullDiskKeepsTheEarlierFile()
{
    // The disk is small enough that 30 K one-byte characters fit and 50 K do not; the test is
    // skipped where it cannot be mounted.
    SmallDisk disk(64);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    FileIO file;
    file.setPath(disk.filePath(QStringLiteral("900004019.txt")));
    const QString good = QString(30 * 1024, QLatin1Char('a'));
    QVERIFY(file.write(good));
    // The write that does not fit returns false, and the read below still gives the earlier 30 K.
    QVERIFY(!file.write(QString(50 * 1024, QLatin1Char('b'))));
    QCOMPARE(file.readAll(), good);
    disk.fill();
    QVERIFY(!file.append(QString(8 * 1024, QLatin1Char('c'))));
    QCOMPARE(file.readAll(), good);
    // Only the target file is in the folder, so a failed save leaves no partial or temporary file
    // behind.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList({QStringLiteral("900004019.txt")}));
}

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_fileio.moc"
