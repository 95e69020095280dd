/*
 * Simulates a SAT fiscal module. Each public operation takes a session number and its arguments,
 * then passes the shared gate admit, which handles the plan's busy answers, the session range,
 * activation and activation-code checks. It then updates the in-memory SimState and returns a
 * pipe-separated answer that starts with the six-digit session. The state lives as one JSON file
 * in a folder named by an environment variable or taken from the generic data location. sync
 * notices a new folder or a file changed from outside and reloads it, and load falls back to a
 * factory reset when the file is missing or unreadable. Log entries go through addLog, which calls
 * changed(), and commit then writes at once; session answers kept by rememberSession only set the
 * dirty flag and are written by sync or commit at most every 250 ms, or by flush on destruction.
 * Sale and cancellation XML documents are completed with a generated 44-digit access key and a
 * hash-based Signature element, then returned in base64.
 */
#include "simmodule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QtDebug>

namespace {

// Written as "version" on every save; load does not read it back.
const int kStateVersion = 1;
// Cap on remembered session answers; both load and rememberSession drop the oldest entries (front
// of the list) beyond it.
const int kKeptSessions = 100;
// Cap on stored log lines, enforced on load and in addLog by dropping from the front.
const int kKeptLogLines = 2000;
// Milliseconds that must pass since the last write before held-back session answers are saved by
// sync or commit.
const qint64 kSaveInterval = 250;
const char* kStateFile = "state.json";
// Fourteen-digit stamp used for log lines, answer dates and the suffix of a set-aside damaged
// file.
const char* kStamp = "yyyyMMddhhmmss";

const char* kWrongCode = "Código de ativação inválido";
const char* kNotActivated = "SAT ainda não ativado";
const char* kValidation = "Erro de validação do conteúdo";
// Highest session number admit accepts for the families that check the range; 0 and anything above
// this are refused there.
const int kLastSession = 999999;

// Zero-pads to six digits, e.g. 42 gives "000042", so every answer starts with a fixed-width
// session field.
QString sessionText(int session)
{
    return QString::asprintf("%06d", session);
}

// Joins the padded session and the fields with pipes; empty fields keep their separators so
// positions stay fixed, e.g. session 42 with {"08000", "SAT em operação", "", ""} gives
// "000042|08000|SAT em operação||".
QByteArray answer(int session, const QStringList& fields)
{
    return (sessionText(session) + QLatin1Char('|') + fields.join(QLatin1Char('|'))).toUtf8();
}

QString now()
{
    return QDateTime::currentDateTime().toString(QLatin1String(kStamp));
}

// An invalid date, such as a transmission that never happened, becomes an empty field rather than
// a bogus stamp.
QString stampOf(const QDateTime& when)
{
    return when.isValid() ? when.toString(QLatin1String(kStamp)) : QString();
}

// Needs both the exact length and ASCII digits only; since the pattern needs at least one digit,
// an empty text fails even for length 0.
bool isDigits(const QString& text, int length)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return text.size() == length && digits.match(text).hasMatch();
}

// An empty text also passes, because there is no character to reject it.
bool allZeros(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Accepts only the 27 two-digit codes listed; any other value, including 0, is refused.
bool validUf(int uf)
{
    static const int codes[] = {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27,
                                28, 29, 31, 32, 33, 35, 41, 42, 43, 50, 51, 52, 53};
    for (int code : codes)
        if (code == uf)
            return true;
    return false;
}

bool validIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255)
            return false;
    }
    return true;
}

// Log texts are one line without the field separator, whatever the caller passed.
QString logSafe(QString text)
{
    // The pipe separates log fields (and answer fields), so keeping it out of the text keeps every
    // stored line at exactly four fields.
    text.replace(QLatin1Char('|'), QLatin1Char('/'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Mod-11 check digit of the access key (weights 2 to 9 from the right).
int keyCheckDigit(const QString& digits)
{
    int sum = 0;
    int weight = 2;
    // Walks from the last digit leftwards, so the rightmost digit always gets weight 2.
    for (int i = digits.size() - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        // Weights cycle 2,3,…,9 and then start again at 2 for longer keys such as the 43-digit
        // body built by nextKey.
        weight = weight == 9 ? 2 : weight + 1;
    }
    // Remainders 0 and 1 would give 11 and 10, so both map to 0; e.g. "12" gives 2×2 + 1×3 = 7,
    // and 11 − 7 = 4.
    const int dv = 11 - sum % 11;
    return dv >= 10 ? 0 : dv;
}

// Reads one interface document: <config> holding flat elements. False when it is not that.
bool readConfig(const QString& xml, QMap<QString, QString>* fields)
{
    QXmlStreamReader reader(xml);
    // The root element must be config; any other root, or no element at all, makes the whole
    // document unusable.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("config"))
        return false;
    // Each child's text is stored under its tag name, and a repeated tag overwrites the earlier
    // value in the map.
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        // readElementText reports an error when a child holds nested elements, so only flat
        // children are accepted.
        const QString text = reader.readElementText();
        if (reader.hasError())
            return false;
        fields->insert(name, text);
    }
    // Reads to the end so that broken markup after the last child still makes the result false;
    // fields may already be partly filled when false is returned.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Returns an empty string when the interface document is acceptable; otherwise returns the reason
// for the first check that fails, in the order below.
QString configProblem(const QString& xml)
{
    QMap<QString, QString> f;
    if (!readConfig(xml, &f))
        return QStringLiteral("XML de configuração ilegível");
    const QString inter = f.value(QStringLiteral("tipoInter"));
    // The interface type must be exactly one of the three listed values; a missing element reads
    // as empty and is refused.
    if (inter != QLatin1String("ETHE") && inter != QLatin1String("WIFI") && inter != QLatin1String("GPR1"))
        return QStringLiteral("tipoInter desconhecido");
    const QString lan = f.value(QStringLiteral("tipoLan"));
    if (lan != QLatin1String("DHCP") && lan != QLatin1String("IPFIX"))
        return QStringLiteral("tipoLan desconhecido");
    // A fixed address needs valid IP, mask and gateway, while both DNS entries may be absent or
    // empty but must be valid when given.
    if (lan == QLatin1String("IPFIX")) {
        for (const char* name : {"lanIP", "lanMask", "lanGW"})
            if (!validIpv4(f.value(QLatin1String(name))))
                return QStringLiteral("%1 inválido").arg(QLatin1String(name));
        for (const char* name : {"lanDNS1", "lanDNS2"})
            if (f.contains(QLatin1String(name)) && !f.value(QLatin1String(name)).isEmpty() &&
                !validIpv4(f.value(QLatin1String(name))))
                return QStringLiteral("%1 inválido").arg(QLatin1String(name));
    }
    const QString proxy = f.value(QStringLiteral("proxy"));
    // The proxy mode must be exactly "0", "1" or "2"; a missing proxy element reads as empty and
    // is refused.
    if (proxy != QLatin1String("0") && proxy != QLatin1String("1") && proxy != QLatin1String("2"))
        return QStringLiteral("proxy inválido");
    // Any mode other than 0 needs a proxy address and a port of 1..65535, e.g. proxy_porta "8080"
    // passes and "70000" fails.
    if (proxy != QLatin1String("0")) {
        bool ok = false;
        const int port = f.value(QStringLiteral("proxy_porta")).toInt(&ok);
        if (f.value(QStringLiteral("proxy_ip")).isEmpty() || !ok || port < 1 || port > 65535)
            return QStringLiteral("proxy sem endereço ou porta");
    }
    // Only a Wi-Fi interface requires an SSID; the other interface types ignore it.
    if (inter == QLatin1String("WIFI") && f.value(QStringLiteral("SSID")).isEmpty())
        return QStringLiteral("SSID vazio");
    return QString();
}

// Returns a null element when none exists; asking a null node for a child also gives null, so
// chains such as childText(dest, "CNPJ") yield an empty string when dest is missing.
QDomElement child(const QDomNode& parent, const char* name)
{
    return parent.firstChildElement(QLatin1String(name));
}

QString childText(const QDomNode& parent, const char* name)
{
    return child(parent, name).text().trimmed();
}

// Replaces an existing element in place so it keeps its position; a new element goes first or last
// depending on the flag.
void setChild(QDomDocument& doc, QDomElement parent, const char* name, const QString& value, bool first = false)
{
    QDomElement existing = child(parent, name);
    QDomElement element = doc.createElement(QLatin1String(name));
    element.appendChild(doc.createTextNode(value));
    if (!existing.isNull())
        parent.replaceChild(element, existing);
    else if (first)
        parent.insertBefore(element, QDomNode());
    else
        parent.appendChild(element);
}

// Always two decimals with a dot, e.g. 12.5 gives "12.50", which also feeds the QR hash.
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// Sums the vProd of every det item; where vProd is missing or unparsable, it uses qCom × vUnCom
// instead, with unparsable numbers counting as 0. For example, an item with vProd 10.00 and
// another with qCom 2 and vUnCom 3.5 total 17.00.
double saleTotal(const QDomElement& infCFe)
{
    double total = 0;
    for (QDomElement det = child(infCFe, "det"); !det.isNull(); det = det.nextSiblingElement(QStringLiteral("det"))) {
        const QDomElement prod = child(det, "prod");
        bool ok = false;
        const double vProd = childText(prod, "vProd").toDouble(&ok);
        if (ok) {
            total += vProd;
            continue;
        }
        total += childText(prod, "qCom").toDouble() * childText(prod, "vUnCom").toDouble();
    }
    return total;
}

// A stand-in for the module's signature: a digest of the signed part, so the document visibly
// changes with its content, in the element shape of an XML signature.
void appendSignature(QDomDocument& doc, const QDomElement& signedPart, const QString& serial)
{
    QString body;
    QTextStream stream(&body);
    // Serialised with indent -1, so no layout whitespace is added and the digest follows the
    // element's content.
    signedPart.save(stream, -1);
    // SHA-256 of the signed part gives the DigestValue; SHA-512 of that digest plus the serial, in
    // base64 (88 characters) repeated four times, gives a 352-character SignatureValue.
    const QByteArray digest = QCryptographicHash::hash(body.toUtf8(), QCryptographicHash::Sha256).toBase64();
    const QByteArray value =
        QCryptographicHash::hash(digest + serial.toUtf8(), QCryptographicHash::Sha512).toBase64().repeated(4);

    QDomElement signature = doc.createElement(QStringLiteral("Signature"));
    signature.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#"));
    QDomElement info = doc.createElement(QStringLiteral("SignedInfo"));
    QDomElement reference = doc.createElement(QStringLiteral("Reference"));
    // Points at the signed part's Id, so callers must set the Id before calling; signSale and
    // cancelarUltimaVenda both do.
    reference.setAttribute(QStringLiteral("URI"), QLatin1Char('#') + signedPart.attribute(QStringLiteral("Id")));
    QDomElement digestValue = doc.createElement(QStringLiteral("DigestValue"));
    digestValue.appendChild(doc.createTextNode(QString::fromLatin1(digest)));
    reference.appendChild(digestValue);
    info.appendChild(reference);
    signature.appendChild(info);
    QDomElement signatureValue = doc.createElement(QStringLiteral("SignatureValue"));
    signatureValue.appendChild(doc.createTextNode(QString::fromLatin1(value)));
    signature.appendChild(signatureValue);
    // Appended as the last child of the root element, after infCFe.
    doc.documentElement().appendChild(signature);
}

QString documentBase64(const QDomDocument& doc)
{
    // The whole document, serialised without indentation and base64-encoded, so it cannot contain
    // a pipe that would split the answer.
    return QString::fromLatin1(doc.toByteArray(-1).toBase64());
}

QJsonArray stringsToJson(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

// A value that is not an array gives an empty list, and items that are not strings become empty
// strings.
QStringList jsonToStrings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

// Empty or malformed text gives an invalid date, which writeNow saves as an empty string and
// stampOf turns into an empty field.
QDateTime dateOf(const QJsonValue& value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODate);
}

} // namespace

SimModule::SimModule() = default;

SimModule::~SimModule()
{
    // Writes any held-back changes when the module object goes away, subject to the folder check
    // in flush.
    flush();
}

// Acts only on the dirty flag; it writes at once, without waiting for the save interval.
void SimModule::flush()
{
    // A folder that vanished was removed on purpose (a reset, a test's temporary folder):
    // held-back answers are not worth bringing it back.
    if (m_dirty && QFileInfo::exists(m_folder))
        writeNow();
}

// Read again on every sync, so changing the environment variable between calls makes the next sync
// switch to a different module's folder.
QString SimModule::stateFolder()
{
    const QString configured = QString::fromLocal8Bit(qgetenv("ORVO_SIM_STATE_DIR"));
    if (!configured.isEmpty())
        return configured;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Falls back to a folder under the home directory when the platform reports no generic data
    // location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/orvo-satsim");
}

bool SimModule::validCnpj(const QString& cnpj)
{
    // Rejects anything that is not 14 digits, and also rejects a run of one repeated digit, which
    // would otherwise pass the check-digit test.
    if (!isDigits(cnpj, 14) || cnpj.count(cnpj.at(0)) == 14)
        return false;
    // Computes the check digit over the first count digits, with weights starting at count − 7 (5
    // for 12 digits, 6 for 13), falling to 2 and then wrapping to 9.
    auto digit = [&cnpj](int count) {
        int sum = 0;
        int weight = count - 7;
        for (int i = 0; i < count; ++i) {
            sum += cnpj.at(i).digitValue() * weight;
            weight = weight == 2 ? 9 : weight - 1;
        }
        const int rest = sum % 11;
        // Remainder below 2 gives 0, otherwise 11 minus the remainder, e.g. a remainder of 3 gives
        // 8.
        return rest < 2 ? 0 : 11 - rest;
    };
    // The 13th digit is checked over the first 12, and the 14th over the first 13, which include
    // the 13th.
    return digit(12) == cnpj.at(12).digitValue() && digit(13) == cnpj.at(13).digitValue();
}

QString SimModule::statePath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(kStateFile);
}

void SimModule::sync()
{
    // Entry point before operations: it switches folders, reloads after outside changes and
    // performs throttled writes.
    const QString folder = stateFolder();
    if (!m_loaded || folder != m_folder) {
        // Pending changes are written to the old folder before switching, so they are not lost or
        // carried into the new module.
        flush();
        m_folder = folder;
        m_busyOrigin.clear(); // another module: not busy with this one's operation
        m_busyLeft = 0;
        load();
        return;
    }
    const QFileInfo info(statePath());
    // The file counts as replaced when its time or size differs from what was last seen, or when
    // it is gone after having been seen, e.g. deleted by hand; a deleted file then makes load
    // start a factory reset.
    const bool replaced = info.exists() ? info.lastModified() != m_fileStamp || info.size() != m_fileSize : m_sawFile;
    if (replaced) {
        // Another process (or a technician deleting the file) changed the module. What this one
        // holds back is only session answers; they are laid over the module as it now is.
        const QVector<SimSession> pending = m_pendingSessions;
        load();
        for (const SimSession& session : pending)
            rememberSession(session.number, session.answer);
    }
    // Only written here after the timer has been started by an earlier write; before that, commit
    // handles the first write.
    if (m_dirty && m_sinceWrite.isValid() && m_sinceWrite.elapsed() >= kSaveInterval)
        writeNow();
}

void SimModule::factoryReset()
{
    // Discards everything, including activation, link and sessions, and writes at once so the file
    // reflects the new module.
    m_state = SimState();
    addLog(QStringLiteral("SAT"), QStringLiteral("INFO"), QStringLiteral("Módulo novo, ainda não ativado"));
    writeNow();
}

void SimModule::load()
{
    // All tracking flags are reset before reading, so a reload drops any unsaved in-memory changes
    // apart from what the caller replays.
    m_loaded = true;
    m_state = SimState();
    m_dirty = false;
    m_changed = false;
    m_pendingSessions.clear();
    m_sawFile = false;
    QFile file(statePath());
    // A missing file means a new module: factoryReset writes a fresh file immediately.
    if (!file.exists()) {
        factoryReset();
        return;
    }
    QJsonParseError error{};
    QJsonDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    const QJsonObject o = doc.object();
    // The file is treated as damaged when it does not parse, is not an object, or lacks a string
    // serial.
    if (doc.isNull() || !doc.isObject() || !o.value(QStringLiteral("serial")).isString()) {
        // Keep the damaged file for whoever wants to look at it, and go on as a new module.
        const QString aside = statePath() + QStringLiteral(".damaged-") + now();
        QFile::remove(aside);
        const bool moved = QFile::rename(statePath(), aside);
        qWarning().noquote() << "[satsim] damaged state file" << statePath() << "set aside as"
                             << (moved ? aside : QStringLiteral("(could not move it)"));
        m_state = SimState();
        addLog(QStringLiteral("SAT"), QStringLiteral("ALERTA"),
               QStringLiteral("Estado danificado; o módulo recomeça como novo"));
        // The fresh state is written over the damaged path; when that succeeds, writeNow records
        // the new file as seen.
        writeNow();
        if (!moved && !m_sawFile) {
            // Neither moved nor replaced: remember it as seen, so it is not read again every call.
            const QFileInfo damaged(statePath());
            m_fileStamp = damaged.lastModified();
            m_fileSize = damaged.size();
            m_sawFile = true;
        }
        return;
    }

    SimState& s = m_state;
    s.serial = o.value(QStringLiteral("serial")).toString();
    s.activated = o.value(QStringLiteral("activated")).toBool();
    s.activationCode = o.value(QStringLiteral("activationCode")).toString();
    // toString with a default keeps SimState's own emergency code when the key is missing or not a
    // string; the same applies to softwareVersion below.
    s.emergencyCode = o.value(QStringLiteral("emergencyCode")).toString(s.emergencyCode);
    // Missing numeric, boolean and string keys fall back to 0, false and empty, i.e. a
    // not-activated, unlinked module.
    s.certificateType = o.value(QStringLiteral("certificateType")).toInt();
    s.uf = o.value(QStringLiteral("uf")).toInt();
    s.ownerCnpj = o.value(QStringLiteral("ownerCnpj")).toString();
    s.linked = o.value(QStringLiteral("linked")).toBool();
    s.softwareHouseCnpj = o.value(QStringLiteral("softwareHouseCnpj")).toString();
    s.signature = o.value(QStringLiteral("signature")).toString();
    s.blocked = o.value(QStringLiteral("blocked")).toBool();
    s.softwareVersion = o.value(QStringLiteral("softwareVersion")).toString(s.softwareVersion);
    s.networks = jsonToStrings(o.value(QStringLiteral("networks")));
    s.activatedAt = dateOf(o.value(QStringLiteral("activatedAt")));
    s.documentNumber = o.value(QStringLiteral("documentNumber")).toInt();
    s.firstKey = o.value(QStringLiteral("firstKey")).toString();
    s.lastKey = o.value(QStringLiteral("lastKey")).toString();
    s.lastTransmission = dateOf(o.value(QStringLiteral("lastTransmission")));
    s.lastSaleKey = o.value(QStringLiteral("lastSaleKey")).toString();
    s.lastSaleCancelled = o.value(QStringLiteral("lastSaleCancelled")).toBool();
    // Answers are stored as JSON text and turned back into UTF-8 bytes, so they return exactly as
    // they were written.
    s.lastFiscalAnswer = o.value(QStringLiteral("lastFiscalAnswer")).toString().toUtf8();
    for (const QJsonValue& item : o.value(QStringLiteral("sessions")).toArray()) {
        const QJsonObject session = item.toObject();
        s.sessions.append(SimSession{session.value(QStringLiteral("session")).toInt(),
                                     session.value(QStringLiteral("answer")).toString().toUtf8()});
    }
    s.log = jsonToStrings(o.value(QStringLiteral("log")));
    // Trims files that hold more than the caps, keeping the newest entries at the end.
    while (s.sessions.size() > kKeptSessions)
        s.sessions.removeFirst();
    while (s.log.size() > kKeptLogLines)
        s.log.removeFirst();

    // Records time and size so that sync treats this file as unchanged until someone else writes
    // it.
    const QFileInfo info(statePath());
    m_fileStamp = info.lastModified();
    m_fileSize = info.size();
    m_sawFile = true;
}

void SimModule::writeNow()
{
    // Builds the full object on every save; nothing is written incrementally.
    const SimState& s = m_state;
    QJsonObject o;
    o.insert(QStringLiteral("version"), kStateVersion);
    o.insert(QStringLiteral("serial"), s.serial);
    o.insert(QStringLiteral("activated"), s.activated);
    o.insert(QStringLiteral("activationCode"), s.activationCode);
    o.insert(QStringLiteral("emergencyCode"), s.emergencyCode);
    o.insert(QStringLiteral("certificateType"), s.certificateType);
    o.insert(QStringLiteral("uf"), s.uf);
    o.insert(QStringLiteral("ownerCnpj"), s.ownerCnpj);
    o.insert(QStringLiteral("linked"), s.linked);
    o.insert(QStringLiteral("softwareHouseCnpj"), s.softwareHouseCnpj);
    o.insert(QStringLiteral("signature"), s.signature);
    o.insert(QStringLiteral("blocked"), s.blocked);
    o.insert(QStringLiteral("softwareVersion"), s.softwareVersion);
    o.insert(QStringLiteral("networks"), stringsToJson(s.networks));
    // An invalid activation date is saved as an empty string, which dateOf reads back as invalid.
    o.insert(QStringLiteral("activatedAt"), s.activatedAt.toString(Qt::ISODate));
    o.insert(QStringLiteral("documentNumber"), s.documentNumber);
    o.insert(QStringLiteral("firstKey"), s.firstKey);
    o.insert(QStringLiteral("lastKey"), s.lastKey);
    o.insert(QStringLiteral("lastTransmission"), s.lastTransmission.toString(Qt::ISODate));
    o.insert(QStringLiteral("lastSaleKey"), s.lastSaleKey);
    o.insert(QStringLiteral("lastSaleCancelled"), s.lastSaleCancelled);
    o.insert(QStringLiteral("lastFiscalAnswer"), QString::fromUtf8(s.lastFiscalAnswer));
    QJsonArray sessions;
    for (const SimSession& session : s.sessions)
        sessions.append(QJsonObject{{QStringLiteral("session"), session.number},
                                    {QStringLiteral("answer"), QString::fromUtf8(session.answer)}});
    o.insert(QStringLiteral("sessions"), sessions);
    o.insert(QStringLiteral("log"), stringsToJson(s.log));

    // Flags are cleared and the timer restarted before writing, so a failed write is not retried
    // until the next change marks the state again; the state stays in memory.
    m_dirty = false;
    m_changed = false;
    m_pendingSessions.clear();
    m_sinceWrite.start();
    // Written beside the old file and renamed over it, so a crash never leaves half a state.
    QSaveFile file(statePath());
    // mkpath recreates the folder, so unlike flush a direct write brings back a folder that was
    // removed.
    const bool ok = QDir().mkpath(m_folder) && file.open(QIODevice::WriteOnly) &&
                    file.write(QJsonDocument(o).toJson(QJsonDocument::Indented)) >= 0 && file.commit();
    if (!ok) {
        // The warning is printed only once per object, however many writes fail afterwards.
        if (!m_warnedSave)
            qWarning().noquote() << "[satsim] cannot save the module state to" << statePath()
                                 << "- it is kept in memory only";
        m_warnedSave = true;
        return;
    }
    // Records the new file's time and size so the next sync does not take this process's own write
    // for an outside change.
    const QFileInfo info(statePath());
    m_fileStamp = info.lastModified();
    m_fileSize = info.size();
    m_sawFile = true;
}

void SimModule::commit()
{
    // A logged change is written immediately.
    if (m_changed) {
        writeNow();
        return;
    }
    // Session answers alone are written on the first save or once 250 ms have passed; two answers
    // 100 ms apart leave the second held until a later sync, commit or flush.
    if (m_dirty && (!m_sinceWrite.isValid() || m_sinceWrite.elapsed() >= kSaveInterval))
        writeNow();
}

void SimModule::rememberSession(int number, const QByteArray& answer)
{
    // Drops an earlier answer with the same number, so each number appears once and the newest
    // answer sits at the end.
    for (int i = 0; i < m_state.sessions.size(); ++i) {
        if (m_state.sessions.at(i).number == number) {
            m_state.sessions.remove(i);
            break;
        }
    }
    m_state.sessions.append(SimSession{number, answer});
    while (m_state.sessions.size() > kKeptSessions)
        m_state.sessions.removeFirst();
    // Also kept as pending so that sync can lay it over a state reloaded after an outside change.
    m_pendingSessions.append(SimSession{number, answer});
    // Only the dirty flag is set, not the changed one, so saving these answers is throttled by the
    // save interval.
    m_dirty = true;
}

void SimModule::addLog(const QString& process, const QString& type, const QString& text)
{
    // Line format is stamp|process|type|text; only the text goes through logSafe, the process and
    // type are fixed words from the callers in this file.
    m_state.log << now() + QLatin1Char('|') + process + QLatin1Char('|') + type + QLatin1Char('|') + logSafe(text);
    while (m_state.log.size() > kKeptLogLines)
        m_state.log.removeFirst();
    changed();
}

// Activation ("04") and the two emission families ("06", "07") have their own wording; every other
// family gets the generic text.
QString SimModule::unknownError(const QString& family)
{
    if (family == QLatin1String("04"))
        return QStringLiteral("Erro desconhecido na ativacao");
    if (family == QLatin1String("06") || family == QLatin1String("07"))
        return QStringLiteral("Erro desconhecido na emissão");
    return QStringLiteral("Erro desconhecido");
}

// The result code is family plus suffix, followed by message, an empty field and the detail. For
// families 06 and 07 a "0000" is inserted after the code, so refusal(42, "06", "010", "X", "Y")
// gives "000042|06010|0000|X||Y".
QByteArray SimModule::refusal(int session, const QString& family, const QString& suffix, const QString& message,
                              const QString& detail)
{
    QStringList fields{family + suffix, message, QString(), detail};
    if (family == QLatin1String("06") || family == QLatin1String("07"))
        fields.insert(1, QStringLiteral("0000"));
    return answer(session, fields);
}

// Returns an empty array when the call may proceed, otherwise the refusal to send back. It also
// stores the plan for the called function in m_plan, which the status and log builders read later.
QByteArray SimModule::admit(int session, const QString& function, const QString& family, Access access,
                            const QString& code)
{
    m_plan = FaultPlan::current(function);
    // The busy countdown restarts only when the plan's origin differs from the last one seen. With
    // busyCalls 2, the first two calls answer busy (098) and the third proceeds, and the same
    // origin does not cause busy answers again.
    if (m_plan.busyCalls > 0 && m_plan.origin != m_busyOrigin) {
        m_busyOrigin = m_plan.origin;
        m_busyLeft = m_plan.busyCalls;
    }
    if (m_plan.busyCalls > 0 && m_busyLeft > 0) {
        --m_busyLeft;
        // The network family's message has no full stop on the real units.
        const QString busy = family == QLatin1String("12") ? QStringLiteral("SAT em processamento. Tente novamente")
                                                           : QStringLiteral("SAT em processamento. Tente novamente.");
        return refusal(session, family, QStringLiteral("098"), busy);
    }
    static const QStringList checksSession = {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"),
                                              QStringLiteral("15"), QStringLiteral("16"), QStringLiteral("17"),
                                              QStringLiteral("18")};
    // Only families 12 to 18 check the range here; e.g. session 0 is refused for 13 but passes for
    // 06.
    if ((session < 1 || session > kLastSession) && checksSession.contains(family))
        return refusal(session, family, QStringLiteral("097"), QStringLiteral("Número de sessão inválido"));
    // Free operations skip all activation and code checks and do their own.
    if (access == Access::Free)
        return QByteArray();
    if (!m_state.activated) {
        // Before activation, these operations run with no code check at all.
        if (access == Access::CodeOnceActive)
            return QByteArray();
        // Only some families have a code of their own for it; the others call it an unknown error.
        static const QStringList ownCode = {QStringLiteral("06"), QStringLiteral("09"), QStringLiteral("11"),
                                            QStringLiteral("19")};
        if (ownCode.contains(family))
            return refusal(session, family, QStringLiteral("002"), QString::fromUtf8(kNotActivated));
        return refusal(session, family, QStringLiteral("099"), unknownError(family), QString::fromUtf8(kNotActivated));
    }
    // Once activated, every level except Activated must present the current activation code, and a
    // mismatch is logged.
    if (access != Access::Activated && code != m_state.activationCode) {
        addLog(QStringLiteral("SAT"), QStringLiteral("ERRO"),
               QStringLiteral("Código de ativação inválido em ") + function);
        return refusal(session, family, QStringLiteral("001"), QString::fromUtf8(kWrongCode));
    }
    return QByteArray();
}

QByteArray SimModule::ativarSat(int session, int subComando, const QString& code, const QString& cnpj, int cUF)
{
    const QString family = QStringLiteral("04");
    // Activation is Free, so the module state and the arguments are checked here in the order
    // below.
    const QByteArray refused = admit(session, QStringLiteral("AtivarSAT"), family, Access::Free);
    if (!refused.isEmpty())
        return refused;
    // Logs the refusal, using the detail when there is one, and builds a family 04 refusal answer.
    auto refuse = [&](const char* suffix, const QString& message, const QString& detail) {
        addLog(QStringLiteral("ATIVACAO"), QStringLiteral("ERRO"),
               QStringLiteral("Ativação recusada: ") + (detail.isEmpty() ? message : detail));
        return refusal(session, family, QLatin1String(suffix), message, detail);
    };
    // This refusal goes straight to refusal, so it leaves no log entry.
    if (m_state.activated)
        return refusal(session, family, QStringLiteral("003"), QStringLiteral("SAT já ativado"));
    if (subComando != 1 && subComando != 2)
        return refuse("099", unknownError(family), QStringLiteral("Tipo de certificado desconhecido"));
    // The code must be 8 to 32 characters; its content is not otherwise restricted.
    if (code.size() < 8 || code.size() > 32)
        return refuse("099", unknownError(family), QStringLiteral("Código de ativação deve ter de 8 a 32 caracteres"));
    if (!validCnpj(cnpj))
        return refuse("002", QStringLiteral("SEFAZ não reconhece este SAT (CNPJ inválido)"), QString());
    if (!validUf(cUF))
        return refuse("099", unknownError(family), QStringLiteral("UF inválida"));

    SimState& s = m_state;
    s.activated = true;
    s.activationCode = code;
    s.certificateType = subComando;
    s.uf = cUF;
    s.ownerCnpj = cnpj;
    s.activatedAt = QDateTime::currentDateTime();
    // Certificate type 2 answers 04006 with a request-shaped text: the base64 SHA-512 of serial
    // plus CNPJ between PEM-like markers, base64-encoded again as a whole. The module is already
    // marked activated at this point.
    if (subComando == 2) {
        addLog(QStringLiteral("ATIVACAO"), QStringLiteral("INFO"),
               QStringLiteral("CSR ICP-Brasil criado; módulo ativado para o CNPJ %1, UF %2").arg(cnpj).arg(cUF));
        const QByteArray csr =
            "-----BEGIN CERTIFICATE REQUEST-----\n" +
            QCryptographicHash::hash((s.serial + cnpj).toUtf8(), QCryptographicHash::Sha512).toBase64() +
            "\n-----END CERTIFICATE REQUEST-----";
        return answer(session, {QStringLiteral("04006"), QStringLiteral("CSR ICP-BRASIL criado com sucesso"),
                                QStringLiteral("0000"), QString(), QString::fromLatin1(csr.toBase64())});
    }
    addLog(QStringLiteral("ATIVACAO"), QStringLiteral("INFO"),
           QStringLiteral("Módulo ativado para o CNPJ %1, UF %2").arg(cnpj).arg(cUF));
    return answer(session,
                  {QStringLiteral("04000"), QStringLiteral("Ativado corretamente"), QStringLiteral("0000"), QString()});
}

QString SimModule::nextKey(const QString& emitCnpj, QString* number)
{
    // The document number runs 1..999999 and wraps from 999999 back to 1; a fresh state at 0
    // starts at 1.
    m_state.documentNumber = m_state.documentNumber >= 999999 ? 1 : m_state.documentNumber + 1;
    *number = QString::asprintf("%06d", m_state.documentNumber);
    // Last nine characters of the serial, left-padded with zeros when shorter.
    const QString serial = m_state.serial.right(9).rightJustified(9, QLatin1Char('0'));
    const QString cnf = QString::asprintf("%06u", QRandomGenerator::global()->bounded(1000000u));
    // The 43-character body is uf (2) + yyMM (4) + CNPJ (14) + "59" (2) + serial (9) + number (6)
    // + random cNF (6); the check digit makes 44. signSale reads parts back at offsets 0, 22, 37
    // and 43.
    const QString body =
        QString::asprintf("%02d", m_state.uf % 100) + QDate::currentDate().toString(QStringLiteral("yyMM")) +
        emitCnpj.rightJustified(14, QLatin1Char('0')).right(14) + QStringLiteral("59") + serial + *number + cnf;
    return body + QString::number(keyCheckDigit(body));
}

QByteArray SimModule::signSale(int session, const QString& code, const QString& sale, const QString& family, bool test)
{
    // The sale (family 06) and the end-to-end test (family 09) share this path and differ only in
    // logging, answer codes and what state they record.
    const QString function = test ? QStringLiteral("TesteFimAFim") : QStringLiteral("EnviarDadosVenda");
    const QByteArray refused = admit(session, function, family, Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;

    // The end-to-end test has no codes of its own for these: it answers an unknown error and
    // names the reason in the detail field.
    auto refuse = [&](const char* suffix, const QString& message, const QString& detail) {
        addLog(test ? QStringLiteral("SEFAZ") : QStringLiteral("VENDA"), QStringLiteral("ERRO"),
               function + QStringLiteral(" recusado: ") + (detail.isEmpty() ? message : detail));
        if (test)
            return refusal(session, family, QStringLiteral("099"), unknownError(family),
                           detail.isEmpty() ? message : message + QStringLiteral(": ") + detail);
        return refusal(session, family, QLatin1String(suffix), message, detail);
    };
    // Blocking and linking are checked before the XML is parsed, so a blocked module refuses even
    // an unreadable sale with 006.
    if (m_state.blocked)
        return refuse("006", QStringLiteral("SAT bloqueado pelo contribuinte"), QString());
    if (!m_state.linked)
        return refuse("003", QStringLiteral("SAT não vinculado ao AC"), QString());

    QDomDocument doc;
    // The root must be CFe with an infCFe child; anything else is a validation refusal (010).
    if (!doc.setContent(sale) || doc.documentElement().tagName() != QLatin1String("CFe") ||
        child(doc.documentElement(), "infCFe").isNull())
        return refuse("010", QString::fromUtf8(kValidation), QStringLiteral("CF-e ilegível"));
    QDomElement infCFe = child(doc.documentElement(), "infCFe");
    QDomElement ide = child(infCFe, "ide");
    QDomElement emitter = child(infCFe, "emit");
    if (ide.isNull() || emitter.isNull())
        return refuse("010", QString::fromUtf8(kValidation), QStringLiteral("Sem ide ou emit"));

    // The end-to-end test may carry the template's zeros; anything else must match the link.
    const QString shCnpj = childText(ide, "CNPJ");
    const QString signAC = childText(ide, "signAC");
    const bool templateIdentity = test && allZeros(shCnpj) && allZeros(signAC);
    // Both the software-house CNPJ and the signAC must equal what associarAssinatura stored.
    if (!templateIdentity && (shCnpj != m_state.softwareHouseCnpj || signAC != m_state.signature))
        return refuse("004", QStringLiteral("Vinculação do AC não confere"), QString());
    QString emitCnpj = childText(emitter, "CNPJ");
    // An empty or all-zero emitter CNPJ is filled in with the owner's; any other value must equal
    // it.
    if (emitCnpj.isEmpty() || allZeros(emitCnpj))
        emitCnpj = m_state.ownerCnpj;
    else if (emitCnpj != m_state.ownerCnpj)
        return refuse("010", QString::fromUtf8(kValidation),
                      QStringLiteral("CNPJ do emitente difere do CNPJ do contribuinte"));

    const QDateTime when = QDateTime::currentDateTime();
    QString number;
    // Takes a document number even for the end-to-end test, so tests also advance the numbering.
    const QString key = nextKey(emitCnpj, &number);
    infCFe.setAttribute(QStringLiteral("Id"), QStringLiteral("CFe") + key);
    infCFe.setAttribute(QStringLiteral("versao"), QStringLiteral("0.07"));
    // The version without dots, e.g. "01.02.03" becomes "010203".
    infCFe.setAttribute(QStringLiteral("versaoSB"), QString(m_state.softwareVersion).remove(QLatin1Char('.')));
    // Each missing element goes to the front, so when none exist the final order is the reverse of
    // these calls: cUF, cNF, mod, nserieSAT, nCFe, dEmi, hEmi, cDV.
    setChild(doc, ide, "cDV", key.right(1), true);
    setChild(doc, ide, "hEmi", when.toString(QStringLiteral("hhmmss")), true);
    setChild(doc, ide, "dEmi", when.toString(QStringLiteral("yyyyMMdd")), true);
    setChild(doc, ide, "nCFe", number, true);
    // Offsets into the key from nextKey: the nine serial characters start at 22, the random cNF at
    // 37, the UF at 0, and the check digit is the last character.
    setChild(doc, ide, "nserieSAT", key.mid(22, 9), true);
    setChild(doc, ide, "mod", QStringLiteral("59"), true);
    setChild(doc, ide, "cNF", key.mid(37, 6), true);
    setChild(doc, ide, "cUF", key.left(2), true);
    setChild(doc, emitter, "CNPJ", emitCnpj);
    // The total is recomputed from the items and overrides any vCFe the caller sent; a total
    // element is created when absent.
    const double total = saleTotal(infCFe);
    QDomElement totals = child(infCFe, "total");
    if (totals.isNull())
        totals = infCFe.appendChild(doc.createElement(QStringLiteral("total"))).toElement();
    setChild(doc, totals, "vCFe", money(total));
    // Signed last, so the digest covers every element filled in above.
    appendSignature(doc, infCFe, m_state.serial);

    const QString stamp = stampOf(when);
    m_state.lastTransmission = when;
    // The test answers 09000 and records only the transmission time; keys, last sale and last
    // fiscal answer stay untouched, so it cannot be cancelled or queried later.
    if (test) {
        addLog(QStringLiteral("SEFAZ"), QStringLiteral("INFO"),
               QStringLiteral("Teste fim a fim: CF-e %1 transmitido e autorizado").arg(key));
        return answer(session, {QStringLiteral("09000"), QStringLiteral("Emitido com sucesso"), QString(), QString(),
                                documentBase64(doc), stamp, number, QStringLiteral("CFe") + key});
    }

    const QDomElement dest = child(infCFe, "dest");
    // The buyer is the destination CNPJ when present, otherwise the CPF, and empty when there is
    // no dest.
    const QString buyer = !childText(dest, "CNPJ").isEmpty() ? childText(dest, "CNPJ") : childText(dest, "CPF");
    const QString qr = QString::fromLatin1(
        QCryptographicHash::hash((key + stamp + money(total) + buyer).toUtf8(), QCryptographicHash::Sha256).toBase64());
    // The first key is set once and then kept; the last key follows every sale and cancellation.
    if (m_state.firstKey.isEmpty())
        m_state.firstKey = key;
    m_state.lastKey = key;
    m_state.lastSaleKey = key;
    // Resetting the flag makes this sale the one cancelarUltimaVenda may cancel.
    m_state.lastSaleCancelled = false;
    addLog(QStringLiteral("VENDA"), QStringLiteral("INFO"), QStringLiteral("CF-e %1 emitido").arg(key));
    // After the session prefix, splitting by pipe puts the total at index 9 and the buyer at index
    // 10, which cancelarUltimaVenda reads back from lastFiscalAnswer.
    const QByteArray result =
        answer(session, {QStringLiteral("06000"), QStringLiteral("0000"),
                         QStringLiteral("Emitido com sucesso + conteúdo notas."), QString(), QString(),
                         documentBase64(doc), stamp, QStringLiteral("CFe") + key, money(total), buyer, qr});
    // Stored verbatim, with its session prefix, for consultarUltimaSessaoFiscal and for the
    // cancellation's total and buyer.
    m_state.lastFiscalAnswer = result;
    return result;
}

QByteArray SimModule::enviarDadosVenda(int session, const QString& code, const QString& sale)
{
    return signSale(session, code, sale, QStringLiteral("06"), false);
}

QByteArray SimModule::testeFimAFim(int session, const QString& code, const QString& sale)
{
    return signSale(session, code, sale, QStringLiteral("09"), true);
}

QByteArray SimModule::cancelarUltimaVenda(int session, const QString& code, const QString& key, const QString& data)
{
    const QString family = QStringLiteral("07");
    const QByteArray refused =
        admit(session, QStringLiteral("CancelarUltimaVenda"), family, Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;
    auto refuse = [&](const char* suffix, const QString& message) {
        addLog(QStringLiteral("CANCELAMENTO"), QStringLiteral("ERRO"),
               QStringLiteral("Cancelamento recusado: ") + message);
        return refusal(session, family, QLatin1String(suffix), message);
    };
    if (m_state.blocked)
        return refuse("003", QStringLiteral("SAT bloqueado pelo contribuinte"));
    // Only the latest sale can be cancelled, and only once; the key must be "CFe" followed by that
    // sale's key.
    if (m_state.lastSaleKey.isEmpty() || m_state.lastSaleCancelled ||
        key != QStringLiteral("CFe") + m_state.lastSaleKey)
        return refuse("002", QStringLiteral("Cupom inválido"));
    QDomDocument doc;
    if (!doc.setContent(data) || doc.documentElement().tagName() != QLatin1String("CFeCanc"))
        return refuse("007", QString::fromUtf8(kValidation));

    // Split so the cancellation can repeat the sale's total (index 9) and buyer (index 10).
    const QStringList sold = QString::fromUtf8(m_state.lastFiscalAnswer).split(QLatin1Char('|'));
    const QDateTime when = QDateTime::currentDateTime();
    QString number;
    // The cancellation gets its own key and document number, built with the owner's CNPJ.
    const QString cancelKey = nextKey(m_state.ownerCnpj, &number);
    QDomElement infCFe = child(doc.documentElement(), "infCFe");
    // An infCFe is created when the caller's document lacks one, so the Id and signature always
    // have somewhere to go.
    if (infCFe.isNull())
        infCFe = doc.documentElement().appendChild(doc.createElement(QStringLiteral("infCFe"))).toElement();
    infCFe.setAttribute(QStringLiteral("Id"), QStringLiteral("CFe") + cancelKey);
    infCFe.setAttribute(QStringLiteral("chCanc"), key);
    appendSignature(doc, infCFe, m_state.serial);

    const QString stamp = stampOf(when);
    // The sale key is kept and only flagged as cancelled, so a second attempt is refused with 002.
    m_state.lastSaleCancelled = true;
    m_state.lastKey = cancelKey;
    m_state.lastTransmission = when;
    // mid(3) drops the "CFe" prefix from the logged key.
    addLog(QStringLiteral("CANCELAMENTO"), QStringLiteral("INFO"), QStringLiteral("CF-e %1 cancelado").arg(key.mid(3)));
    const QString total = sold.value(9);
    const QString buyer = sold.value(10);
    const QString qr = QString::fromLatin1(
        QCryptographicHash::hash((cancelKey + stamp + total + buyer).toUtf8(), QCryptographicHash::Sha256).toBase64());
    const QByteArray result =
        answer(session, {QStringLiteral("07000"), QStringLiteral("0000"),
                         QStringLiteral("Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado."), QString(),
                         QString(), documentBase64(doc), stamp, QStringLiteral("CFe") + cancelKey, total, buyer, qr});
    m_state.lastFiscalAnswer = result;
    return result;
}

QByteArray SimModule::consultarSat(int session)
{
    // Free access and a family outside the session-range check, so only a busy answer from the
    // plan can refuse it.
    const QByteArray refused = admit(session, QStringLiteral("ConsultarSAT"), QStringLiteral("08"), Access::Free);
    if (!refused.isEmpty())
        return refused;
    return answer(session, {QStringLiteral("08000"), QStringLiteral("SAT em operação"), QString(), QString()});
}

QString SimModule::slotDocument(int slot) const
{
    // The module does not echo secrets, and nothing it echoes may break the answer's fields.
    static const QRegularExpression secret(QStringLiteral("<(senha|proxy_senha|codigo)>[^<]*</\\1>"));
    // A slot that was never configured gives an empty document.
    QString doc = m_state.networks.value(slot);
    // The backreference makes the closing tag match the opening one, e.g. "<senha>abc</senha>"
    // becomes "<senha>********</senha>".
    doc.replace(secret, QStringLiteral("<\\1>********</\\1>"));
    doc.remove(QLatin1Char('|'));
    return doc;
}

// Builds the 23 status fields shared by both status queries, shaped by the stored state and by the
// plan that admit fetched.
QStringList SimModule::satStatusFields() const
{
    const SimState& s = m_state;
    QMap<QString, QString> lan;
    // Only the first slot feeds the LAN fields; an unreadable or missing document leaves the map
    // empty and gives DHCP with the fixed default addresses.
    readConfig(s.networks.value(0), &lan);
    const bool fixed = lan.value(QStringLiteral("tipoLan")) == QLatin1String("IPFIX");
    auto lanValue = [&](const char* name, const char* fallback) {
        return fixed ? lan.value(QLatin1String(name)) : QLatin1String(fallback);
    };
    const QDateTime current = QDateTime::currentDateTime();
    // Used memory grows 1 MB per ten documents from 120 MB, e.g. document 250 gives 145 MB.
    qint64 usedMb = 120 + s.documentNumber / 10;
    // 96 % of 4 GB.
    if (m_plan.memoryFull)
        usedMb = 4096 * 96 / 100;
    // Without units, the figures are bytes: 4294967296 total, and e.g. 145 MB becomes 152043520.
    const QString totalMemory = m_plan.memoryUnits ? QStringLiteral("4 GB") : QString::number(4LL << 30);
    const QString usedMemory = m_plan.memoryUnits ? QStringLiteral("%1 MB").arg(usedMb) : QString::number(usedMb << 20);
    // A unit that never reached the tax authority shows zeros where it has no date.
    const QString neverSent = m_plan.zeroDates ? QString(14, QLatin1Char('0')) : QString();
    const QString noCertificate = m_plan.zeroDates ? QString(8, QLatin1Char('0')) : QString();
    // The plan chooses between text and numeric codes for the blocking state.
    const QString blocked = m_plan.stateText ? QStringLiteral("BLOQUEADO") : QStringLiteral("2");
    const QString unblocked = m_plan.stateText ? QStringLiteral("DESBLOQUEADO") : QStringLiteral("0");
    const QString sefazBlocked = m_plan.stateText ? QStringLiteral("BLOQUEIO SEFAZ") : QStringLiteral("1");
    // The unhealthy units are activated ones, whatever the module's own state says.
    QString certificateStart = s.activated ? s.activatedAt.toString(QStringLiteral("yyyyMMdd")) : noCertificate;
    QString certificateEnd =
        s.activated ? s.activatedAt.addYears(5).toString(QStringLiteral("yyyyMMdd")) : noCertificate;
    // Overrides even a module that is not activated: the end date is 10 days ahead (expiring) or 3
    // days back (expired), and the start is five years before it.
    if (m_plan.certificateExpiring || m_plan.certificateExpired) {
        const QDate end = current.date().addDays(m_plan.certificateExpired ? -3 : 10);
        certificateStart = end.addYears(-5).toString(QStringLiteral("yyyyMMdd"));
        certificateEnd = end.toString(QStringLiteral("yyyyMMdd"));
    }
    // The last communication is the current time unless zeroed; the no-communication option sets
    // both dates to twelve days ago, overriding the zeros.
    QString lastTransmission = m_plan.zeroDates ? neverSent : stampOf(s.lastTransmission);
    QString lastCommunication = m_plan.zeroDates ? neverSent : now();
    if (m_plan.noCommunication) {
        lastCommunication = stampOf(current.addDays(-12));
        lastTransmission = lastCommunication;
    }
    return {s.serial,
            lan.value(QStringLiteral("tipoLan"), QStringLiteral("DHCP")),
            lanValue("lanIP", "192.168.0.120"),
            QStringLiteral("00:1A:2B:3C:4D:5E"),
            lanValue("lanMask", "255.255.255.0"),
            lanValue("lanGW", "192.168.0.1"),
            lanValue("lanDNS1", "8.8.8.8"),
            lanValue("lanDNS2", "8.8.4.4"),
            QStringLiteral("CONECTADO"),
            QStringLiteral("ALTO"),
            totalMemory,
            usedMemory,
            m_plan.clockOff ? stampOf(current.addSecs(10 * 60)) : now(),
            s.softwareVersion,
            QStringLiteral("00.07"),
            s.lastKey,
            s.firstKey,
            s.lastKey,
            lastTransmission,
            lastCommunication,
            certificateStart,
            certificateEnd,
            m_plan.sefazBlocked ? sefazBlocked
            : s.blocked         ? blocked
                                : unblocked};
}

QByteArray SimModule::consultarStatusOperacional(int session, const QString& code)
{
    // CodeOnceActive lets the status be read before activation without any code.
    const QByteArray refused = admit(session, QStringLiteral("ConsultarStatusOperacional"), QStringLiteral("10"),
                                     Access::CodeOnceActive, code);
    if (!refused.isEmpty())
        return refused;
    QStringList fields = satStatusFields();
    // Some older units and emulators leave the last field out.
    if (m_plan.status27)
        fields.removeLast();
    // Four header fields plus the 23 status fields, or 22 when the last one is dropped.
    return answer(session,
                  QStringList{QStringLiteral("10000"), QStringLiteral("Resposta com sucesso"), QString(), QString()} +
                      fields);
}

QByteArray SimModule::consultarStatusOperacionalMfe(int session, const QString& code)
{
    const QByteArray refused = admit(session, QStringLiteral("ConsultarStatusOperacionalMFE"), QStringLiteral("10"),
                                     Access::CodeOnceActive, code);
    if (!refused.isEmpty())
        return refused;
    const SimState& s = m_state;
    // The channel comes from the first slot alone: channel starts non-empty and is only ever set
    // to non-empty values, so later slots never change it, and an unreadable first slot leaves
    // ETHERNET.
    QString channel = QStringLiteral("ETHERNET");
    bool cellular = false;
    QString ownSsid;
    for (int slot = 0; slot < 3; ++slot) {
        QMap<QString, QString> f;
        if (!readConfig(s.networks.value(slot), &f))
            continue;
        const QString inter = f.value(QStringLiteral("tipoInter"));
        // The last readable Wi-Fi slot wins; its SSID is escaped for XML and stripped of pipes
        // before going into the network list.
        if (inter == QLatin1String("WIFI"))
            ownSsid = f.value(QStringLiteral("SSID")).toHtmlEscaped().remove(QLatin1Char('|'));
        // Cellular fields are filled when any slot uses the GPR1 interface.
        cellular = cellular || inter == QLatin1String("GPR1");
        if (slot == 0 || channel.isEmpty())
            channel = inter == QLatin1String("WIFI")   ? QStringLiteral("WIFI")
                      : inter == QLatin1String("GPR1") ? QStringLiteral("CELULAR")
                                                       : QStringLiteral("ETHERNET");
    }
    // The module's own network, when configured, is listed first with the strongest signal, ahead
    // of the two fixed entries.
    QString wifi = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><redes>");
    if (!ownSsid.isEmpty())
        wifi += QStringLiteral("<rede><ssid>%1</ssid><sinal>-42</sinal><seg>WPA2</seg></rede>").arg(ownSsid);
    wifi += QStringLiteral("<rede><ssid>LOJA_CENTRO</ssid><sinal>-48</sinal><seg>WPA2</seg></rede>"
                           "<rede><ssid>VIZINHO_5G</ssid><sinal>-71</sinal><seg>WPA2</seg></rede></redes>");
    const QString zeros(14, QLatin1Char('0'));
    QStringList fields{QStringLiteral("10000"), QStringLiteral("Resposta com sucesso"), QString(), QString()};
    fields << satStatusFields();
    // Environment and UF read 0 until activation.
    fields << (s.activated ? QStringLiteral("2") : QStringLiteral("0"))          // 28 environment
           << QString::number(s.activated ? s.uf : 0)                            // 29 state
           << QStringLiteral("3") << QStringLiteral("1") << channel              // 30 battery, 31 power, 32 channel
           << slotDocument(0) << slotDocument(1) << slotDocument(2) << QString() // 33-36 networks
           << (cellular ? QStringLiteral("OPERADORA SIMULADA") : QString())      // 37
           << (cellular ? QStringLiteral("4G") : QString())                      // 38
           << (cellular ? QStringLiteral("8955000000000000001") : QString())     // 39
           << (cellular ? QStringLiteral("724000000000001") : QString())         // 40
           << QString() << QString()                                             // 41-42 second SIM
           << zeros << zeros                                                     // 43 violation, 44 impact
           << QStringLiteral("00:1A:2B:3C:4D:5E") << QStringLiteral("00:1A:2B:3C:4D:5F")      // 45-46
           << QStringLiteral("356938035643809")                                               // 47 IMEI
           << QStringLiteral("-3.7319,-38.5267") << zeros << QStringLiteral("15")             // 48-50 GPS
           << QString() << zeros << QString()                                                 // 51-53 LBS
           << QStringLiteral("7") << (cellular ? QStringLiteral("-67") : QStringLiteral("0")) // 54-55
           << wifi << (m_plan.noCommunication ? QStringLiteral("37") : QStringLiteral("0"));  // 56 Wi-Fi, 57 pending
    return answer(session, fields);
}

// Searches newest first and returns the stored answer verbatim, so it carries the original call's
// session number, not the asking one.
QByteArray SimModule::consultarNumeroSessao(int session, const QString& code, int wanted)
{
    const QByteArray refused =
        admit(session, QStringLiteral("ConsultarNumeroSessao"), QStringLiteral("11"), Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;
    for (int i = m_state.sessions.size() - 1; i >= 0; --i)
        if (m_state.sessions.at(i).number == wanted)
            return m_state.sessions.at(i).answer;
    // Numbers never remembered, or pushed out past the last 100, answer 11003.
    return answer(session, {QStringLiteral("11003"), QStringLiteral("Sessão não existe"), QString(), QString()});
}

QByteArray SimModule::consultarUltimaSessaoFiscal(int session, const QString& code)
{
    const QByteArray refused = admit(session, QStringLiteral("ConsultarUltimaSessaoFiscal"), QStringLiteral("19"),
                                     Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;
    // Only a completed sale or cancellation sets this; before one exists the answer is 19003.
    if (m_state.lastFiscalAnswer.isEmpty())
        return answer(session,
                      {QStringLiteral("19003"), QStringLiteral("Não existe sessão fiscal"), QString(), QString()});
    return m_state.lastFiscalAnswer;
}

QByteArray SimModule::configurarInterfaceDeRede(int session, const QString& code, const QString& xml)
{
    const QByteArray refused =
        admit(session, QStringLiteral("ConfigurarInterfaceDeRede"), QStringLiteral("12"), Access::CodeOnceActive, code);
    if (!refused.isEmpty())
        return refused;
    // A refused document leaves the current networks unchanged and puts the reason in the detail
    // field of 12002.
    const QString problem = configProblem(xml);
    if (!problem.isEmpty()) {
        addLog(QStringLiteral("REDE"), QStringLiteral("ERRO"), QStringLiteral("Configuração recusada: ") + problem);
        return answer(session, {QStringLiteral("12002"), QStringLiteral("Dados fora do padrão a ser informado"),
                                QString(), problem});
    }
    // Replaces all slots with this single document, so any second or third network is dropped.
    m_state.networks = QStringList{xml};
    QMap<QString, QString> f;
    // Parsed again only for the log line; the document already passed configProblem.
    readConfig(xml, &f);
    addLog(QStringLiteral("REDE"), QStringLiteral("INFO"),
           QStringLiteral("Interface %1 configurada (%2)")
               .arg(f.value(QStringLiteral("tipoInter")), f.value(QStringLiteral("tipoLan"))));
    return answer(session,
                  {QStringLiteral("12000"), QStringLiteral("Rede configurada com sucesso"), QString(), QString()});
}

QByteArray SimModule::configurarInterfaceDeRedeMfe(int session, const QString& code, const QString& documents)
{
    const QByteArray refused = admit(session, QStringLiteral("ConfigurarInterfaceDeRedeMFE"), QStringLiteral("12"),
                                     Access::CodeOnceActive, code);
    if (!refused.isEmpty())
        return refused;
    // Up to three documents separated by pipes; an empty part leaves its slot empty, e.g. "A||B"
    // sets slots one and three.
    const QStringList parts = documents.split(QLatin1Char('|'));
    QString problem;
    bool any = false;
    // Stops at the first problem; a non-empty part at index 3 or above is refused even when the
    // first three are valid.
    for (int i = 0; i < parts.size() && problem.isEmpty(); ++i) {
        if (parts.at(i).isEmpty())
            continue;
        if (i >= 3)
            problem = QStringLiteral("Mais de três interfaces");
        else
            problem = configProblem(parts.at(i));
        any = true;
    }
    // Input with only separators or nothing at all, e.g. "|", configures no interface and is
    // refused.
    if (problem.isEmpty() && !any)
        problem = QStringLiteral("Nenhuma interface informada");
    if (!problem.isEmpty()) {
        addLog(QStringLiteral("REDE"), QStringLiteral("ERRO"), QStringLiteral("Configuração recusada: ") + problem);
        return answer(session, {QStringLiteral("12002"), QStringLiteral("Dados fora do padrão a ser informado"),
                                QString(), problem});
    }
    // Keeps empty parts, so slot positions match the order the caller sent.
    m_state.networks = parts.mid(0, 3);
    for (int i = 0; i < m_state.networks.size(); ++i) {
        QMap<QString, QString> f;
        if (!readConfig(m_state.networks.at(i), &f))
            continue;
        addLog(QStringLiteral("REDE"), QStringLiteral("INFO"),
               QStringLiteral("Rede %1: interface %2 configurada (%3)")
                   .arg(i + 1)
                   .arg(f.value(QStringLiteral("tipoInter")), f.value(QStringLiteral("tipoLan"))));
    }
    return answer(session,
                  {QStringLiteral("12000"), QStringLiteral("Rede configurada com sucesso"), QString(), QString()});
}

QByteArray SimModule::associarAssinatura(int session, const QString& code, const QString& cnpjPair,
                                         const QString& signature)
{
    const QByteArray refused =
        admit(session, QStringLiteral("AssociarAssinatura"), QStringLiteral("13"), Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;
    auto refuse = [&](const char* suffix, const QString& message, const QString& detail) {
        addLog(QStringLiteral("VINCULACAO"), QStringLiteral("ERRO"),
               QStringLiteral("Vinculação recusada: ") + (detail.isEmpty() ? message : detail));
        return refusal(session, QStringLiteral("13"), QLatin1String(suffix), message, detail);
    };
    // The signature must be exactly 344 characters; its content is not checked.
    if (signature.size() != 344)
        return refuse("003", QStringLiteral("Assinatura fora do padrão especificado"), QString());
    // The first 14 characters are the software house's CNPJ and the rest the owner's, so the pair
    // must be exactly 28 characters.
    const QString softwareHouse = cnpjPair.left(14);
    const QString owner = cnpjPair.mid(14);
    if (cnpjPair.size() != 28 || !validCnpj(softwareHouse) || !validCnpj(owner))
        return refuse("004", QString::fromUtf8(kValidation), QStringLiteral("CNPJ inválido"));
    // The owner must be the CNPJ given at activation.
    if (owner != m_state.ownerCnpj)
        return refuse("007", QStringLiteral("CNPJ do contribuinte difere daquele constante da parametrização de uso"),
                      QString());
    // A new association overwrites the old one; signSale then requires this pair of values in
    // every sale.
    m_state.linked = true;
    m_state.softwareHouseCnpj = softwareHouse;
    m_state.signature = signature;
    addLog(QStringLiteral("VINCULACAO"), QStringLiteral("INFO"),
           QStringLiteral("Assinatura do AC registrada (Software House %1)").arg(softwareHouse));
    return answer(session,
                  {QStringLiteral("13000"), QStringLiteral("Assinatura do AC registrada"), QString(), QString()});
}

QByteArray SimModule::atualizarSoftwareSat(int session, const QString& code)
{
    const QByteArray refused =
        admit(session, QStringLiteral("AtualizarSoftwareSAT"), QStringLiteral("14"), Access::CodeOnceActive, code);
    if (!refused.isEmpty())
        return refused;
    // A version not in three dot-separated parts is replaced by 01.00.00 before the update, giving
    // 01.01.00.
    QStringList parts = m_state.softwareVersion.split(QLatin1Char('.'));
    if (parts.size() != 3)
        parts = QStringList{QStringLiteral("01"), QStringLiteral("00"), QStringLiteral("00")};
    // Only the middle part is incremented, wrapping at 100, e.g. "01.07.03" becomes "01.08.03" and
    // "01.99.00" becomes "01.00.00".
    parts[1] = QString::asprintf("%02d", (parts.at(1).toInt() + 1) % 100);
    m_state.softwareVersion = parts.join(QLatin1Char('.'));
    addLog(QStringLiteral("ATUALIZACAO"), QStringLiteral("INFO"),
           QStringLiteral("Software básico atualizado para ") + m_state.softwareVersion);
    return answer(session,
                  {QStringLiteral("14000"), QStringLiteral("Software atualizado com sucesso"), QString(), QString()});
}

QByteArray SimModule::extrairLogs(int session, const QString& code, int syntheticLines)
{
    const QByteArray refused =
        admit(session, QStringLiteral("ExtrairLogs"), QStringLiteral("15"), Access::CodeOnceActive, code);
    if (!refused.isEmpty())
        return refused;
    QStringList lines;
    // A positive count builds that many lines one second apart, ending now, cycling through four
    // processes; otherwise the stored log is returned.
    if (syntheticLines > 0) {
        // The local wall time counted on as UTC: a million made-up lines need no time-zone lookup each.
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime start = QDateTime(now.date(), now.time(), Qt::UTC).addSecs(-syntheticLines);
        static const char* processes[] = {"SAT", "REDE", "SEFAZ", "VENDA"};
        lines.reserve(syntheticLines);
        for (int i = 0; i < syntheticLines; ++i)
            lines << stampOf(start.addSecs(i)) + QLatin1Char('|') + QLatin1String(processes[i % 4]) +
                         QStringLiteral("|INFO|Linha de teste %1 de %2").arg(i + 1).arg(syntheticLines);
    } else {
        lines = m_state.log;
    }
    QByteArray log = logText(lines).toBase64();
    if (m_plan.logCrLf) {
        // As MIME writes it: 76 characters a line.
        QByteArray broken;
        // Reserves two extra bytes per 76 characters for the line breaks.
        broken.reserve(log.size() + log.size() / 38 + 2);
        // No break after the last piece, e.g. 200 characters become 76, CRLF, 76, CRLF, 48.
        for (int at = 0; at < log.size(); at += 76)
            broken += log.mid(at, 76) + (at + 76 < log.size() ? "\r\n" : "");
        log = broken;
    }
    return answer(session, {QStringLiteral("15000"), QStringLiteral("Transferência completa"), QString(), QString(),
                            QString::fromLatin1(log)});
}

// Joins the lines with newlines and no trailing one, then lets the plan's options alter chosen
// lines before the caller base64-encodes the result.
QByteArray SimModule::logText(const QStringList& lines) const
{
    // Where the oddities of real logs fall: early enough that even a short log shows each of them.
    QByteArray text;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (m_plan.logPipes && i % 14 == 2)
            line += QStringLiteral(" [tempo|01h00m00s]");
        if (m_plan.logWrapped && i % 20 == 1) {
            // The rest of the text goes on on a line of its own, without a time stamp.
            const int textStart = line.section(QLatin1Char('|'), 0, 2).size() + 1;
            // Breaks halfway through the text, at least one character in; in that example, 24 + 3
            // puts the break before "def". Empty text leaves the line whole.
            const int middle = textStart + qMax(1, (line.size() - textStart) / 2);
            if (middle < line.size())
                line.insert(middle, QLatin1Char('\n'));
        }
        QByteArray bytes = line.toUtf8();
        if (m_plan.logCutUtf8 && i % 25 == 3) {
            // The module cuts a multibyte character, keeping only its first byte.
            int lead = 0;
            // Finds the first lead byte of a multibyte UTF-8 character (top two bits set).
            while (lead < bytes.size() && (static_cast<unsigned char>(bytes.at(lead)) & 0xC0) != 0xC0)
                ++lead;
            if (lead < bytes.size()) {
                int end = lead + 1;
                // Skips that character's continuation bytes (top bits 10) and removes them,
                // leaving a lone lead byte.
                while (end < bytes.size() && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
                    ++end;
                bytes.remove(lead + 1, end - lead - 1);
            } else {
                // A line without multibyte text gets appended text that contains a lone lead byte
                // followed by an ASCII letter, so each such line is cut either way.
                bytes += " sess\xC3o";
            }
        }
        if (i)
            text += '\n';
        text += bytes;
    }
    return text;
}

QByteArray SimModule::bloquearSat(int session, const QString& code)
{
    const QByteArray refused =
        admit(session, QStringLiteral("BloquearSAT"), QStringLiteral("16"), Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;
    // Blocking twice answers 16002 and changes nothing; once blocked, sales answer 06006,
    // cancellations 07003, and the status field reports the blocked state.
    if (m_state.blocked)
        return answer(session, {QStringLiteral("16002"), QStringLiteral("Equipamento SAT já está bloqueado"), QString(),
                                QString()});
    m_state.blocked = true;
    addLog(QStringLiteral("BLOQUEIO"), QStringLiteral("INFO"),
           QStringLiteral("Equipamento bloqueado pelo contribuinte"));
    return answer(session, {QStringLiteral("16000"), QStringLiteral("Equipamento SAT bloqueado com sucesso"), QString(),
                            QString()});
}

QByteArray SimModule::desbloquearSat(int session, const QString& code)
{
    const QByteArray refused =
        admit(session, QStringLiteral("DesbloquearSAT"), QStringLiteral("17"), Access::ActivatedCode, code);
    if (!refused.isEmpty())
        return refused;
    // Unblocking a module that is not blocked answers 17005.
    if (!m_state.blocked)
        return answer(session, {QStringLiteral("17005"), QStringLiteral("SAT ja desbloqueado"), QString(), QString()});
    m_state.blocked = false;
    addLog(QStringLiteral("BLOQUEIO"), QStringLiteral("INFO"), QStringLiteral("Equipamento desbloqueado"));
    return answer(session, {QStringLiteral("17000"), QStringLiteral("Equipamento SAT desbloqueado com sucesso"),
                            QString(), QString()});
}

QByteArray SimModule::trocarCodigoDeAtivacao(int session, const QString& code, int option, const QString& newCode,
                                             const QString& confirmation)
{
    const QString family = QStringLiteral("18");
    // Access::Activated makes admit check activation but not the code, because the code compared
    // depends on the option chosen below.
    const QByteArray refused = admit(session, QStringLiteral("TrocarCodigoDeAtivacao"), family, Access::Activated);
    if (!refused.isEmpty())
        return refused;
    auto refuse = [&](const char* suffix, const QString& message, const QString& detail) {
        addLog(QStringLiteral("CODIGO"), QStringLiteral("ERRO"),
               QStringLiteral("Troca de código recusada: ") + (detail.isEmpty() ? message : detail));
        return refusal(session, family, QLatin1String(suffix), message, detail);
    };
    // Option 1 compares against the activation code and option 2 against the emergency code; any
    // other option reaches the 099 refusal whatever code was sent.
    if (option == 1 && code != m_state.activationCode)
        return refuse("001", QString::fromUtf8(kWrongCode), QString());
    if (option == 2 && code != m_state.emergencyCode)
        return refuse("002", QStringLiteral("Código de ativação de emergência incorreto"), QString());
    if (option != 1 && option != 2)
        return refuse("099", unknownError(family), QStringLiteral("Opção de código desconhecida"));
    // Mismatch and length errors both answer 001, with the reason only in the detail.
    if (newCode != confirmation)
        return refuse("001", QString::fromUtf8(kWrongCode),
                      QStringLiteral("Confirmação não confere com o novo código"));
    if (newCode.size() < 8 || newCode.size() > 32)
        return refuse("001", QString::fromUtf8(kWrongCode),
                      QStringLiteral("Novo código deve ter de 8 a 32 caracteres"));
    m_state.activationCode = newCode;
    addLog(QStringLiteral("CODIGO"), QStringLiteral("INFO"),
           option == 2 ? QStringLiteral("Código de ativação alterado com o código de emergência")
                       : QStringLiteral("Código de ativação alterado"));
    return answer(session, {QStringLiteral("18000"), QStringLiteral("Código de ativação alterado com sucesso"),
                            QString(), QString()});
}
