/*
 * Registers with QML the C++ types its pages create and the types QML only follows through
 * pointers or properties. It also registers three per-engine singletons and the metatypes of
 * values that travel through queued signals or QVariant. It must run before an engine loads a
 * document importing these modules, since imports resolve against what is registered at that
 * moment.
 */
#include "app/qmlregistration.h"

#include "connectivity/ntpclient.h"
#include "connectivity/ntptest.h"
#include "connectivity/servertest.h"
#include "fiscal/drivercheck.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "logdb/dbmanager.h"
#include "logdb/extractlog.h"
#include "models/logcolumnsmodel.h"
#include "models/logtablemodel.h"
#include "models/sortfilterproxymodel.h"
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkform.h"
#include "network/wificonfig.h"
#include "settings/moduleform.h"
#include "ui/aboutinfo.h"
#include "ui/answeradvice.h"
#include "ui/diagnosis.h"
#include "ui/functionrequest.h"
#include "ui/headerbarcontroller.h"
#include "ui/logviewcontroller.h"
#include "ui/resultexport.h"
#include "ui/resultrows.h"
#include "ui/windowplacement.h"

#include <QSqlQuery>
#include <QtQml>

void registerQmlTypes()
{
    // Each call binds a C++ class to a module name, version 1.0 and the element name QML uses in
    // its imports and declarations.
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
    // Two models share one module name, so one import brings both.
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
    qmlRegisterType<HeaderBarController>("Orvo.Ui", 1, 0, "HeaderBarController");
    // The log viewer page: its controller makes the models the table shows.
    qmlRegisterType<LogViewController>("Orvo.Ui", 1, 0, "LogViewController");
    // Creating one in QML fails with the given message, but QML can still use one that the
    // controller hands over.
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
    // Whether a chosen driver library can be used, asked for by the module settings page.
    qmlRegisterSingletonType<DriverCheck>("Orvo.DriverCheck", 1, 0, "DriverCheck",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new DriverCheck; });
    qmlRegisterSingletonType<NetworkForm>("Orvo.NetworkForm", 1, 0, "NetworkForm",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new NetworkForm; });

    // Registering a type under its name lets its values be queued between threads and held in a
    // QVariant; DbManager registers the types it defines.
    qRegisterMetaType<QSqlQuery>("QSqlQuery");
    DbManager::registerMetaTypes();
    qRegisterMetaType<NtpReply>("NtpReply");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<FiscalResult>("FiscalResult");
    qRegisterMetaType<LogRecords>("LogRecords");
}
