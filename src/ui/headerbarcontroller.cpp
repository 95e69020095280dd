/*
 * Keeps the header bar's module indicators. consult sends "ConsultarSAT" through its own
 * FiscalModule, and that module's received signal reaches takeAnswer through onReceived.
 * takeAnswer then ends the pending check, marks the module as answered once, emits a tray
 * sentence, sets the state badge and updates whether the module answers. The settings, held
 * through QPointer, supply the serial number and state name. Each change of ufName re-emits
 * unknownStateChanged so the tool tip follows.
 */
#include "ui/headerbarcontroller.h"

#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "process/identity.h"
#include "settings/settings.h"
#include "ui/answeradvice.h"
#include "ui/uilog.h"

#include <QDebug>

namespace {
// "35 - SP - SÃO PAULO" → "SP"; "?" while no state is chosen.
QString abbreviationOf(const QString& ufName)
{
    // Fewer than two parts, as with an empty name, gives "?".
    const QStringList parts = ufName.split(QStringLiteral(" - "));
    return parts.size() > 1 ? parts.at(1) : QStringLiteral("?");
}
} // namespace

HeaderBarController::HeaderBarController(QObject* parent) : QObject(parent), m_module(new FiscalModule(this))
{
    m_module->setObjectName(QStringLiteral("headerControl"));
    connect(m_module, &FiscalModule::received, this, &HeaderBarController::onReceived);
}

QObject* HeaderBarController::settings() const
{
    return m_settings.data();
}

void HeaderBarController::setSettings(QObject* settings)
{
    // An object of another type gives null and counts as no settings.
    auto* typed = qobject_cast<Settings*>(settings);
    if (typed == m_settings)
        return;
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = typed;
    if (m_settings)
        connect(m_settings, &Settings::ufNameChanged, this, &HeaderBarController::unknownStateChanged);
    emit settingsChanged();
    emit unknownStateChanged();
}

void HeaderBarController::setUfBadge(const QString& badge)
{
    if (m_ufBadge == badge)
        return;
    m_ufBadge = badge;
    emit ufBadgeChanged();
    emit unknownStateChanged();
}

QString HeaderBarController::unknownState() const
{
    // A sentence is given only while the badge shows "?". It either asks for a state to be chosen
    // or says an answer is awaited.
    if (m_ufBadge != QLatin1String("?"))
        return QString();
    if (!m_settings || m_settings->ufName().split(QStringLiteral(" - ")).size() < 2)
        return QStringLiteral("\"?\": o estado (UF) do módulo não foi escolhido. Escolha a Federação nas "
                              "configurações do módulo.");
    return QStringLiteral(
        "\"?\": o estado (UF) aparece depois da primeira consulta ao módulo, que ainda não respondeu.");
}

void HeaderBarController::consult()
{
    // m_consulting stays true until takeAnswer clears it, so at most one check is pending.
    if (m_consulting)
        return;
    setConsulting(true);
    m_module->sendMessage(FiscalCode::CONSULTAR_SAT, QString());
}

void HeaderBarController::onReceived(const QJsonObject& obj)
{
    takeAnswer(obj.value(QStringLiteral("payload")).toString());
}

void HeaderBarController::takeAnswer(const QString& payload)
{
    setConsulting(false);
    if (!m_answered) {
        m_answered = true;
        emit answeredChanged();
    }
    const QString serialNumber = m_settings ? m_settings->serialNumber() : QString();
    emit notification(Identity::application(), AnswerAdvice::sentenceFor(serialNumber, payload));
    // The badge comes from the configured state name at the moment of the answer, not from the
    // payload.
    setUfBadge(abbreviationOf(m_settings ? m_settings->ufName() : QString()));

    // An answer naming neither the module's kind nor a time-out (an unknown error) says nothing
    // about whether the module is there: the indicator keeps what it showed.
    bool answering = m_moduleAnswering;
    // The TIMEOUT test runs second, so a payload holding both "SAT" and "TIMEOUT" ends as not
    // answering.
    if (payload.contains(QLatin1String("SAT")) || payload.contains(QLatin1String("MFE")))
        answering = true;
    if (payload.contains(QLatin1String("TIMEOUT")))
        answering = false;
    qCDebug(lcUi).noquote() << Q_FUNC_INFO << payload.left(200) << answering;
    if (answering != m_moduleAnswering) {
        m_moduleAnswering = answering;
        emit moduleAnsweringChanged();
    }
}

void HeaderBarController::setConsulting(bool consulting)
{
    if (m_consulting == consulting)
        return;
    m_consulting = consulting;
    emit consultingChanged();
}
