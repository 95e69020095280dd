/*
 * Checks that DriverCheck diagnoses a driver path later, on the event loop, reporting through
 * driverDiagnosed the path and a reason that is empty only for a usable library.
 */
#include "fiscal/drivercheck.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestDriverCheck : public QObject
{
    Q_OBJECT

private slots:
    void driverDiagnosis_data();
    void driverDiagnosis();

private:
    // One checker serves every row; each row makes its own spy, so only that row's signal is
    // counted.
    DriverCheck m_check;
};

void TestDriverCheck::driverDiagnosis_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("usable");
    // Blanks and accents in the folder names check that the path reaches the loader intact.
    QTest::newRow("the substitute driver, under blanks and accents") << "Meus drivers/ação/libsatsim.so" << true;
    QTest::newRow("a text file") << "drivers/libfalso.so" << false;
    QTest::newRow("nothing there") << "drivers/libausente.so" << false;
}

// The answer comes later, on the GUI thread, and names the path it is about.
void TestDriverCheck::driverDiagnosis()
{
    QFETCH(QString, file);
    QFETCH(bool, usable);
    // Each row's files live in a temporary folder removed when the row ends; the missing-file row
    // creates only the folder.
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + file;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (usable) {
        QVERIFY(QFile::copy(QStringLiteral(ORVO_SIMULATOR_PATH), path));
    } else if (file.contains(QStringLiteral("falso"))) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("isto não é uma biblioteca");
    }

    QSignalSpy spy(&m_check, &DriverCheck::driverDiagnosed);
    m_check.diagnoseDriver(path);
    // Ten seconds bound the wait, so a reply that never comes fails the row instead of hanging it.
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toString(), path);
    const QString reason = spy.at(0).at(1).toString();
    QCOMPARE(reason.isEmpty(), usable);
    if (!usable)
        QVERIFY2(reason.contains(QFileInfo(path).fileName()), qPrintable(reason));
}

QTEST_GUILESS_MAIN(TestDriverCheck)
#include "tst_drivercheck.moc"
