/*
 * Lets a command make one blocking request through a FiscalModule. run sends the message, then
 * spins a local event loop until the module's answer, a single-shot timer or interrupt quits it.
 * The constructor's lambdas record the answer and the new activation code and forward log records.
 * m_loop is shared between them so that each can end the current wait.
 */
#include "cli/functioncall.h"

#include "cli/clilog.h"
#include "fiscal/fiscalmodule.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

FunctionCall::FunctionCall(QObject* parent) : QObject(parent), m_module(new FiscalModule(this))
{
    connect(m_module, &FiscalModule::received, this, [this](const QJsonObject& obj) {
        m_function = obj.value(QStringLiteral("code")).toString();
        m_payload = obj.value(QStringLiteral("payload")).toString();
        // The answer may arrive inside sendMessage, before any loop runs. m_loop is then null, and
        // m_answered alone tells run to skip the loop.
        m_answered = true;
        if (m_loop)
            m_loop->quit();
    });
    connect(m_module, &FiscalModule::newActivationCodeChanged, this,
            [this](const QString& code) { m_newActivationCode = code; });
    connect(m_module, &FiscalModule::appendRecords, this,
            [this](const LogRecords& records, double) { emit logRecords(records); });
}

void FunctionCall::setDll(const QString& path)
{
    m_module->setDll(path);
}

void FunctionCall::setSerialNumber(const QString& serialNumber)
{
    m_module->setSerialNumber(serialNumber);
}

bool FunctionCall::run(int code, const QString& data, int limitMs)
{
    // Preset from the code so the no-answer log can name the function; a received answer
    // overwrites it with its "code" field.
    m_function = m_module->functionCode(code);
    m_payload.clear();
    m_answered = false;
    m_interrupted = false;
    QEventLoop loop;
    m_loop = &loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With limitMs at 0 or below the timer never starts, and only the answer or interrupt ends the
    // wait.
    if (limitMs > 0)
        limit.start(limitMs);
    m_module->sendMessage(code, data);
    if (!m_answered)
        loop.exec();
    // Cleared so that an answer or interrupt arriving after return does not reach the destroyed
    // stack loop.
    m_loop = nullptr;
    if (!m_answered)
        qCDebug(lcCli).noquote() << Q_FUNC_INFO << m_function << "no answer in time";
    return m_answered;
}

void FunctionCall::interrupt()
{
    // The flag is set even when no run is waiting; the next run clears it at its start.
    m_interrupted = true;
    if (m_loop)
        m_loop->quit();
}
