#include "fiscal/drivercheck.h"

#include "fiscal/driverdiagnosis.h"
#include "fiscal/fiscallog.h"
#include "fiscal/fiscalmodule.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent>

DriverCheck::DriverCheck(QObject* parent) : QObject(parent) {}

void DriverCheck::diagnoseDriver(const QString& path)
{
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, path]() {
        const QString reason = watcher->result();
        qCDebug(lcFiscal) << path << (reason.isEmpty() ? QStringLiteral("ok") : reason);
        emit driverDiagnosed(path, reason);
        watcher->deleteLater();
    });
    // The module control's pool: a library that hangs while loading holds one of its threads
    // and nothing else.
    watcher->setFuture(QtConcurrent::run(FiscalModule::pool(), [path]() { return DriverDiagnosis::check(path); }));
}
