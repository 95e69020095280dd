#include "app/qmlregistration.h"
#include "connectivity/ntptest.h"
#include "ntpresponder.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <QSignalSpy>
#include <QtTest>

namespace {
const QString Format = QStringLiteral("hh:mm:ss dd/MM/yyyy");

// Points a check at the responder with short intervals; nothing is sent before the event loop runs.
void aim(NtpTest& ntp, const NtpResponder& responder, int timeoutMs, int periodMs)
{
    ntp.setHost(QStringLiteral("127.0.0.1"));
    ntp.setPort(responder.port());
    ntp.setTimeoutInterval(timeoutMs);
    ntp.setRequestInterval(periodMs);
}
} // namespace

class TestNtpTest : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void originTimeEchoesSendTime();
    void referenceTimeFromAnswer();
    void identicalAnswersNotifyOnce();
    void silentServerOneTimeoutPerRequest();
    void answeredRequestsNeverTimeOut();
    void unresolvableHostKeepsEventLoopRunning();
    void settersNotifyOnlyOnChange();
    void qmlInstanceAsksTheHostItWasGiven();
};

void TestNtpTest::defaults()
{
    // Destroyed before the event loop runs, so its first request is never sent.
    NtpTest ntp;
    QCOMPARE(ntp.host(), QStringLiteral("pool.ntp.br"));
    QCOMPARE(ntp.port(), 123);
    QCOMPARE(ntp.timeoutInterval(), 7000);
    QCOMPARE(ntp.requestInterval(), 10000);
    QVERIFY(ntp.referenceTime().isEmpty());
    QVERIFY(ntp.originTime().isEmpty());
}

void TestNtpTest::originTimeEchoesSendTime()
{
    NtpResponder responder;
    NtpTest ntp;
    aim(ntp, responder, 2000, 60000);
    QSignalSpy originSpy(&ntp, &NtpTest::originTimeChanged);

    const QDateTime before = QDateTime::currentDateTime();
    QTRY_COMPARE(originSpy.count(), 1);
    const QDateTime shown = QDateTime::fromString(ntp.originTime(), Format);
    QVERIFY2(shown.isValid(), qPrintable(ntp.originTime()));
    // The request left between `before` and its arrival at the responder.
    const QDateTime low = before.addMSecs(-before.time().msec());
    QVERIFY2(shown >= low && shown <= responder.lastRequestTime(),
             qPrintable(ntp.originTime() + QLatin1String(" / ") + before.toString(Format)));
    QCOMPARE(originSpy.at(0).at(0).toString(), ntp.originTime());
}

void TestNtpTest::referenceTimeFromAnswer()
{
    const QDateTime reference(QDate(2026, 3, 14), QTime(15, 9, 26));
    const qint64 ms = reference.toMSecsSinceEpoch();
    NtpResponder responder;
    responder.setCanned(NtpResponder::serverPacket(ms, ms + 1000, ms + 2000, ms + 2000, 68));
    NtpTest ntp;
    aim(ntp, responder, 2000, 60000);
    QSignalSpy referenceSpy(&ntp, &NtpTest::referenceTimeChanged);

    QTRY_COMPARE(referenceSpy.count(), 1);
    QCOMPARE(ntp.referenceTime(), QStringLiteral("15:09:26 14/03/2026"));
    QCOMPARE(ntp.originTime(), QStringLiteral("15:09:27 14/03/2026"));
}

void TestNtpTest::identicalAnswersNotifyOnce()
{
    const qint64 ms = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)).toMSecsSinceEpoch();
    NtpResponder responder;
    responder.setCanned(NtpResponder::serverPacket(ms, ms, ms, ms));
    NtpTest ntp;
    aim(ntp, responder, 1000, 40);
    QSignalSpy referenceSpy(&ntp, &NtpTest::referenceTimeChanged);
    QSignalSpy originSpy(&ntp, &NtpTest::originTimeChanged);
    QSignalSpy timeoutSpy(&ntp, &NtpTest::timeout);

    QTRY_VERIFY(responder.requests() >= 3);
    ntp.setRequestInterval(60000);
    QTest::qWait(50);
    QCOMPARE(referenceSpy.count(), 1);
    QCOMPARE(originSpy.count(), 1);
    QCOMPARE(timeoutSpy.count(), 0);
}

void TestNtpTest::silentServerOneTimeoutPerRequest()
{
    NtpResponder responder;
    responder.setBehaviour(NtpResponder::Silent);
    NtpTest ntp;
    aim(ntp, responder, 60, 150);
    QSignalSpy timeoutSpy(&ntp, &NtpTest::timeout);

    QTRY_COMPARE(responder.requests(), 3);
    ntp.setRequestInterval(60000); // restarts the period: no fourth request during the test
    QTRY_COMPARE(timeoutSpy.count(), 3);
    QTest::qWait(200);
    QCOMPARE(timeoutSpy.count(), 3);
    QVERIFY(ntp.originTime().isEmpty());
}

void TestNtpTest::answeredRequestsNeverTimeOut()
{
    NtpResponder responder;
    NtpTest ntp;
    aim(ntp, responder, 60, 100);
    QSignalSpy timeoutSpy(&ntp, &NtpTest::timeout);

    QTRY_VERIFY(responder.requests() >= 3);
    QTest::qWait(100);
    QCOMPARE(timeoutSpy.count(), 0);
    QVERIFY(!ntp.referenceTime().isEmpty());
}

void TestNtpTest::unresolvableHostKeepsEventLoopRunning()
{
    // ".invalid" never resolves (RFC 6761); however long the resolver takes to say so, the
    // check must not hold the GUI thread meanwhile.
    NtpTest ntp;
    ntp.setHost(QStringLiteral("ntp.orvo.invalid"));
    ntp.setTimeoutInterval(300);
    ntp.setRequestInterval(60000);
    QSignalSpy timeoutSpy(&ntp, &NtpTest::timeout);

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();

    QVERIFY(QMetaObject::invokeMethod(&ntp, "run", Qt::DirectConnection));
    QVERIFY2(ntp.isResolving(), "run() returned only after the lookup ended");

    QTRY_COMPARE(timeoutSpy.count(), 1);
    QVERIFY(ticks >= 10);
    QTest::qWait(100);
    QCOMPARE(timeoutSpy.count(), 1);
    QVERIFY(ntp.originTime().isEmpty());
}

void TestNtpTest::settersNotifyOnlyOnChange()
{
    NtpTest ntp;
    QSignalSpy spy(&ntp, &NtpTest::originTimeChanged);
    ntp.setOriginTime(QStringLiteral("a"));
    ntp.setOriginTime(QStringLiteral("a"));
    ntp.setOriginTime(QString());
    QCOMPARE(spy.count(), 2);

    QSignalSpy portSpy(&ntp, &NtpTest::portChanged);
    ntp.setPort(70000);
    ntp.setPort(0);
    ntp.setPort(-1);
    QCOMPARE(ntp.port(), 123);
    QCOMPARE(portSpy.count(), 0);
}

void TestNtpTest::qmlInstanceAsksTheHostItWasGiven()
{
    // QML assigns properties after construction: the first request must already use them.
    registerQmlTypes();
    NtpResponder responder;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import NtpTest 1.0\n"
                                     "NtpTest { host: \"127.0.0.1\"; port: %1; timeoutInterval: 2000 }")
                          .arg(responder.port())
                          .toUtf8(),
                      QUrl());
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QTRY_VERIFY(!object->property("originTime").toString().isEmpty());
    QCOMPARE(responder.requests(), 1);
}

QTEST_GUILESS_MAIN(TestNtpTest)
#include "tst_ntptest.moc"
