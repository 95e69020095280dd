#include "qmlregistration.h"

#include "fiscalcode.h"
#include "ntpclient.h"
#include "ntptest.h"
#include "servertest.h"

#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<FiscalCode>("Orvo.FiscalCode", 1, 0, "FiscalCode");
    qmlRegisterType<NtpTest>("NtpTest", 1, 0, "NtpTest");
    qmlRegisterType<ServerTest>("ServerTest", 1, 0, "ServerTest");

    qRegisterMetaType<NtpReply>("NtpReply");
    qRegisterMetaType<QHostAddress>("QHostAddress");
}
