/*
 * Runs a four-step diagnosis of the fiscal module as a fixed chain: the Consultar and Estado
 * Operacional requests go to the module through FiscalModule, then come an NTP check and a service
 * reachability check. Each step starts the next once its answer, failure or timeout has been
 * handled. Step progress lives in m_steps, a list of maps that is shown as the steps property, and
 * m_current tells onReceived which request an answer belongs to. After the last step, finish
 * judges health from the masked status payload and the NTP offset and builds the identity rows.
 * report() packages all of it, plus the configured secrets to mask, into a DiagnosisReport for PDF
 * or text.
 */
#include "ui/diagnosis.h"

#include "connectivity/ntptest.h"
#include "connectivity/servertest.h"
#include "fiscal/fiscalmodule.h"
#include "health/healthjudge.h"
#include "health/statusfields.h"
#include "settings/settings.h"
#include "ui/diagnosisreport.h"
#include "ui/functionrequest.h"
#include "ui/resultrows.h"

#include <QDebug>
#include <QVariantMap>

namespace {
// These are the step states written into each step map. setStep derives the map's "ok" flag from
// kOk alone, so a step counts as passed only in that state.
const QString kWaiting = QStringLiteral("esperando");
const QString kRunning = QStringLiteral("executando");
const QString kOk = QStringLiteral("ok");
const QString kFailed = QStringLiteral("falhou");
// A check asks once; the next period never comes while the diagnosis waits for it.
const int kNoRepeat = 24 * 3600 * 1000;

// Builds one {"name","value"} map, the row shape that the identity rows and DiagnosisReport share.
QVariantMap row(const QString& name, const QString& value)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
}

// Produces the outcome text for a module answer. With no return code the module gave nothing
// usable. Otherwise it is the code, followed by ": " and the message when there is one, so code C
// with message M gives "C: M".
QString codeAndMessage(const StatusFields& fields)
{
    const QString code = fields.value(StatusFields::ReturnCode);
    const QString message = fields.value(StatusFields::Message);
    if (code.isEmpty())
        return QStringLiteral("sem resposta do módulo");
    return message.isEmpty() ? code : QStringLiteral("%1: %2").arg(code, message);
}

// A module answer's return code says success when it ends in 000.
bool succeeded(const StatusFields& fields)
{
    // A five-character code ending in 000 passes. A four-character code fails even with that
    // ending, and an empty code (no answer) fails too.
    const QString code = fields.value(StatusFields::ReturnCode);
    return code.size() == 5 && code.endsWith(QLatin1String("000"));
}
} // namespace

// The module and the request builder are children of this object, so Qt deletes them with it. The
// check targets start at the test classes' defaults.
Diagnosis::Diagnosis(QObject* parent)
    : QObject(parent), m_module(new FiscalModule(this)), m_requests(new FunctionRequest(this)),
      m_ntpHost(QString::fromLatin1(NtpTest::DefaultHost)), m_ntpPort(NtpTest::DefaultPort),
      m_spHost(QString::fromLatin1(ServerTest::DefaultSpHost)), m_spPort(ServerTest::DefaultPort),
      m_ceHost(QString::fromLatin1(ServerTest::DefaultCeHost)), m_cePort(ServerTest::DefaultPort)
{
    m_module->setObjectName(QStringLiteral("diagnosisControl"));
    // Every module answer comes back through onReceived. Without this connection the Consultar
    // step would stay running and the chain would stop.
    connect(m_module, &IControl::received, this, &Diagnosis::onReceived);
    // The names are in the same order as the Step enum, because runStep and setStep index m_steps
    // by step number.
    const QStringList names = {QStringLiteral("Consultar"), QStringLiteral("Estado Operacional"),
                               QStringLiteral("Servidor de hora (NTP)"), QStringLiteral("Serviço da SEFAZ")};
    for (const QString& name : names)
        m_steps.append(QVariantMap{{QStringLiteral("name"), name},
                                   {QStringLiteral("state"), kWaiting},
                                   {QStringLiteral("outcome"), QString()},
                                   {QStringLiteral("answer"), QString()}});
}

Diagnosis::~Diagnosis() = default;

QObject* Diagnosis::settings() const
{
    return m_settings;
}

void Diagnosis::setSettings(QObject* settings)
{
    // qobject_cast yields null for any object that is not a Settings, so passing one clears the
    // settings just as null does. m_settings is a QPointer, so it also reads null once the
    // Settings object is destroyed.
    auto* typed = qobject_cast<Settings*>(settings);
    if (m_settings == typed)
        return;
    m_settings = typed;
    // Keeps the request builder on the same settings, since sendRequest asks it to build each
    // request.
    m_requests->setSettings(typed);
    emit settingsChanged(typed);
}

// Generates the check-target setters, which store the value and emit checksChanged only on a real
// change. The values are read when checkNtp and checkService build their tests, so a change made
// during a run only affects checks not yet started.
#define ORVO_CHECK_SETTER(Name, member, Type)                                                                          \
    void Diagnosis::set##Name(Type value)                                                                              \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        emit checksChanged();                                                                                          \
    }
ORVO_CHECK_SETTER(NtpHost, m_ntpHost, const QString&)
ORVO_CHECK_SETTER(NtpPort, m_ntpPort, int)
ORVO_CHECK_SETTER(SpHost, m_spHost, const QString&)
ORVO_CHECK_SETTER(SpPort, m_spPort, int)
ORVO_CHECK_SETTER(CeHost, m_ceHost, const QString&)
ORVO_CHECK_SETTER(CePort, m_cePort, int)
ORVO_CHECK_SETTER(CheckTimeLimit, m_checkTimeLimit, int)
#undef ORVO_CHECK_SETTER

void Diagnosis::start()
{
    // A second start while running would reset the steps under the running checks and begin a
    // second chain, so it is ignored.
    if (m_running)
        return;
    m_running = true;
    m_finished = false;
    // This timestamp of the run becomes the report's date.
    m_when = QDateTime::currentDateTime();
    m_verdict.clear();
    m_identity.clear();
    m_statusRows.clear();
    m_consultAnswer.clear();
    m_statusPayload.clear();
    m_statusFunction.clear();
    // Resets to no offset, so a run whose NTP check fails gives the health judge no clock figure
    // rather than the previous run's.
    m_ntpOffset.reset();
    for (int step = 0; step < StepCount; ++step)
        setStep(step, kWaiting, QString());
    emit runningChanged(true);
    // Emitting resultsChanged here clears the finished flag, verdict, identity and status rows on
    // screen before the first step runs.
    emit resultsChanged();
    runStep(ConsultStep);
}

void Diagnosis::setStep(int step, const QString& state, const QString& outcome, const QString& answer)
{
    // Starts from the existing map so the step's name is kept. The step must be one of the four
    // steps.
    QVariantMap entry = m_steps.value(step).toMap();
    entry.insert(QStringLiteral("state"), state);
    entry.insert(QStringLiteral("outcome"), outcome);
    entry.insert(QStringLiteral("answer"), answer);
    entry.insert(QStringLiteral("ok"), state == kOk);
    m_steps[step] = entry;
    emit stepsChanged();
}

void Diagnosis::runStep(int step)
{
    // m_current is set even past the last step, so an answer arriving after the run matches
    // neither branch of onReceived and is dropped.
    m_current = step;
    if (step >= StepCount) {
        finish();
        return;
    }
    setStep(step, kRunning, QString());
    switch (step) {
    case ConsultStep:
        sendRequest(FunctionRequest::Consult);
        break;
    case StatusStep:
        sendRequest(FunctionRequest::OperationalStatus);
        break;
    case NtpStep:
        checkNtp();
        break;
    case ServiceStep:
        checkService();
        break;
    }
}

void Diagnosis::sendRequest(int operation)
{
    // Without settings no request can be built, so the step fails and the chain moves on at once.
    // With no settings, both module steps fail in turn and the run reaches the NTP check without
    // waiting.
    if (!m_settings) {
        setStep(m_current, kFailed, QStringLiteral("sem configurações do módulo"));
        runStep(m_current + 1);
        return;
    }
    const QVariantMap request = m_requests->build(operation);
    // A non-empty refusal from the builder means the request cannot be sent, and the refusal
    // becomes the step's outcome.
    const QString refusal = request.value(QStringLiteral("refusal")).toString();
    if (!refusal.isEmpty()) {
        setStep(m_current, kFailed, refusal);
        runStep(m_current + 1);
        return;
    }
    // The library path is set before each send, so a path changed in the settings between runs is
    // used.
    m_module->setDll(m_settings->dllPath());
    // The step stays running here and advances only when onReceived handles the module's answer.
    m_module->sendMessage(request.value(QStringLiteral("code")).toInt(),
                          request.value(QStringLiteral("data")).toString());
}

void Diagnosis::onReceived(const QJsonObject& obj)
{
    const QString function = obj.value(QStringLiteral("code")).toString();
    const QString payload = obj.value(QStringLiteral("payload")).toString();
    // An answer is routed by m_current, the step that sent its request. Answers arriving during
    // the NTP or service checks match no branch.
    if (m_current == ConsultStep) {
        // The raw Consultar answer is kept for finish, which falls back to its code and message
        // for the identity's state. It is also stored as the step's answer for the report.
        m_consultAnswer = payload;
        const StatusFields fields = StatusFields::fromAnswer(payload);
        setStep(ConsultStep, succeeded(fields) ? kOk : kFailed, codeAndMessage(fields), payload);
        runStep(StatusStep);
    } else if (m_current == StatusStep) {
        // Network passwords a module may echo never reach the dialog or the report.
        m_statusPayload = FiscalModule::maskedStatusRows(payload);
        m_statusFunction = function;
        // The rows and the fields below both come from the masked text, and finish parses it again
        // for the verdict.
        m_statusRows = ResultRows().rows(function, m_statusPayload);
        const StatusFields fields = StatusFields::fromRows(m_statusPayload);
        // The step passes only when the answer parses as a status. In that case the outcome adds
        // how many fields the status held, e.g. "C: M (20 campos)".
        setStep(StatusStep, fields.isStatus() ? kOk : kFailed,
                fields.isStatus() ? QStringLiteral("%1 (%2 campos)").arg(codeAndMessage(fields)).arg(fields.count())
                                  : codeAndMessage(fields));
        runStep(NtpStep);
    }
}

void Diagnosis::checkNtp()
{
    // Drops a check left from an earlier run. After an answer or a timeout m_ntp is already null,
    // and deleting null does nothing.
    delete m_ntp;
    m_ntp = new NtpTest(this);
    m_ntp->setHost(m_ntpHost);
    m_ntp->setPort(m_ntpPort);
    m_ntp->setTimeoutInterval(m_checkTimeLimit);
    m_ntp->setRequestInterval(kNoRepeat);
    const QString host = QStringLiteral("%1:%2").arg(m_ntpHost).arg(m_ntpPort);
    connect(m_ntp, &NtpTest::answered, this, [this, host](qint64 offsetMs) {
        // Disconnecting first keeps the other signal from running the step a second time: timeout
        // here, or answered in the lambda below. The object is deleted later because it is still
        // emitting.
        m_ntp->disconnect(this);
        m_ntp->deleteLater();
        m_ntp = nullptr;
        // Integer division truncates toward zero. 1999 ms gives 1 s and counts as right, while
        // -2500 ms gives -2 s and reads as ahead. A positive offset reads as behind.
        m_ntpOffset = offsetMs / 1000;
        const qint64 seconds = *m_ntpOffset;
        const QString clock = qAbs(seconds) < 2
                                  ? QStringLiteral("o relógio deste computador está certo")
                                  : QStringLiteral("o relógio deste computador está %1 %2")
                                        .arg(HealthJudge::spanText(seconds),
                                             seconds > 0 ? QStringLiteral("atrasado") : QStringLiteral("adiantado"));
        setStep(NtpStep, kOk, QStringLiteral("%1 respondeu: %2").arg(host, clock));
        runStep(ServiceStep);
    });
    connect(m_ntp, &NtpTest::timeout, this, [this, host]() {
        m_ntp->disconnect(this);
        m_ntp->deleteLater();
        m_ntp = nullptr;
        // The limit is shown in seconds with at most three significant digits: 7000 ms gives "7"
        // and 2500 ms gives "2.5".
        setStep(NtpStep, kFailed,
                QStringLiteral("%1 não respondeu em %2 s").arg(host).arg(m_checkTimeLimit / 1000.0, 0, 'g', 3));
        runStep(ServiceStep);
    });
}

void Diagnosis::checkService()
{
    // Drops a service check left from an earlier run. After a result m_service is already null.
    delete m_service;
    m_service = new ServerTest(this);
    m_service->setSpHost(m_spHost);
    m_service->setSpPort(m_spPort);
    m_service->setCeHost(m_ceHost);
    m_service->setCePort(m_cePort);
    m_service->setTimeLimit(m_checkTimeLimit);
    m_service->setInterval(kNoRepeat);
    // The handler is connected before check() is called, so a result emitted at once is still
    // caught.
    connect(m_service, &ServerTest::checked, this, [this](bool reached, const QString& url, const QString& detail) {
        // This follows the same order as the NTP check: disconnect, delete later, then clear the
        // pointer.
        m_service->disconnect(this);
        m_service->deleteLater();
        m_service = nullptr;
        if (reached)
            setStep(ServiceStep, kOk, QStringLiteral("alcançado: %1").arg(url));
        else
            setStep(ServiceStep, kFailed,
                    QStringLiteral("não alcançado: %1%2")
                        .arg(url, detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')')));
        // This step number is past the last step, so runStep hands the run to finish.
        runStep(StepCount);
    });
    m_service->check();
}

void Diagnosis::finish()
{
    // The verdict uses the masked status text, which is empty when the status step failed. It also
    // uses the NTP offset, which is empty when the NTP check did not answer.
    const StatusFields fields = StatusFields::fromRows(m_statusPayload);
    m_verdict = HealthJudge::judge(fields, QDateTime::currentDateTime(), m_ntpOffset).toVariant();

    const StatusFields consult = StatusFields::fromAnswer(m_consultAnswer);
    // Looks up a status row by its trimmed name; an absent row gives an empty string.
    auto statusRowValue = [this](const QString& name) {
        for (const QVariant& item : qAsConst(m_statusRows)) {
            const QVariantMap r = item.toMap();
            if (r.value(QStringLiteral("name")).toString().trimmed() == name)
                return r.value(QStringLiteral("value")).toString();
        }
        return QString();
    };
    // The serial from the module's status wins, and the configured one fills in only when the
    // status has none.
    QString serial = fields.value(StatusFields::SerialNumber).trimmed();
    if (serial.isEmpty() && m_settings)
        serial = m_settings->serialNumber();
    m_identity.clear();
    m_identity << row(QStringLiteral("Número de série"), serial);
    m_identity << row(QStringLiteral("Fabricante"), m_settings ? m_settings->manufactorer() : QString());
    m_identity << row(QStringLiteral("Versão do software"), fields.value(StatusFields::SoftwareVersion));
    // The state joins the operation state, taken only from a recognized status, with the
    // environment type. "A" and "B" give "A, B", either one alone stands as is, and with neither
    // the Consultar answer's code and message are shown.
    QString state = fields.isStatus() ? statusRowValue(QStringLiteral("Estado de operação do SAT")) : QString();
    const QString environment = statusRowValue(QStringLiteral("Tipo de ambiente"));
    if (!environment.isEmpty())
        state += (state.isEmpty() ? QString() : QStringLiteral(", ")) + environment;
    if (state.isEmpty())
        state = codeAndMessage(consult);
    m_identity << row(QStringLiteral("Estado"), state);
    m_identity << row(QStringLiteral("UF"), m_settings ? m_settings->ufName() : QString());
    m_identity << row(QStringLiteral("CNPJ do contribuinte"), m_settings ? m_settings->cnpj() : QString());
    m_identity << row(QStringLiteral("CNPJ da software house"), m_settings ? m_settings->cnpjSH() : QString());

    // resultsChanged is emitted before runningChanged and done, so anything reacting to the end
    // already sees the new verdict and identity.
    m_running = false;
    m_finished = true;
    emit resultsChanged();
    emit runningChanged(false);
    emit done();
}

QStringList Diagnosis::secrets() const
{
    // Returns the texts the report masks: the activation code and the signature from the settings,
    // or none when there are no settings.
    if (!m_settings)
        return QStringList();
    return {m_settings->activateCode(), m_settings->cnpjSignature()};
}

DiagnosisReport Diagnosis::report() const
{
    DiagnosisReport r;
    // Before any run m_when is invalid, so the report is dated now.
    r.when = m_when.isValid() ? m_when : QDateTime::currentDateTime();
    r.computer = DiagnosisReport::thisComputer();
    r.identity = m_identity;
    r.verdict = m_verdict;
    r.steps = m_steps;
    r.statusRows = m_statusRows;
    r.secrets = secrets();
    return r;
}

// Each call builds a fresh report from the current results, so a save during a run captures only
// the steps done so far.
QVariantMap Diagnosis::saveReport(const QString& folder) const
{
    return report().save(folder);
}

QString Diagnosis::reportText() const
{
    return report().plainText();
}
