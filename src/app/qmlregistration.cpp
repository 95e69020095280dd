#include "qmlregistration.h"

#include "aboutinfo.h"
#include "answeradvice.h"
#include "dbmanager.h"
#include "extractlog.h"
#include "fiscalcode.h"
#include "fiscalmodule.h"
#include "functionrequest.h"
#include "gprsconfig.h"
#include "lanconfig.h"
#include "logcolumnsmodel.h"
#include "logtablemodel.h"
#include "logviewcontroller.h"
#include "moduleform.h"
#include "networkform.h"
#include "ntpclient.h"
#include "ntptest.h"
#include "diagnosis.h"
#include "resultexport.h"
#include "resultrows.h"
#include "servertest.h"
#include "sortfilterproxymodel.h"
#include "wificonfig.h"
#include "windowplacement.h"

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

    // The main window and the functions page.
    qmlRegisterType<FunctionRequest>("Orvo.Ui", 1, 0, "FunctionRequest");
    qmlRegisterType<ResultRows>("Orvo.Ui", 1, 0, "ResultRows");
    qmlRegisterType<ResultExport>("Orvo.Ui", 1, 0, "ResultExport");
    qmlRegisterType<Diagnosis>("Orvo.Ui", 1, 0, "Diagnosis");
    qmlRegisterType<WindowPlacement>("Orvo.Ui", 1, 0, "WindowPlacement");
    qmlRegisterType<AboutInfo>("Orvo.Ui", 1, 0, "AboutInfo");
    qmlRegisterType<AnswerAdvice>("Orvo.Ui", 1, 0, "AnswerAdvice");
    // The log viewer page: its controller makes the models the table shows.
    qmlRegisterType<LogViewController>("Orvo.Ui", 1, 0, "LogViewController");
    qmlRegisterUncreatableType<LogColumnsModel>("Orvo.Ui", 1, 0, "LogColumnsModel",
                                                QStringLiteral("made by LogViewController"));

    // The network settings' parts are reached through g_network; QML must know their types to
    // follow its pointers, but only g_network makes them.
    const QString networkPart = QStringLiteral("made by g_network");
    qmlRegisterUncreatableType<LanConfig>("Orvo.Network", 1, 0, "LanConfig", networkPart);
    qmlRegisterUncreatableType<WifiConfig>("Orvo.Network", 1, 0, "WifiConfig", networkPart);
    qmlRegisterUncreatableType<GprsConfig>("Orvo.Network", 1, 0, "GprsConfig", networkPart);
    // The rules behind the two settings forms, one instance per engine.
    qmlRegisterSingletonType<ModuleForm>("Orvo.ModuleForm", 1, 0, "ModuleForm",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* { return new ModuleForm; });
    qmlRegisterSingletonType<NetworkForm>("Orvo.NetworkForm", 1, 0, "NetworkForm",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new NetworkForm; });

    qRegisterMetaType<QSqlQuery>("QSqlQuery");
    DbManager::registerMetaTypes();
    qRegisterMetaType<NtpReply>("NtpReply");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<FiscalResult>("FiscalResult");
    qRegisterMetaType<LogRecords>("LogRecords");
}
