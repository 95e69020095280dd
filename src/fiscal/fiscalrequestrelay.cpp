#include "fiscalrequestrelay.h"

FiscalRequestRelay::FiscalRequestRelay(QObject* parent) : QObject(parent) {}
