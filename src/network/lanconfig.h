/*
 * Declares one IP interface's settings as thirteen notifying properties. Ten of them are text;
 * priority, the enable flag and the proxy mode are the other three. QML bindings and
 * NetworkConfig's settings code reach them through the same getters and slots. Besides the
 * interface's own packToXml, it exposes the address and proxy elements alone and a static wrapper
 * that turns a run of elements into a whole document.
 */
#ifndef LANCONFIG_H
#define LANCONFIG_H

#include <QObject>
#include <QString>

// Addressing and proxy of one IP interface of the fiscal module (the cable, or the Wi-Fi's).
class LanConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lanType READ lanType WRITE setLanType NOTIFY lanTypeChanged)
    Q_PROPERTY(QString lanIP READ lanIP WRITE setLanIP NOTIFY lanIPChanged)
    Q_PROPERTY(QString lanGW READ lanGW WRITE setLanGW NOTIFY lanGWChanged)
    Q_PROPERTY(QString lanMask READ lanMask WRITE setLanMask NOTIFY lanMaskChanged)
    Q_PROPERTY(QString lanDNS1 READ lanDNS1 WRITE setLanDNS1 NOTIFY lanDNS1Changed)
    Q_PROPERTY(QString lanDNS2 READ lanDNS2 WRITE setLanDNS2 NOTIFY lanDNS2Changed)
    Q_PROPERTY(QString proxyIP READ proxyIP WRITE setProxyIP NOTIFY proxyIPChanged)
    Q_PROPERTY(QString proxyPort READ proxyPort WRITE setProxyPort NOTIFY proxyPortChanged)
    Q_PROPERTY(QString proxyUser READ proxyUser WRITE setProxyUser NOTIFY proxyUserChanged)
    Q_PROPERTY(QString proxyPassWord READ proxyPassWord WRITE setProxyPassWord NOTIFY proxyPassWordChanged)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY priorityChanged)
    Q_PROPERTY(bool enable READ enable WRITE setEnable NOTIFY enableChanged)
    Q_PROPERTY(int proxy READ proxy WRITE setProxy NOTIFY proxyChanged)

public:
    explicit LanConfig(QObject* parent = nullptr);

    // Compared with "IPFIX" exactly and case-sensitively when packing. Every other value is passed
    // through and selects dynamic-style output without addresses.
    QString lanType() const { return m_lanType; }
    QString lanIP() const { return m_lanIP; }
    QString lanGW() const { return m_lanGW; }
    QString lanMask() const { return m_lanMask; }
    QString lanDNS1() const { return m_lanDNS1; }
    QString lanDNS2() const { return m_lanDNS2; }
    QString proxyIP() const { return m_proxyIP; }
    // Kept as text, so a value like the settings default "00000" keeps its leading zeros in the
    // document.
    QString proxyPort() const { return m_proxyPort; }
    QString proxyUser() const { return m_proxyUser; }
    QString proxyPassWord() const { return m_proxyPassWord; }
    int priority() const { return m_priority; }
    bool enable() const { return m_enable; }
    // Proxy mode: 0, 1 and 2 change what packAddressing writes; any other value writes only the
    // mode element.
    int proxy() const { return m_proxy; }

    // Addressing and proxy elements shared by the cable and the Wi-Fi documents.
    QString packAddressing() const;
    // One line, no indentation: the module takes the document exactly as built.
    static QString wrapDocument(const QString& elements);

signals:
    void lanTypeChanged(const QString& lanType);
    void lanIPChanged(const QString& lanIP);
    void lanGWChanged(const QString& lanGW);
    void lanMaskChanged(const QString& lanMask);
    void lanDNS1Changed(const QString& lanDNS1);
    void lanDNS2Changed(const QString& lanDNS2);
    void proxyIPChanged(const QString& proxyIP);
    void proxyPortChanged(const QString& proxyPort);
    void proxyUserChanged(const QString& proxyUser);
    void proxyPassWordChanged(const QString& proxyPassWord);
    void priorityChanged(int priority);
    void enableChanged(bool enable);
    void proxyChanged(int proxy);

public slots:
    void setLanType(const QString& lanType);
    void setLanIP(const QString& lanIP);
    void setLanGW(const QString& lanGW);
    void setLanMask(const QString& lanMask);
    void setLanDNS1(const QString& lanDNS1);
    void setLanDNS2(const QString& lanDNS2);
    void setProxyIP(const QString& proxyIP);
    void setProxyPort(const QString& proxyPort);
    void setProxyUser(const QString& proxyUser);
    void setProxyPassWord(const QString& proxyPassWord);
    void setPriority(int priority);
    void setEnable(bool enable);
    void setProxy(int proxy);

public:
    // Empty when disabled; otherwise the cable's interface element followed by packAddressing,
    // wrapped as one document.
    Q_INVOKABLE QString packToXml() const;

private:
    QString m_lanType;
    QString m_lanIP;
    QString m_lanGW;
    QString m_lanMask;
    QString m_lanDNS1;
    QString m_lanDNS2;
    QString m_proxyIP;
    QString m_proxyPort;
    QString m_proxyUser;
    QString m_proxyPassWord;
    int m_priority = 0;
    // False by default, so an object never filled from settings packs to an empty string.
    bool m_enable = false;
    // Also read by packAddressing: with the default 0, only the proxy element itself is written.
    int m_proxy = 0;
};

#endif // LANCONFIG_H
