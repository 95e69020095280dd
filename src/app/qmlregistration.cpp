#include "qmlregistration.h"

#include "dbmanager.h"
#include "extractlog.h"
#include "fiscalcode.h"
#include "fiscalmodule.h"
#include "logtablemodel.h"
#include "ntpclient.h"
#include "ntptest.h"
#include "servertest.h"
#include "sortfilterproxymodel.h"

#include <QSqlQuery>
#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
    qmlRegisterType<SortFilterProxyModel>("org.qtproject.example", 1, 0, "SortFilterProxyModel");
    qmlRegisterType<LogTableModel>("org.qtproject.example", 1, 0, "LogTableModel");
    qmlRegisterType<ExtractLog>("ExtractLog", 1, 0, "ExtractLog");
    qmlRegisterType<NtpTest>("NtpTest", 1, 0, "NtpTest");
    qmlRegisterType<ServerTest>("ServerTest", 1, 0, "ServerTest");
    qmlRegisterType<FiscalModule>("Orvo.FiscalModule", 1, 0, "FiscalModule");

    qRegisterMetaType<QSqlQuery>("QSqlQuery");
    DbManager::registerMetaTypes();
    qRegisterMetaType<NtpReply>("NtpReply");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<FiscalResult>("FiscalResult");
    qRegisterMetaType<LogRecords>("LogRecords");
}
