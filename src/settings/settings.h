/*
 * Holds a module's settings as Qt properties so the user interface can bind to them. Each property
 * is read through an inline const getter that returns its member. It is written through a public
 * slot and announced by the signal named in its NOTIFY clause. The load, save and saveUF methods
 * are Q_INVOKABLE, so the interface can call them by name. getCurrentModule and getAllDataModule
 * return JSON arrays to C++ callers only.
 */
#ifndef SETTINGS_H
#define SETTINGS_H

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>

// The module settings the user interface shows and edits (published as g_settings). The
// registry store holds the module in use; the module table keeps every module saved before.
class Settings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentPathApplication READ currentPathApplication WRITE setCurrentPathApplication NOTIFY
                   currentPathApplicationChanged)
    Q_PROPERTY(QString build READ build WRITE setBuild NOTIFY buildChanged)
    Q_PROPERTY(bool integrator READ integrator WRITE setIntegrator NOTIFY integratorChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool linked READ linked WRITE setLinked NOTIFY linkedChanged)
    Q_PROPERTY(QStringList certTypeList READ certTypeList WRITE setCertTypeList NOTIFY certTypeListChanged)
    Q_PROPERTY(QStringList ufListName READ ufListName WRITE setUfListName NOTIFY ufListNameChanged)
    Q_PROPERTY(QString cnpj READ cnpj WRITE setCnpj NOTIFY cnpjChanged)
    Q_PROPERTY(QString cnpjSH READ cnpjSH WRITE setCnpjSH NOTIFY cnpjSHChanged)
    Q_PROPERTY(QString activateCode READ activateCode WRITE setActivateCode NOTIFY activateCodeChanged)
    Q_PROPERTY(QString ufName READ ufName WRITE setUfName NOTIFY ufNameChanged)
    Q_PROPERTY(QString ufCode READ ufCode WRITE setUfCode NOTIFY ufCodeChanged)
    Q_PROPERTY(QString certificateType READ certificateType WRITE setCertificateType NOTIFY certificateTypeChanged)
    Q_PROPERTY(QString certTypeCode READ certTypeCode WRITE setCertTypeCode NOTIFY certTypeCodeChanged)
    Q_PROPERTY(QString cnpjSignature READ cnpjSignature WRITE setCnpjSignature NOTIFY cnpjSignatureChanged)
    Q_PROPERTY(QString serialNumber READ serialNumber WRITE setSerialNumber NOTIFY serialNumberChanged)
    Q_PROPERTY(
        QStringList serialNumberList READ serialNumberList WRITE setSerialNumberList NOTIFY serialNumberListChanged)
    Q_PROPERTY(QString logDllPath READ logDllPath WRITE setLogDllPath NOTIFY logDllPathChanged)
    Q_PROPERTY(QString dllPath READ dllPath WRITE setDllPath NOTIFY dllPathChanged)
    Q_PROPERTY(QString manufactorer READ manufactorer WRITE setManufactorer NOTIFY manufactorerChanged)

public:
    // The parent follows the usual QObject ownership, so a parented instance is deleted with its
    // parent.
    explicit Settings(QObject* parent = nullptr);

    // Every getter returns its member by value. QString and QStringList are implicitly shared, so
    // the copy is cheap, and changes a caller makes to it never reach the stored setting.
    QString currentPathApplication() const { return m_currentPathApplication; }
    QString build() const { return m_build; }
    bool integrator() const { return m_integrator; }
    bool active() const { return m_active; }
    bool linked() const { return m_linked; }
    QStringList certTypeList() const { return m_certTypeList; }
    QStringList ufListName() const { return m_ufListName; }
    QString cnpj() const { return m_cnpj; }
    QString cnpjSH() const { return m_cnpjSH; }
    QString activateCode() const { return m_activateCode; }
    QString ufName() const { return m_ufName; }
    QString ufCode() const { return m_ufCode; }
    QString certificateType() const { return m_certificateType; }
    QString certTypeCode() const { return m_certTypeCode; }
    QString cnpjSignature() const { return m_cnpjSignature; }
    QString serialNumber() const { return m_serialNumber; }
    QStringList serialNumberList() const { return m_serialNumberList; }
    QString logDllPath() const { return m_logDllPath; }
    QString dllPath() const { return m_dllPath; }
    QString manufactorer() const { return m_manufactorer; }

    // Q_INVOKABLE makes these four callable from QML by name. They return nothing.
    Q_INVOKABLE void loadFromDb();
    Q_INVOKABLE void loadFromRegister();
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveUF(const QString& uf);
    // The entry of `ufListName` that `uf` names: an exact code or abbreviation, else the first
    // entry containing the text; empty when none does.
    QString ufEntryFor(const QString& uf) const;

    // These two are neither Q_INVOKABLE nor slots, so QML cannot call them directly, and neither
    // is const.
    QJsonArray getCurrentModule();
    QJsonArray getAllDataModule(const QString& serial);

    // The module table's rows fit for a debug line: the activation code is blanked.
    static QJsonArray maskedRows(const QJsonArray& rows);

signals:
    // Each of these is the NOTIFY signal of one property, so QML bindings on that property re-read
    // it when the signal fires. The parameter type matches the property type.
    void cnpjChanged(const QString& cnpj);
    void activateCodeChanged(const QString& activateCode);
    void ufNameChanged(const QString& ufName);
    void certificateTypeChanged(const QString& certificateType);
    void ufListNameChanged(const QStringList& ufListName);
    void certTypeListChanged(const QStringList& certTypeList);
    void cnpjSHChanged(const QString& cnpjSH);
    void certTypeCodeChanged(const QString& certTypeCode);
    void ufCodeChanged(const QString& ufCode);
    void cnpjSignatureChanged(const QString& cnpjSignature);
    void activeChanged(bool active);
    void linkedChanged(bool linked);
    void serialNumberListChanged(const QStringList& serialNumberList);
    void serialNumberChanged(const QString& serialNumber);
    void logDllPathChanged(const QString& logDllPath);
    void dllPathChanged(const QString& dllPath);
    void manufactorerChanged(const QString& manufactorer);
    void buildChanged(const QString& build);
    void integratorChanged(bool integrator);
    void currentPathApplicationChanged(const QString& currentPathApplication);

public slots:
    // These slots are also the WRITE accessors of the properties, so a QML assignment and a
    // signal-to-slot connection both end up in the same setter.
    void setCnpj(const QString& cnpj);
    void setActivateCode(const QString& activateCode);
    void setUfName(const QString& ufName);
    void setCertificateType(const QString& certificateType);
    void setUfListName(const QStringList& ufListName);
    void setCertTypeList(const QStringList& certTypeList);
    void setCnpjSH(const QString& cnpjSH);
    void setCertTypeCode(const QString& certTypeCode);
    void setUfCode(const QString& ufCode);
    void setCnpjSignature(const QString& cnpjSignature);
    void setActive(bool active);
    void setLinked(bool linked);
    void setSerialNumberList(const QStringList& serialNumberList);
    void setSerialNumber(const QString& serialNumber);
    void setLogDllPath(const QString& logDllPath);
    void setDllPath(const QString& dllPath);
    void setManufactorer(const QString& manufactorer);
    void setBuild(const QString& build);
    void setIntegrator(bool integrator);
    void setCurrentPathApplication(const QString& currentPathApplication);

private:
    QString moduleTable() const;

    // Each member backs the property of the same name with the m_ prefix dropped.
    QString m_currentPathApplication;
    QString m_build;
    // The three flags start false and every string and list starts empty, so that is what the
    // getters return until a load or a setter changes them.
    bool m_integrator = false;
    bool m_active = false;
    bool m_linked = false;
    QStringList m_certTypeList;
    QStringList m_ufListName;
    QString m_cnpj;
    QString m_cnpjSH;
    QString m_activateCode;
    QString m_ufName;
    QString m_ufCode;
    QString m_certificateType;
    QString m_certTypeCode;
    QString m_cnpjSignature;
    QString m_serialNumber;
    QStringList m_serialNumberList;
    QString m_logDllPath;
    QString m_dllPath;
    QString m_manufactorer;
};

#endif // SETTINGS_H
