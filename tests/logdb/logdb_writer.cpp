// Usage: logdb_writer orderly <count> | burst
//   orderly: queues <count> messages (half from a second thread), says "ready" and waits for
//            SIGTERM/SIGINT; everything queued must be in the file when it exits.
//   burst:   writes messages without end; says "ready" once writing is under way.
// The database folder follows XDG_DATA_HOME, as in the application.
#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "process/quitsignalwatcher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);

    auto* watcher = new QuitSignalWatcher(&app);
    QObject::connect(watcher, &QuitSignalWatcher::quitRequested, &app, &QCoreApplication::quit);

    Log::start();
    ModulesTable::start();

    std::unique_ptr<QThread> producer;
    int burstCount = 0;
    if (mode == QLatin1String("orderly")) {
        const int count = args.value(2).toInt();
        producer.reset(QThread::create([count] {
            for (int i = count / 2; i < count; ++i)
                qDebug().noquote() << "durable" << i;
        }));
        producer->start();
        for (int i = 0; i < count / 2; ++i)
            qDebug().noquote() << "durable" << i;
        emit ModulesTable::instance()->module(QStringLiteral("900000001"), QStringLiteral("ORVO"), QString(), QString(),
                                              QString(), QString(), QStringLiteral("SP"), QString(), QString(),
                                              QString());
        producer->wait();
    } else if (mode == QLatin1String("burst")) {
        auto* timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, &app, [&burstCount] {
            for (int i = 0; i < 500; ++i)
                qDebug().noquote() << "burst" << burstCount++ << QString(200, QLatin1Char('x'));
            Log::instance()->addTransaction(0, QStringLiteral("burst"), QStringLiteral("ConsultarSAT"),
                                            QStringLiteral("123456"), QStringLiteral("x"), 1);
        });
        timer->start(0);
        QTimer::singleShot(100, &app, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    } else {
        std::fprintf(stderr, "usage: logdb_writer orderly <count> | burst\n");
        return 2;
    }
    if (mode == QLatin1String("orderly")) {
        std::printf("ready\n");
        std::fflush(stdout);
    }
    const int status = app.exec();
    ModulesTable::instance()->shutdown();
    Log::instance()->shutdown();
    return status;
}
