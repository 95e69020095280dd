/*
 * Gives each relay its own log pacing flow, and asks Qt whether the logRecords signal still has a
 * receiver.
 */
#include "fiscal/fiscalrequestrelay.h"

#include <QMetaMethod>

FiscalRequestRelay::FiscalRequestRelay(QObject* parent) : QObject(parent), m_logFlow(new LogRecordFlow) {}

bool FiscalRequestRelay::hasLogListener() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&FiscalRequestRelay::logRecords));
}
