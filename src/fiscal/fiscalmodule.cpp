#include "fiscal/fiscalmodule.h"

#include "fiscal/driverdiagnosis.h"
#include "fiscal/driverhostclient.h"
#include "fiscal/driversat.h"
#include "fiscal/fiscalcode.h"
#include "fiscal/fiscallog.h"
#include "fiscal/fiscalrequestrelay.h"
#include "fiscal/modulelogdecoder.h"
#include "fiscal/sessioncounter.h"
#include "fiscal/statusrender.h"
#include "logdb/log.h"
#include "logdb/secretmask.h"
#include "network/networkconfig.h"
#include "settings/register.h"
#include "settings/settings.h"

#include <QDebug>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>

namespace {
// The record names the request's origin the way the log has always shown it.
const QString kExecuteFunction = QStringLiteral("QString FiscalModule::executeFunction(const int&, const QString&)");
const QString kMask = QStringLiteral("********");

QMutex g_dllMutex;
QString g_dllPath;

QString threadId()
{
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16);
}

// The payload's fields: "|" separates them, empty ones count, missing ones read as empty or 0.
class Fields
{
public:
    explicit Fields(const QString& payload) : m_fields(payload.split(QLatin1Char('|'))) {}
    int number(int index) const { return m_fields.value(index).toInt(); }
    QString text(int index) const { return m_fields.value(index); }
    QByteArray utf8(int index) const { return m_fields.value(index).toUtf8(); }

private:
    QStringList m_fields;
};

// The longest answer a page is given. No module answers so much (a sale of the largest CF-e allowed,
// 1 500 KB, answers about 2 MB);
// a longer one is cut before it is decoded, with the number of characters left out, so a broken
// driver cannot fill the memory or freeze the window. The module log is exempt: it is read whole.
const int kMaxAnswerBytes = 2560 * 1024;

QString boundedAnswer(const char* raw)
{
    const size_t length = raw ? std::strlen(raw) : 0;
    if (length <= size_t(kMaxAnswerBytes))
        return DriverSat::answer(raw);
    int cut = kMaxAnswerBytes;
    while (cut > 0 && (static_cast<unsigned char>(raw[cut]) & 0xC0) == 0x80)
        --cut; // never in the middle of a UTF-8 sequence
    qint64 left = 0;
    for (size_t i = size_t(cut); i < length; ++i)
        if ((static_cast<unsigned char>(raw[i]) & 0xC0) != 0x80)
            ++left;
    return DriverSat::answer(QByteArray(raw, cut).constData()) +
           QStringLiteral(" … [%1 caracteres não exibidos]").arg(left);
}

QString callDriver(const std::function<char*(DriverSat&)>& call, bool whole = false)
{
    DriverSat driver;
    driver.setDllName(FiscalModule::dllPath());
    const char* raw = call(driver);
    return whole ? DriverSat::answer(raw) : boundedAnswer(raw);
}

// The time-out of a status function as rows: session, "EEEEE", "TIMEOUT", and why when known.
QString timeoutRows(const QString& answer)
{
    const QString rows = statusToJson(answer.section(QLatin1Char('|'), 0, 2));
    const QString reason = answer.section(QLatin1Char('|'), 3);
    if (reason.isEmpty())
        return rows;
    QJsonArray array = QJsonDocument::fromJson(rows.toUtf8()).array();
    array.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Motivo")}, {QStringLiteral("value"), reason}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// A status answer becomes display rows; only the part that can be shown is decoded at all, so a
// driver answering with a million fields costs little. No answer stays empty: that is a time-out.
QString callStatus(const std::function<char*(DriverSat&)>& call, bool logAnswer)
{
    DriverSat driver;
    driver.setDllName(FiscalModule::dllPath());
    qint64 fieldsLeftOut = 0;
    const QByteArray head = statusAnswerHead(call(driver), &fieldsLeftOut);
    const QString answer = DriverSat::answer(head.constData());
    if (answer.isEmpty())
        return QString();
    if (answer.section(QLatin1Char('|'), 1, 2) == QLatin1String("EEEEE|TIMEOUT"))
        return timeoutRows(answer);
    if (logAnswer)
        qCDebug(lcFiscal).noquote() << "QString FiscalModule::toConsultStatusOpMFE"
                                    << NetworkConfig::maskSecrets(answer)
                                    << (fieldsLeftOut > 0 ? QStringLiteral("(+%1 campos)").arg(fieldsLeftOut)
                                                          : QString());
    return statusToJson(answer, fieldsLeftOut);
}

// Field `index` of an answer, found without splitting it whole: an answer may have millions of fields.
QString answerField(const QString& answer, int index)
{
    int from = 0;
    for (int i = 0; i < index; ++i) {
        from = answer.indexOf(QLatin1Char('|'), from);
        if (from < 0)
            return QString();
        ++from;
    }
    const int end = answer.indexOf(QLatin1Char('|'), from);
    return answer.mid(from, end < 0 ? -1 : end - from);
}

// The passwords a network document carries, as written in it.
void rememberNetworkSecrets(const QString& xml)
{
    static const QRegularExpression secret(QStringLiteral("<(proxy_senha|codigo|senha)>([^<]*)</\\1>"));
    QRegularExpressionMatchIterator it = secret.globalMatch(xml);
    while (it.hasNext())
        SecretMask::remember(it.next().captured(2));
}

bool isStatus(int funcCode)
{
    return funcCode == FiscalCode::CONSULTA_STATUS_OP || funcCode == FiscalCode::CONSULTA_STATUS_OP_MFE;
}

void toUnsupported(QString payload, QString& result)
{
    const Fields fields(payload);
    result = QStringLiteral("%1|EEEEE|Função não suportada pelo Ativador Orvo||").arg(fields.text(0));
}

// Driver calls handed to the pool and not answered yet.
std::atomic<int> g_driverCalls{0};
// How many there were when a request was found busy: by the time its answer is written some may
// have ended, and "0 chamadas sem resposta" would explain nothing.
std::atomic<int> g_busyCalls{0};

void toDriverBusy(QString payload, QString& result)
{
    const Fields fields(payload);
    result = QStringLiteral("%1|EEEEE|O driver do módulo tem %2 chamadas sem resposta||")
                 .arg(fields.text(0))
                 .arg(g_busyCalls.load());
}

// Answers that need no driver: they must come at once even when every driver thread hangs.
QThreadPool* answerPool()
{
    static QThreadPool* const instance = [] {
        auto* p = new QThreadPool; // never deleted, like the driver pool
        p->setMaxThreadCount(2);
        return p;
    }();
    return instance;
}
} // namespace

FiscalModule::FiscalModule(QObject* parent) : IControl(parent)
{
    qRegisterMetaType<FiscalResult>();
    qRegisterMetaType<LogRecords>();
    qRegisterMetaType<LogRecordFlowPtr>();
    m_handlers = {
        {FiscalCode::ATIVAR_SAT, &FiscalModule::toActivateSat},
        {FiscalCode::ENVIAR_DADOS_VENDA, &FiscalModule::toSendSaleData},
        {FiscalCode::CANCELA_ULTIMA_VENDA, &FiscalModule::toCancelLastSale},
        {FiscalCode::CONSULTAR_SAT, &FiscalModule::toConsultSat},
        {FiscalCode::TESTE_FIM_A_FIM, &FiscalModule::toTestEndToEnd},
        {FiscalCode::CONSULTA_STATUS_OP, &FiscalModule::toConsultStatusOp},
        {FiscalCode::CONSULTA_STATUS_OP_MFE, &FiscalModule::toConsultStatusOpMFE},
        {FiscalCode::EXTRAIR_LOG, &FiscalModule::toExtractLog},
        {FiscalCode::BLOQUEAR_SAT, &FiscalModule::toBlockSat},
        {FiscalCode::DESBLOQUEAR_SAT, &FiscalModule::toUnblockSat},
        {FiscalCode::CONSULTAR_NUM_SESSAO, &FiscalModule::toConsultSessionNumber},
        {FiscalCode::CONSULTAR_ULTIMA_SESSAO_FISCAL, &FiscalModule::toConsultLastFiscalSession},
        {FiscalCode::CONFIG_REDE, &FiscalModule::toConfigNetwork},
        {FiscalCode::CONFIG_REDE_MFE, &FiscalModule::toConfigNetworkMFE},
        {FiscalCode::ASSOCIAR_ASSINATURA, &FiscalModule::toAssociateSignature},
        {FiscalCode::ATUALIZAR_SOFTWARE, &FiscalModule::toUpdateSoftware},
        {FiscalCode::TROCA_COD_ATIVACAO, &FiscalModule::toChangeActivationCode},
    };
}

// Requests still running keep going on the pool; their answers are simply not delivered, and a
// log extraction stops decoding.
FiscalModule::~FiscalModule()
{
    for (const QWeakPointer<LogRecordFlow>& weak : qAsConst(m_flows))
        if (const LogRecordFlowPtr flow = weak.toStrongRef())
            flow->close();
}

QThreadPool* FiscalModule::pool()
{
    // Lives as long as the process and is never deleted: destroying a pool waits for its threads,
    // and a driver call that hangs must not keep the program from closing.
    static QThreadPool* const instance = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(qMax(32, QThread::idealThreadCount() * 8));
        return p;
    }();
    return instance;
}

QString FiscalModule::dllPath()
{
    QMutexLocker lock(&g_dllMutex);
    return g_dllPath;
}

void FiscalModule::setDll(const QString& dllname)
{
    setDriverPath(dllname);
}

void FiscalModule::followDriverPath(const Settings* settings)
{
    if (!settings)
        return;
    setDriverPath(settings->dllPath());
    connect(settings, &Settings::dllPathChanged, settings, &FiscalModule::setDriverPath);
}

void FiscalModule::setDriverPath(const QString& path)
{
    qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << path;
    QMutexLocker lock(&g_dllMutex);
    g_dllPath = path;
    DriverHostClient::driverPathChanged(path);
}

QString FiscalModule::checkDriver(const QString& path) const
{
    const QString reason = DriverDiagnosis::check(path);
    qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << path << (reason.isEmpty() ? QStringLiteral("ok") : reason);
    return reason;
}

QString FiscalModule::nextSessionNumber(QString* error)
{
    const uint number = SessionCounter::instance()->next(error);
    return number == 0 ? QString() : SessionCounter::format(number);
}

void FiscalModule::setSerialNumber(const QString& serialNumber)
{
    if (m_serialNumber == serialNumber)
        return;
    m_serialNumber = serialNumber;
    emit serialNumberChanged(m_serialNumber);
}

void FiscalModule::setNewActivationCode(const QString& newActivationCode)
{
    if (m_newActivationCode == newActivationCode)
        return;
    m_newActivationCode = newActivationCode;
    emit newActivationCodeChanged(m_newActivationCode);
}

QString FiscalModule::maskedPayload(int funcCode, const QString& payload)
{
    QList<int> secret;
    switch (funcCode) {
    case FiscalCode::NONE:
    case FiscalCode::COMUNICA_ICP_BRASIL:
    case FiscalCode::CONSULTAR_SAT:
    case FiscalCode::REINICIA_SAT:
    case FiscalCode::ENVIAR_STATUS_AC:
        break;
    case FiscalCode::ATIVAR_SAT:
        secret = {2};
        break;
    case FiscalCode::TROCA_COD_ATIVACAO:
        secret = {1, 3, 4};
        break;
    default:
        secret = {1};
        break;
    }
    QStringList fields = payload.split(QLatin1Char('|'));
    for (int index : qAsConst(secret))
        if (index < fields.size() && !fields.at(index).isEmpty()) {
            // Known by its text from now on: a driver may echo it back anywhere in its answer.
            SecretMask::remember(fields.at(index));
            fields[index] = kMask;
        }
    // The network documents carry the proxy, Wi-Fi and cellular passwords.
    if (funcCode == FiscalCode::CONFIG_REDE || funcCode == FiscalCode::CONFIG_REDE_MFE)
        for (int index = 2; index < fields.size(); ++index) {
            rememberNetworkSecrets(fields.at(index));
            fields[index] = NetworkConfig::maskSecrets(fields.at(index));
        }
    return SecretMask::mask(fields.join(QLatin1Char('|')));
}

QString FiscalModule::maskedStatusRows(const QString& rows)
{
    const QJsonDocument document = QJsonDocument::fromJson(rows.toUtf8());
    if (!document.isArray())
        return rows;
    static const QStringList secretRows = {QStringLiteral("Senha da "),
                                           QStringLiteral("Codigo de acesso ao roteador da "),
                                           QStringLiteral("proxy_senha da ")};
    QJsonArray masked;
    for (const QJsonValue& value : document.array()) {
        QJsonObject row = value.toObject();
        const QString name = row.value(QStringLiteral("name")).toString().trimmed();
        for (const QString& prefix : secretRows)
            if (name.startsWith(prefix) && !row.value(QStringLiteral("value")).toString().isEmpty())
                row.insert(QStringLiteral("value"), kMask);
        masked.append(row);
    }
    return QString::fromUtf8(QJsonDocument(masked).toJson(QJsonDocument::Indented));
}

void FiscalModule::sendMessage(const int& funcCode, const QString& data)
{
    qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << "thread" << threadId();
    const int code = funcCode;
    const QString functionName = functionCode(code);
    Handler handler = m_handlers.value(code, &toUnsupported);
    // Once every driver thread is held by a call without an answer, a new call would wait silently
    // for ever: it is answered at once instead.
    QThreadPool* runner = answerPool();
    bool driverCall = false;
    if (handler != &toUnsupported) {
        const int calls = g_driverCalls.load();
        if (calls >= pool()->maxThreadCount()) {
            g_busyCalls.store(calls);
            handler = &toDriverBusy;
        } else {
            driverCall = true;
            ++g_driverCalls;
            runner = pool();
        }
    }

    // The relay belongs to no thread: the worker emits on it and deletes it when the request ends.
    auto* relay = new FiscalRequestRelay;
    connect(relay, &FiscalRequestRelay::requestTx, this, &FiscalModule::requestTx, Qt::QueuedConnection);
    connect(relay, &FiscalRequestRelay::requestRx, this, &FiscalModule::requestRx, Qt::QueuedConnection);
    connect(relay, &FiscalRequestRelay::timeout, this, &FiscalModule::timeout, Qt::QueuedConnection);
    connect(relay, &FiscalRequestRelay::logRecords, this, &FiscalModule::onLogRecords, Qt::QueuedConnection);
    connect(relay, &FiscalRequestRelay::activationCodeChanged, this, &FiscalModule::setNewActivationCode,
            Qt::QueuedConnection);
    static const QMetaMethod appendTableSignal = QMetaMethod::fromSignal(&FiscalModule::appendTable);
    static const QMetaMethod progressSignal = QMetaMethod::fromSignal(&FiscalModule::progressExtracLogs);
    relay->setPerRecord(isSignalConnected(appendTableSignal) || isSignalConnected(progressSignal));
    relay->moveToThread(nullptr);

    const QString serial = m_serialNumber;
    const quint64 request = ++m_lastRequest;
    auto* watcher = new QFutureWatcher<FiscalResult>(this);
    connect(watcher, &QFutureWatcher<FiscalResult>::finished, this, &FiscalModule::onResultModule,
            Qt::QueuedConnection);
    watcher->setFuture(
        QtConcurrent::run(runner, [code, data, functionName, serial, handler, relay, request, driverCall]() {
            const std::unique_ptr<FiscalRequestRelay> owned(relay);
            struct CallCount
            {
                bool counted;
                ~CallCount()
                {
                    if (counted)
                        --g_driverCalls;
                }
            } callCount{driverCall};
            FiscalResult result;
            result.code = functionName;
            result.request = request;
            // Nothing thrown on a worker may reach the GUI thread, where it would end the program.
            try {
                result.payload = executeFunction(code, data, functionName, serial, handler, relay);
            } catch (const std::exception& e) {
                qCCritical(lcFiscal).noquote() << Q_FUNC_INFO << functionName << "failed:" << e.what();
                result.payload = QStringLiteral("|EEEEE|Erro interno ao executar %1").arg(functionName);
            } catch (...) {
                qCCritical(lcFiscal).noquote() << Q_FUNC_INFO << functionName << "failed";
                result.payload = QStringLiteral("|EEEEE|Erro interno ao executar %1").arg(functionName);
            }
            return result;
        }));
}

void FiscalModule::onLogRecords(const LogRecords& records, int first, double step, double progress,
                                const LogRecordFlowPtr& flow)
{
    if (first == 1) {
        m_flows.erase(std::remove_if(m_flows.begin(), m_flows.end(),
                                     [](const QWeakPointer<LogRecordFlow>& weak) { return weak.isNull(); }),
                      m_flows.end());
        m_flows.append(flow);
    }
    // One signal per record only for those who listen: building a JSON object for each of a
    // hundred thousand records nobody reads would cost more than the whole decoding.
    static const QMetaMethod appendTableSignal = QMetaMethod::fromSignal(&FiscalModule::appendTable);
    static const QMetaMethod progressSignal = QMetaMethod::fromSignal(&FiscalModule::progressExtracLogs);
    const bool perRecord = isSignalConnected(appendTableSignal) || isSignalConnected(progressSignal);
    for (int i = 0; perRecord && i < records.size(); ++i) {
        const LogRecord& r = records.at(i);
        QJsonObject obj;
        obj.insert(QStringLiteral("serialnumber"), r.serialnumber);
        obj.insert(QStringLiteral("datetime"), r.datetime);
        obj.insert(QStringLiteral("process"), r.process);
        obj.insert(QStringLiteral("type"), r.type);
        obj.insert(QStringLiteral("details"), r.details);
        emit appendTable(obj);
        // Counted lines give each record its share; a listener that came after the request
        // started sees the batch's progress.
        emit progressExtracLogs(step > 0 ? (first + i) * step : progress);
    }
    emit appendRecords(records, progress);
    flow->release();
}

void FiscalModule::onResultModule()
{
    auto* watcher = static_cast<QFutureWatcher<FiscalResult>*>(sender());
    if (!watcher)
        return;
    const FiscalResult result = watcher->result();
    watcher->deleteLater();
    // A later request on this page supersedes this one: its answer is the one the page waits for.
    if (result.request != m_lastRequest) {
        qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << result.code << "superseded, not delivered";
        return;
    }

    qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << result.code;
    emit answered(result.code, result.payload);
    // The JSON object copies the answer (a whole module log): built only for those who listen.
    static const QMetaMethod receivedSignal = QMetaMethod::fromSignal(&IControl::received);
    if (!isSignalConnected(receivedSignal))
        return;
    QJsonObject obj;
    obj.insert(QStringLiteral("code"), result.code);
    obj.insert(QStringLiteral("payload"), result.payload);
    emit received(obj);
}

QString FiscalModule::executeFunction(const int& funcCode, const QString& data, const QString& functionName,
                                      const QString& serialNumber, Handler handler, FiscalRequestRelay* relay)
{
    QString refusal;
    const QString session = nextSessionNumber(&refusal);
    // A number that could not be kept could be handed out again after a restart: nothing is sent.
    if (session.isEmpty()) {
        const QString answer = QStringLiteral("000000|EEEEE|") + refusal;
        return isStatus(funcCode) ? statusToJson(answer) : answer;
    }
    const QString payload = data.isEmpty() ? session : session + QLatin1Char('|') + data;
    const QString masked = maskedPayload(funcCode, payload);

    qCDebug(lcFiscal).noquote() << Q_FUNC_INFO << "thread" << threadId() << functionName << masked;
    // In the file before the driver runs: a call that takes the program down still says what it was.
    Log::instance()->commitTransaction(0, kExecuteFunction, functionName, session, masked, masked.size());

    QString answer;
    emit relay->requestTx();
    DriverSat::takeTimedOut();
    handler(payload, answer);
    const bool timedOut = DriverSat::takeTimedOut();
    qCDebug(lcFiscal) << "result size" << answer.size();
    emit relay->requestRx(!answer.isEmpty() && !timedOut);

    // Past the function's time limit: the time-out answer, with the sentence that names the limit.
    if (timedOut) {
        Log::instance()->addTransaction(0, kExecuteFunction, functionName, QStringLiteral("TIMEOUT"), answer,
                                        answer.size());
        emit relay->timeout();
        return answer;
    }

    if (answer.isEmpty()) {
        Log::instance()->addTransaction(0, kExecuteFunction, functionName, QStringLiteral("TIMEOUT"), answer, 0);
        answer = session + QStringLiteral("|EEEEE|TIMEOUT");
        // Status pages read rows: the time-out comes as rows too, never as one empty row.
        if (isStatus(funcCode))
            answer = statusToJson(answer);
        emit relay->timeout();
        return answer;
    }

    if (funcCode == FiscalCode::TROCA_COD_ATIVACAO) {
        bool ok = false;
        if (answerField(answer, 1).toUInt(&ok) == 18000 && ok)
            emit relay->activationCodeChanged(payload.split(QLatin1Char('|')).value(3));
        return answer;
    }

    if (funcCode == FiscalCode::EXTRAIR_LOG) {
        extractLogRecords(answer, functionName, serialNumber, relay);
        return answer;
    }

    const QString recorded = isStatus(funcCode) ? maskedStatusRows(answer) : answer;
    Log::instance()->addTransaction(0, kExecuteFunction, functionName, answerField(answer, 0), recorded,
                                    recorded.size());
    return answer;
}

void FiscalModule::extractLogRecords(const QString& answer, const QString& functionName, const QString& serialNumber,
                                     FiscalRequestRelay* relay)
{
    // Field 5 is found in place: the answer is the whole log in Base64, and splitting it would
    // copy all of it once more.
    int start = 0;
    for (int separator = 0; separator < 5 && start >= 0; ++separator) {
        start = answer.indexOf(QLatin1Char('|'), start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return;
    const int end = answer.indexOf(QLatin1Char('|'), start);
    const QStringView encoded = QStringView(answer).mid(start, (end < 0 ? answer.size() : end) - start);
    if (encoded.isEmpty())
        return;

    QElapsedTimer timer;
    timer.start();
    Log::instance()->addLongTransaction(0, kExecuteFunction, functionName,
                                        answer.left(answer.indexOf(QLatin1Char('|'))), encoded, encoded.size());
    qCDebug(lcFiscal) << "elapsed" << timer.elapsed() << "ms";

    const LogRecordFlowPtr flow = relay->logFlow();
    // Counting the lines is a whole pass over the log: only for listeners of single records.
    const double step = relay->perRecord() ? 1.0 / ModuleLogDecoder::countLines(encoded) : 0;
    int first = 1;
    ModuleLogDecoder decoder(serialNumber);
    const int records = decoder.decode(encoded, 1000, [&](LogRecords& batch) {
        if (!relay->hasLogListener() || !flow->acquire())
            return false;
        const double progress = step > 0 ? (first + batch.size() - 1) * step : decoder.progress();
        emit relay->logRecords(batch, first, step, progress, flow);
        first += batch.size();
        // Each batch costs the table a pass over the rows it holds: the batches grow with it, so
        // a long log comes in fewer of them, each still small enough for a smooth window.
        decoder.setBatchSize(qBound(1000, first / 32, 8000));
        return true;
    });
    qCDebug(lcFiscal) << "log records" << records << "in" << timer.elapsed() << "ms";
}

void FiscalModule::toActivateSat(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) {
        return d.funcAtivarSAT(f.number(0), f.number(1), f.utf8(2).constData(), f.utf8(3).constData(), f.number(4));
    });
}

void FiscalModule::toSendSaleData(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) {
        return d.funcEnviarDadosVenda(f.number(0), f.utf8(1).constData(), f.utf8(2).constData());
    });
}

void FiscalModule::toCancelLastSale(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) {
        return d.funcCancelarUltimaVenda(f.number(0), f.utf8(1).constData(), f.utf8(2).constData(),
                                         f.utf8(3).constData());
    });
}

void FiscalModule::toConsultSat(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) { return d.funcConsultarSAT(f.number(0)); });
}

void FiscalModule::toTestEndToEnd(QString payload, QString& result)
{
    DriverSat driver;
    driver.setDllName(dllPath());
    const Fields f(payload);

    QFile file(QStringLiteral(":/fimAfim.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcFiscal) << Q_FUNC_INFO << "file not opened";
        result = QString();
        return;
    }
    const QString sale = QString::fromUtf8(file.readAll());
    file.close();
    QDomDocument document;
    document.setContent(sale);

    const bool linked = Register::readLinkedModule();
    qCDebug(lcFiscal) << "Linked" << (linked ? "true" : "false");
    if (linked) {
        const QDomElement infCFe = document.documentElement().firstChildElement(QStringLiteral("infCFe"));
        QDomElement ide = infCFe.firstChildElement(QStringLiteral("ide"));
        qCDebug(lcFiscal).noquote() << "Payload 1" << document.toString(1)
                                    << ide.firstChildElement(QStringLiteral("CNPJ")).text();
        auto replaceChild = [&document](QDomElement& parent, const QString& name, const QString& value) {
            QDomElement element = document.createElement(name);
            element.appendChild(document.createTextNode(value));
            const QDomElement old = parent.firstChildElement(name);
            if (old.isNull())
                return;
            parent.replaceChild(element, old);
        };
        if (!ide.isNull()) {
            replaceChild(ide, QStringLiteral("CNPJ"), Register::readCnpjSH());
            replaceChild(ide, QStringLiteral("signAC"), Register::readCnpjSignature());
        }
        QDomElement emitter = infCFe.firstChildElement(QStringLiteral("emit"));
        if (!emitter.isNull())
            replaceChild(emitter, QStringLiteral("CNPJ"), Register::readCnpjCompany());
    }
    const QString xml = document.toString(1);
    qCDebug(lcFiscal).noquote() << "Payload" << maskedPayload(FiscalCode::TESTE_FIM_A_FIM, payload) << xml;

    const QByteArray code = f.utf8(1);
    const QByteArray saleBytes = xml.toUtf8();
    result = DriverSat::answer(driver.funcTesteFimAFim(f.number(0), code.constData(), saleBytes.constData()));

    QStringList fields = result.split(QLatin1Char('|'));
    if (fields.size() >= 7) {
        fields[6] = moduleDateTimeText(fields.at(6));
        result = fields.join(QLatin1Char('|'));
    }
}

void FiscalModule::toConsultStatusOp(QString payload, QString& result)
{
    const Fields f(payload);
    result = callStatus(
        [&f](DriverSat& d) { return d.funcConsultarStatusOperacional(f.number(0), f.utf8(1).constData()); }, false);
}

void FiscalModule::toConsultStatusOpMFE(QString payload, QString& result)
{
    const Fields f(payload);
    result = callStatus(
        [&f](DriverSat& d) { return d.funcConsultarStatusOperacionalMFE(f.number(0), f.utf8(1).constData()); }, true);
}

void FiscalModule::toExtractLog(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) { return d.funcExtrairLogs(f.number(0), f.utf8(1).constData()); }, true);
}

void FiscalModule::toBlockSat(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) { return d.funcBloquearSAT(f.number(0), f.utf8(1).constData()); });
}

void FiscalModule::toUnblockSat(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) { return d.funcDesbloquearSAT(f.number(0), f.utf8(1).constData()); });
}

void FiscalModule::toConsultSessionNumber(QString payload, QString& result)
{
    const Fields f(payload);
    const int session = f.number(0);
    // The session asked for, when the request names one; else the one before this request's.
    const int lookedUp = !f.text(2).isEmpty() ? f.number(2) : session > 0 ? session - 1 : 0;
    result = callDriver([&f, session, lookedUp](DriverSat& d) {
        return d.funcConsultarNumeroSessao(session, f.utf8(1).constData(), lookedUp);
    });
}

void FiscalModule::toConsultLastFiscalSession(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver(
        [&f](DriverSat& d) { return d.funcConsultarUltimaSessaoFiscal(f.number(0), f.utf8(1).constData()); });
}

void FiscalModule::toConfigNetwork(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) {
        return d.funcConfigurarInterfaceDeRede(f.number(0), f.utf8(1).constData(), f.utf8(2).constData());
    });
}

void FiscalModule::toConfigNetworkMFE(QString payload, QString& result)
{
    const Fields f(payload);
    const QByteArray config =
        (f.text(2) + QLatin1Char('|') + f.text(3) + QLatin1Char('|') + f.text(4) + QLatin1Char('|')).toUtf8();
    result = callDriver([&f, &config](DriverSat& d) {
        return d.funcConfigurarInterfaceDeRedeMFE(f.number(0), f.utf8(1).constData(), config.constData());
    });
}

void FiscalModule::toAssociateSignature(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) {
        return d.funcAssociarAssinatura(f.number(0), f.utf8(1).constData(), f.utf8(2).constData(),
                                        f.utf8(3).constData());
    });
}

void FiscalModule::toUpdateSoftware(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) { return d.funcAtualizarSoftwareSAT(f.number(0), f.utf8(1).constData()); });
}

void FiscalModule::toChangeActivationCode(QString payload, QString& result)
{
    const Fields f(payload);
    result = callDriver([&f](DriverSat& d) {
        return d.funcTrocarCodigoDeAtivacao(f.number(0), f.utf8(1).constData(), f.number(2), f.utf8(3).constData(),
                                            f.utf8(4).constData());
    });
}
