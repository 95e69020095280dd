// Writes a ready demo module into the settings store of the current user (the demo script
// points XDG_CONFIG_HOME at out/demo/), so the program starts against the substitute driver
// with nothing to type. Only values that are still empty are filled: a technician's edits in
// the demo survive the next run.
#include "network/gprsconfig.h"
#include "network/lanconfig.h"
#include "network/networkconfig.h"
#include "network/wificonfig.h"
#include "process/identity.h"
#include "settings/register.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <functional>

namespace {
// The serial number's two check digits, as the settings dialog completes them.
QString withCheckDigit(const QString& digits, int positions)
{
    int sum = 0;
    for (const QChar& c : digits) {
        sum += c.digitValue() * positions;
        if (--positions < 2)
            positions = 9;
    }
    const int rest = sum % 11;
    return digits + QString::number(rest < 2 ? 0 : 11 - rest);
}

void fill(const std::function<QString()>& read, const std::function<void(const QString&)>& save, const QString& value)
{
    if (read().isEmpty())
        save(value);
}

void fillNetwork()
{
    QSettings store;
    const bool lanEnableMissing = !store.contains(QStringLiteral("GROUP_NETWORK/LAN_ENABLE"));
    const bool lanTypeMissing = !store.contains(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_LAN/LAN_TYPE"));

    NetworkConfig network;
    if (lanEnableMissing)
        network.lanConfig()->setEnable(true);
    if (lanTypeMissing)
        network.lanConfig()->setLanType(QStringLiteral("DHCP"));
    if (!store.contains(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_WIFI/LAN_TYPE")))
        network.wifiConfig()->lanConfig()->setLanType(QStringLiteral("DHCP"));
    if (!store.contains(QStringLiteral("GROUP_NETWORK/GROUP_NETWORK_WIFI/PRIVACY")))
        network.wifiConfig()->setPrivacy(QStringLiteral("WPA2-PERSONAL"));
    // Every other value keeps what the store gave (its own or the default), so saving is harmless.
    network.saveData();
}
} // namespace

int main(int argc, char** argv)
{
    Identity::apply();
    QCoreApplication app(argc, argv);

    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        err << "usage: orvo-demo-profile <driver library>\n";
        return 2;
    }
    const QString driver = QDir(args.at(1)).absolutePath();
    const QString logFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Central Orvo/logs");
    QDir().mkpath(logFolder);

    const QString serial = withCheckDigit(withCheckDigit(QStringLiteral("900004019"), 10), 11);
    fill(Register::readSerialNumber, Register::saveSerialNumber, serial.left(9) + QLatin1Char('-') + serial.mid(9));
    fill(Register::readManufactorer, Register::saveManufactorer, QStringLiteral("NB-ORBITAL"));
    fill(Register::readDllPath, Register::saveDllPath, driver);
    fill(Register::readLogDllPath, Register::saveLogDllPath, logFolder);
    fill(Register::readActivationCode, Register::saveActivationCode, QStringLiteral("12345678"));
    fill(Register::readCnpjCompany, Register::saveCnpjCompany, QStringLiteral("61.099.008/0001-41"));
    fill(Register::readCnpjSH, Register::saveCnpjSH, QStringLiteral("16.716.114/0001-72"));
    // A signature of the length the module expects, so the demo can link without typing one.
    fill(Register::readCnpjSignature, Register::saveCnpjSignature,
         QString::fromLatin1(QByteArray("Ativador Orvo demo: software house 16716114000172, shop 61099008000141. ")
                                 .repeated(4)
                                 .toBase64()
                                 .left(344)));
    fill(Register::readCertType, Register::saveCertType, QStringLiteral("1 - AC-SAT"));
    fill(Register::readUfFed, Register::saveUfFed, QStringLiteral("35 - SP - SÃO PAULO"));
    fillNetwork();

    QTextStream(stdout) << "demo profile ready: module " << Register::readSerialNumber() << ", driver "
                        << Register::readDllPath() << "\n";
    return 0;
}
