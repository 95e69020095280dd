#include "qmlregistration.h"

#include "dbmanager.h"
#include "extractlog.h"
#include "fiscalcode.h"
#include "fiscalmodule.h"
#include "ntpclient.h"
#include "ntptest.h"
#include "servertest.h"
#include "sortfilterproxymodel.h"
#include "aboutinfo.h"
#include "functionrequest.h"
#include "resultexport.h"
#include "resultrows.h"
#include "windowplacement.h"

#include <QSqlQuery>
#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
    qmlRegisterType<SortFilterProxyModel>("org.qtproject.example", 1, 0, "SortFilterProxyModel");
    qmlRegisterType<ExtractLog>("ExtractLog", 1, 0, "ExtractLog");
    qmlRegisterType<NtpTest>("NtpTest", 1, 0, "NtpTest");
    qmlRegisterType<ServerTest>("ServerTest", 1, 0, "ServerTest");
    qmlRegisterType<FiscalModule>("Orvo.FiscalModule", 1, 0, "FiscalModule");

    // The main window and the functions page.
    qmlRegisterType<FunctionRequest>("Orvo.Ui", 1, 0, "FunctionRequest");
    qmlRegisterType<ResultRows>("Orvo.Ui", 1, 0, "ResultRows");
    qmlRegisterType<ResultExport>("Orvo.Ui", 1, 0, "ResultExport");
    qmlRegisterType<WindowPlacement>("Orvo.Ui", 1, 0, "WindowPlacement");
    qmlRegisterType<AboutInfo>("Orvo.Ui", 1, 0, "AboutInfo");

    qRegisterMetaType<QSqlQuery>("QSqlQuery");
    DbManager::registerMetaTypes();
    qRegisterMetaType<NtpReply>("NtpReply");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<FiscalResult>("FiscalResult");
}
