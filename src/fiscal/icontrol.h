#ifndef ICONTROL_H
#define ICONTROL_H

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

// The control interface the pages talk to. It owns the code-to-name table, so every
// implementation names functions the same way.
class IControl : public QObject
{
    Q_OBJECT
public:
    explicit IControl(QObject* parent = nullptr);

    Q_INVOKABLE QString functionCode(int func) const;

signals:
    void timeout();
    void received(QJsonObject obj);

public slots:
    virtual void sendMessage(const int& funcCode, const QString& data) = 0;
    virtual void setDll(const QString& dllname) = 0;

private:
    QHash<int, QString> m_functionNames;
};

#endif // ICONTROL_H
