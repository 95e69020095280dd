#include "qmlregistration.h"

#include "fiscalcode.h"

#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
}
