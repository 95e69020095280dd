#include "qmlregistration.h"

#include "fiscalcode.h"
#include "fiscalmodule.h"
#include "ntpclient.h"
#include "ntptest.h"
#include "servertest.h"

#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
    qmlRegisterType<NtpTest>("NtpTest", 1, 0, "NtpTest");
    qmlRegisterType<ServerTest>("ServerTest", 1, 0, "ServerTest");
    qmlRegisterType<FiscalModule>("Orvo.FiscalModule", 1, 0, "FiscalModule");

    qRegisterMetaType<NtpReply>("NtpReply");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<FiscalResult>("FiscalResult");
}
