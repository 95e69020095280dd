/*
 * Checks WindowPlacement::fitted against fixed screens, a 1366×768 primary at the origin and a
 * 1920×1080 screen to its right, so results do not depend on the test machine.
 */
#include "ui/windowplacement.h"

#include <QtTest>

// A window reopened from stored geometry stays on a screen and within its size.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void storedGeometryFitsAScreen_data();
    void storedGeometryFitsAScreen();
};

void TestWindowPlacement::storedGeometryFitsAScreen_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("fitted");

    // Two screens side by side; the primary is the left one.
    QTest::newRow("fits as stored") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600);
    QTest::newRow("huge, over both") << QRect(0, 0, 20000, 20000) << QRect(1366, 0, 1920, 1080);
    QTest::newRow("huge, over the first") << QRect(-20000, 0, 21000, 20000) << QRect(0, 0, 1366, 768);
    // The stored window spans 800 + 800 = 1600, past the edge at 1366, so it slides left to x 566
    // and keeps its size.
    QTest::newRow("hanging off the right") << QRect(800, 100, 800, 600) << QRect(566, 100, 800, 600);
    // Spanning 1000 to 1800, it has 366 px on the first screen and 434 on the second, so it moves
    // to x 1366.
    QTest::newRow("mostly on the second") << QRect(1000, 100, 800, 600) << QRect(1366, 100, 800, 600);
    QTest::newRow("on the second screen") << QRect(1500, 100, 800, 600) << QRect(1500, 100, 800, 600);
    QTest::newRow("too big for the second") << QRect(1400, 0, 3000, 2000) << QRect(1366, 0, 1920, 1080);
    // It lies on no screen and lands inside the primary: x = 1366 − 800 = 566 and y = 768 − 600 =
    // 168.
    QTest::newRow("screen since unplugged") << QRect(5000, 3000, 800, 600) << QRect(566, 168, 800, 600);
    // An empty or negative size gives the whole primary rectangle.
    QTest::newRow("nothing stored") << QRect(0, 0, 0, 0) << QRect(0, 0, 1366, 768);
    QTest::newRow("negative size") << QRect(10, 10, -300, -200) << QRect(0, 0, 1366, 768);
}

void TestWindowPlacement::storedGeometryFitsAScreen()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, fitted);
    const QRect primary(0, 0, 1366, 768);
    const QList<QRect> screens = {primary, QRect(1366, 0, 1920, 1080)};
    QCOMPARE(WindowPlacement::fitted(stored, screens, primary), fitted);
}

// QTEST_APPLESS_MAIN creates no application, since fitted is given its screens.
QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
