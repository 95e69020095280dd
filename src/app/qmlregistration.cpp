#include "qmlregistration.h"

#include "dbmanager.h"
#include "extractlog.h"
#include "fiscalcode.h"
#include "sortfilterproxymodel.h"

#include <QSqlQuery>
#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
    qmlRegisterType<SortFilterProxyModel>("org.qtproject.example", 1, 0, "SortFilterProxyModel");
    qmlRegisterType<ExtractLog>("ExtractLog", 1, 0, "ExtractLog");
    qRegisterMetaType<QSqlQuery>("QSqlQuery");
    DbManager::registerMetaTypes();
}
