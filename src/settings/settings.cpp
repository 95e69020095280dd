/*
 * Holds the module's configuration as properties that announce each change, filled from the
 * Register store when constructed. loadFromDb can replace most of them with the module-table row
 * of the current serial number, and save writes them back to Register and hands the same values to
 * ModulesTable as a row, with the activation code enciphered. The UF and certificate-type choices
 * are display strings such as "35 - SP - SÃO PAULO", and their setters keep the leading code
 * beside them. Active and linked reach Register as soon as they change; the other fields reach it
 * only through save.
 */
#include "settings/settings.h"

#include "logdb/log.h"
#include "logdb/modulestable.h"
#include "settings/register.h"
#include "settings/settingslog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QLocale>

namespace {
// The left column is the code that fills the %1 of the right one, so the constructor turns {"35",
// "%1 - SP - SÃO PAULO"} into "35 - SP - SÃO PAULO". That text before the first " - " is what
// setUfName keeps as the UF code.
const char* const kUfEntries[][2] = {
    {"11", "%1 - RO - RONDÔNIA"},
    {"12", "%1 - AC - ACRE"},
    {"13", "%1 - AM - AMAZONAS"},
    {"14", "%1 - RR - RORAIMA"},
    {"15", "%1 - PA - PARÁ"},
    {"16", "%1 - AP - AMAPÁ"},
    {"17", "%1 - TO - TOCANTINS"},
    {"21", "%1 - MA - MARANHÃO"},
    {"22", "%1 - PI - PIAUÍ"},
    {"23", "%1 - CE - CEARÁ"},
    {"24", "%1 - RN - RIO GRANDE DO NORTE"},
    {"25", "%1 - PB - PARAÍBA"},
    {"26", "%1 - PE - PERNAMBUCO"},
    {"27", "%1 - AL - ALAGOAS"},
    {"28", "%1 - SE - SERGIPE"},
    {"29", "%1 - BA - BAHIA"},
    {"31", "%1 - MG - MINAS GERAIS"},
    {"32", "%1 - ES - ESPIRITO SANTO"},
    {"33", "%1 - RJ - RIO DE JANEIRO"},
    {"35", "%1 - SP - SÃO PAULO"},
    {"41", "%1 - PR - PARANÁ"},
    {"42", "%1 - SC - SANTA CATARINA"},
    {"43", "%1 - RS - RIO GRANDE DO SUL"},
    {"50", "%1 - MS - MATO GROSSO DO SUL"},
    {"51", "%1 - MT - MATO GROSSO"},
    {"52", "%1 - GO - GOIÁS"},
    {"53", "%1 - DF - DISTRITO FEDERAL"},
};

// The split point of UF and certificate-type entries: the part before the first separator is the
// code, the next part is the UF abbreviation.
const QString kSeparator = QStringLiteral(" - ");
} // namespace

Settings::Settings(QObject* parent) : QObject(parent)
{
    // Sets the default locale for the whole process, not just for this object.
    QLocale::setDefault(QLocale(QLocale::Portuguese));
    m_build = QStringLiteral("%1 %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__));
    m_currentPathApplication = QCoreApplication::applicationDirPath();

    for (const auto& entry : kUfEntries)
        m_ufListName.append(QString::fromUtf8(entry[1]).arg(QLatin1String(entry[0])));
    m_certTypeList << QStringLiteral("1 - AC-SAT") << QStringLiteral("2 - ICP-Brasil");

    // Runs last, after both choice lists are filled. Its setters emit during construction, so
    // slots connected afterwards miss those signals and must read the properties themselves.
    loadFromRegister();
}

void Settings::setCnpj(const QString& cnpj)
{
    if (m_cnpj == cnpj)
        return;
    m_cnpj = cnpj;
    emit cnpjChanged(m_cnpj);
}

void Settings::setActivateCode(const QString& activateCode)
{
    if (m_activateCode == activateCode)
        return;
    m_activateCode = activateCode;
    emit activateCodeChanged(m_activateCode);
}

// Emits even when the value is unchanged. The code is set directly, without ufCodeChanged: "35 -
// SP - SÃO PAULO" gives "35", and an empty name gives an empty code.
void Settings::setUfName(const QString& ufName)
{
    qCDebug(lcSettings) << ufName;
    m_ufName = ufName;
    m_ufCode = ufName.split(kSeparator).first();
    emit ufNameChanged(m_ufName);
}

// Same scheme as setUfName: "2 - ICP-Brasil" gives the code "2", with no certTypeCodeChanged.
void Settings::setCertificateType(const QString& certificateType)
{
    qCDebug(lcSettings) << certificateType;
    m_certificateType = certificateType;
    m_certTypeCode = certificateType.split(kSeparator).first();
    emit certificateTypeChanged(m_certificateType);
}

void Settings::setUfListName(const QStringList& ufListName)
{
    if (m_ufListName == ufListName)
        return;
    m_ufListName = ufListName;
    emit ufListNameChanged(m_ufListName);
}

void Settings::setCertTypeList(const QStringList& certTypeList)
{
    if (m_certTypeList == certTypeList)
        return;
    m_certTypeList = certTypeList;
    emit certTypeListChanged(m_certTypeList);
}

void Settings::setCnpjSH(const QString& cnpjSH)
{
    if (m_cnpjSH == cnpjSH)
        return;
    m_cnpjSH = cnpjSH;
    emit cnpjSHChanged(m_cnpjSH);
}

void Settings::setCertTypeCode(const QString& certTypeCode)
{
    if (m_certTypeCode == certTypeCode)
        return;
    m_certTypeCode = certTypeCode;
    emit certTypeCodeChanged(m_certTypeCode);
}

void Settings::setUfCode(const QString& ufCode)
{
    if (m_ufCode == ufCode)
        return;
    m_ufCode = ufCode;
    emit ufCodeChanged(m_ufCode);
}

void Settings::setCnpjSignature(const QString& cnpjSignature)
{
    if (m_cnpjSignature == cnpjSignature)
        return;
    m_cnpjSignature = cnpjSignature;
    emit cnpjSignatureChanged(m_cnpjSignature);
}

// Unlike most setters, this one writes to Register at once, so save does not write it.
void Settings::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Register::saveActiveModule(m_active);
    emit activeChanged(m_active);
}

void Settings::setLinked(bool linked)
{
    if (m_linked == linked)
        return;
    m_linked = linked;
    Register::saveLinkedModule(m_linked);
    emit linkedChanged(m_linked);
}

void Settings::setSerialNumberList(const QStringList& serialNumberList)
{
    if (m_serialNumberList == serialNumberList)
        return;
    m_serialNumberList = serialNumberList;
    emit serialNumberListChanged(m_serialNumberList);
}

// No equality guard: the signal fires on every call, even with the same serial.
void Settings::setSerialNumber(const QString& serialNumber)
{
    m_serialNumber = serialNumber;
    qCDebug(lcSettings) << m_serialNumber;
    emit serialNumberChanged(m_serialNumber);
}

void Settings::setLogDllPath(const QString& logDllPath)
{
    if (m_logDllPath == logDllPath)
        return;
    m_logDllPath = logDllPath;
    emit logDllPathChanged(m_logDllPath);
}

void Settings::setDllPath(const QString& dllPath)
{
    if (m_dllPath == dllPath)
        return;
    m_dllPath = dllPath;
    emit dllPathChanged(m_dllPath);
}

void Settings::setManufactorer(const QString& manufactorer)
{
    if (m_manufactorer == manufactorer)
        return;
    m_manufactorer = manufactorer;
    emit manufactorerChanged(m_manufactorer);
}

void Settings::setBuild(const QString& build)
{
    if (m_build == build)
        return;
    m_build = build;
    emit buildChanged(m_build);
}

void Settings::setIntegrator(bool integrator)
{
    if (m_integrator == integrator)
        return;
    m_integrator = integrator;
    emit integratorChanged(m_integrator);
}

void Settings::setCurrentPathApplication(const QString& currentPathApplication)
{
    if (m_currentPathApplication == currentPathApplication)
        return;
    m_currentPathApplication = currentPathApplication;
    emit currentPathApplicationChanged(m_currentPathApplication);
}

// An empty serial makes getAllDataModule return every row, so the list offers the serial of each
// saved module; a row without that column adds an empty string.
void Settings::loadFromRegister()
{
    const QJsonArray rows = getAllDataModule(QString());
    qCDebug(lcSettings) << maskedRows(rows);

    QStringList serials;
    for (const QJsonValue& row : rows)
        serials.append(row.toObject().value(QStringLiteral("serialnumber")).toString());
    setSerialNumberList(serials);

    setActivateCode(Register::readActivationCode());
    setCnpj(Register::readCnpjCompany());
    setCnpjSH(Register::readCnpjSH());
    setCnpjSignature(Register::readCnpjSignature());
    setCertificateType(Register::readCertType());
    setUfName(Register::readUfFed());
    setActive(Register::readActiveModule());
    setLinked(Register::readLinkedModule());
    setSerialNumber(Register::readSerialNumber());
    setLogDllPath(Register::readLogDllPath());
    setDllPath(Register::readDllPath());
    setManufactorer(Register::readManufactorer());
    setIntegrator(Register::readIntegratorFlag());
}

// The active, linked and integrator flags are not in the row and keep their Register values.
void Settings::loadFromDb()
{
    // An empty serial would select every saved module and load whichever came first.
    if (m_serialNumber.isEmpty()) {
        qCDebug(lcSettings) << "no serial number: nothing to load";
        return;
    }
    const QJsonArray rows = getAllDataModule(m_serialNumber);
    qCDebug(lcSettings) << maskedRows(rows);
    if (rows.isEmpty())
        return;

    // Only the first matching row is used when one serial has several.
    const QJsonObject row = rows.first().toObject();
    const auto text = [&row](const char* column) { return row.value(QLatin1String(column)).toString(); };
    // The module history keeps the code enciphered like the settings store does; a row written
    // in clear is taken as it is.
    QString code = text("activatecode");
    // The key fits in int without change because it is below 2^31. On failure decryptValue leaves
    // its output untouched, so a code stored in clear passes through unchanged.
    Register::decryptValue(code, code, static_cast<int>(Register::kSettingsKey));
    setActivateCode(code);
    setCnpj(text("cnpjcompany"));
    setCnpjSH(text("cnpjswhouse"));
    setCnpjSignature(text("signature"));
    setUfName(text("uf"));
    setCertificateType(text("typecert"));
    setSerialNumber(text("serialnumber"));
    setManufactorer(text("manufactorer"));
    setLogDllPath(text("logdllpath"));
    setDllPath(text("dllpath"));
}

// The fields are written to Register one by one; active and linked are missing because their
// setters already wrote them.
void Settings::save()
{
    qCDebug(lcSettings) << (m_integrator ? "true" : "false");
    Register::saveSerialNumber(m_serialNumber);
    Register::saveActivationCode(m_activateCode);
    Register::saveCnpjCompany(m_cnpj);
    Register::saveCnpjSH(m_cnpjSH);
    Register::saveCertType(m_certificateType);
    Register::saveUfFed(m_ufName);
    Register::saveCnpjSignature(m_cnpjSignature);
    Register::saveLogDllPath(m_logDllPath);
    Register::saveManufactorer(m_manufactorer);
    Register::saveDllPath(m_dllPath);
    Register::saveIntegratorFlag(m_integrator);

    // The module table's writer refuses a row without a serial number. The activation code goes
    // in enciphered: the database is no place for it in clear.
    QString storedCode;
    Register::encryptValue(m_activateCode, storedCode, static_cast<int>(Register::kSettingsKey));
    emit ModulesTable::instance()->module(m_serialNumber, m_manufactorer, storedCode, m_cnpj, m_cnpjSH,
                                          m_certificateType, m_ufName, m_cnpjSignature, m_logDllPath, m_dllPath);
}

// Returns an empty string when nothing matches, and also for an empty input, which the substring
// pass would otherwise match against the first entry.
QString Settings::ufEntryFor(const QString& uf) const
{
    // An exact code or abbreviation wins, so "SP" is São Paulo and not the first entry that
    // happens to contain those letters (Espírito Santo).
    if (uf.isEmpty())
        return QString();
    // Exact pass: "SP" splits "35 - SP - SÃO PAULO" into "35", "SP", "SÃO PAULO" and matches part
    // 1. A missing part gives an empty string from value().
    for (const QString& entry : qAsConst(m_ufListName)) {
        const QStringList parts = entry.split(kSeparator);
        if (parts.value(0) == uf || parts.value(1) == uf)
            return entry;
    }
    // Substring pass for anything else: "BAHIA" finds "29 - BA - BAHIA". Here "SP" would already
    // match "32 - ES - ESPIRITO SANTO", which is why the exact pass comes first.
    for (const QString& entry : qAsConst(m_ufListName)) {
        if (entry.contains(uf))
            return entry;
    }
    return QString();
}

void Settings::saveUF(const QString& uf)
{
    // An unmatched uf becomes an empty entry, which is saved and shown as such, clearing the
    // previous choice.
    const QString chosen = ufEntryFor(uf);
    qCDebug(lcSettings) << chosen;
    // Writes to Register at once rather than waiting for save.
    Register::saveUfFed(chosen);
    setUfName(chosen);
}

QString Settings::moduleTable() const
{
    return Log::instance()->getTableByName(DbManager::ModuleTable);
}

QJsonArray Settings::getAllDataModule(const QString& serial)
{
    const QString table = moduleTable();
    // Without a module table the result is empty, so callers see no modules and make no query.
    if (table.isEmpty())
        return QJsonArray();
    if (serial.isEmpty()) {
        const QString query = QStringLiteral("SELECT * FROM %1").arg(table);
        qCDebug(lcSettings) << query;
        return Log::instance()->getResultTable(query);
    }
    const QString query = QStringLiteral("SELECT * FROM %1 WHERE serialnumber=?").arg(table);
    qCDebug(lcSettings) << query << serial;
    // The serial is bound as a parameter, not pasted into the query text.
    return Log::instance()->getResultTable(query, QVariantList{serial});
}

QJsonArray Settings::getCurrentModule()
{
    const QString table = moduleTable();
    if (table.isEmpty())
        return QJsonArray();
    // seq is only the ring slot and restarts once the ids pass the ring size; id keeps growing.
    const QString query = QStringLiteral("SELECT * FROM %1 order by id desc limit 1").arg(table);
    qCDebug(lcSettings) << "select";
    qCDebug(lcSettings) << query;
    // At most one row: the one with the highest id.
    return Log::instance()->getResultTable(query);
}

QJsonArray Settings::maskedRows(const QJsonArray& rows)
{
    QJsonArray masked;
    for (const QJsonValue& value : rows) {
        QJsonObject row = value.toObject();
        const QString column = QStringLiteral("activatecode");
        // Rows without the column pass unchanged. Only the copy for the debug line is masked; the
        // caller's rows keep the code.
        if (row.contains(column))
            row.insert(column, Register::maskSecret(row.value(column).toString()));
        masked.append(row);
    }
    return masked;
}
