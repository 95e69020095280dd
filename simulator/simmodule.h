#ifndef SIMMODULE_H
#define SIMMODULE_H

// The simulated fiscal module: its persistent state and the rules of every function. Not
// thread-safe on its own; the exports in satsim.cpp hold one lock around each call.

#include "faults.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVector>

struct SimSession
{
    int number = 0;
    QByteArray answer;
};

struct SimState
{
    QString serial = QStringLiteral("900004019");
    bool activated = false;
    QString activationCode;
    QString emergencyCode = QStringLiteral("EMERG900004019");
    int certificateType = 0;
    int uf = 0;
    QString ownerCnpj;
    bool linked = false;
    QString softwareHouseCnpj;
    QString signature;
    bool blocked = false;
    QString softwareVersion = QStringLiteral("01.00.00");
    QStringList networks; // one configuration document per slot, empty when unset
    QDateTime activatedAt;
    int documentNumber = 0;
    QString firstKey;
    QString lastKey;
    QDateTime lastTransmission;
    QString lastSaleKey;
    bool lastSaleCancelled = false;
    QByteArray lastFiscalAnswer;
    QVector<SimSession> sessions;
    QStringList log;
};

class SimModule
{
public:
    SimModule();
    ~SimModule();
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    // Follows the state folder setting: loads the module kept there, or notices that the file
    // was replaced or removed by someone else since this process last saw it.
    void sync();
    // Starts over as a new, not activated module and saves that at once.
    void factoryReset();
    // Remembers the module's own answer of a session, so it can be asked again later.
    void rememberSession(int number, const QByteArray& answer);
    // Saves after a call: at once when the module's state changed, otherwise at most every
    // quarter second, so a burst of queries does not rewrite the file for each one.
    void commit();
    // Saves whatever is still held back.
    void flush();

    QByteArray ativarSat(int session, int subComando, const QString& code, const QString& cnpj, int cUF);
    QByteArray enviarDadosVenda(int session, const QString& code, const QString& sale);
    QByteArray cancelarUltimaVenda(int session, const QString& code, const QString& key, const QString& data);
    QByteArray consultarSat(int session);
    QByteArray testeFimAFim(int session, const QString& code, const QString& sale);
    QByteArray consultarStatusOperacional(int session, const QString& code);
    QByteArray consultarStatusOperacionalMfe(int session, const QString& code);
    QByteArray consultarNumeroSessao(int session, const QString& code, int wanted);
    QByteArray consultarUltimaSessaoFiscal(int session, const QString& code);
    QByteArray configurarInterfaceDeRede(int session, const QString& code, const QString& xml);
    QByteArray configurarInterfaceDeRedeMfe(int session, const QString& code, const QString& documents);
    QByteArray associarAssinatura(int session, const QString& code, const QString& cnpjPair, const QString& signature);
    QByteArray atualizarSoftwareSat(int session, const QString& code);
    QByteArray extrairLogs(int session, const QString& code, int syntheticLines);
    QByteArray bloquearSat(int session, const QString& code);
    QByteArray desbloquearSat(int session, const QString& code);
    QByteArray trocarCodigoDeAtivacao(int session, const QString& code, int option, const QString& newCode,
                                      const QString& confirmation);

    static QString stateFolder();
    static bool validCnpj(const QString& cnpj);

private:
    // Who may call a function, checked before its own work.
    enum class Access
    {
        Free,           // no activation code at all
        CodeOnceActive, // any code before activation, the module's own after it
        Activated,      // refused before activation; the code is the function's own business
        ActivatedCode   // refused before activation, and only the module's own code
    };
    // The checks the module makes before a function's own work, in its order: still busy with an
    // earlier operation, session number, activation, activation code. Returns the refusal, or an
    // empty text when the call may go on. Also takes the profile in force for `function`.
    QByteArray admit(int session, const QString& function, const QString& family, Access access,
                     const QString& code = QString());
    // An answer in the family's layout: code, message, code of reference, detail (the sale
    // families carry their alert code before the message).
    static QByteArray refusal(int session, const QString& family, const QString& suffix, const QString& message,
                              const QString& detail = QString());
    static QString unknownError(const QString& family);

    void addLog(const QString& process, const QString& type, const QString& text);
    void changed() { m_changed = true; }
    void writeNow();
    void load();
    QString statePath() const;
    QStringList satStatusFields() const;
    QString slotDocument(int slot) const;
    QByteArray logText(const QStringList& lines) const;
    QString nextKey(const QString& emitCnpj, QString* number);
    QByteArray signSale(int session, const QString& code, const QString& sale, const QString& family, bool test);

    SimState m_state;
    FaultPlan m_plan; // the profile of the call in progress
    QString m_busyOrigin;
    int m_busyLeft = 0;
    QVector<SimSession> m_pendingSessions; // remembered since the last save
    QString m_folder;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_changed = false;
    bool m_sawFile = false;
    QDateTime m_fileStamp;
    qint64 m_fileSize = -1;
    bool m_warnedSave = false;
    QElapsedTimer m_sinceWrite;
};

#endif // SIMMODULE_H
