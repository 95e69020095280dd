#ifndef RESULTROWS_H
#define RESULTROWS_H

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Turns a module answer into the labelled rows of the result dialog ({"name", "value"}): the
// "|"-separated fields under the labels of the answer's kind, or the display rows the status
// functions deliver ready-made.
class ResultRows : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList names1 READ names1 CONSTANT)
    Q_PROPERTY(QStringList retFimAFim READ retFimAFim CONSTANT)
    Q_PROPERTY(QStringList names2 READ names2 CONSTANT)

public:
    explicit ResultRows(QObject* parent = nullptr);

    // Sales and cancellations.
    static QStringList names1();
    // The end-to-end test.
    static QStringList retFimAFim();
    // Everything else: the common fields followed by the status fields.
    static QStringList names2();

    // The labels for an answer of `function` (a driver function name such as "TesteFimAFim").
    static QStringList labelsFor(const QString& function, const QString& payload);
    Q_INVOKABLE QVariantList rows(const QString& function, const QString& payload) const;
    // All the result dialog shows of an answer, read once: {"rows", "shown" (the rows as laid
    // out), "verdict", "cfe"}, as `rows`, `shownRows`, `verdict` and `endToEnd` give them.
    Q_INVOKABLE QVariantMap answer(const QString& function, const QString& payload) const;
    // A message in place of an answer, in the same shape.
    Q_INVOKABLE QVariantMap message(const QString& text) const;
    // The rows as the dialog lays them out: a value longer than the screen can use (a sale's file in
    // Base64, megabytes of it) is cut, saying how much more there is; Copiar and Salvar take `rows`.
    Q_INVOKABLE static QVariantList shownRows(const QVariantList& rows);
    static const int kMaxShownChars = 4000;
    // The health verdict of a status answer (HealthVerdict::toVariant), judged against this
    // computer's clock and the NTP server's latest word on it; empty for other functions.
    Q_INVOKABLE QVariantMap verdict(const QString& function, const QString& payload) const;
    // What the CF-e of an end-to-end test answer says: {"rows": [{"name", "value"}...], "xml": the
    // CF-e indented}; empty for other answers.
    Q_INVOKABLE QVariantMap endToEnd(const QString& function, const QString& payload) const;
    // A verdict as rows for the copied or saved text: the summary, then one row per finding.
    Q_INVOKABLE static QVariantList verdictRows(const QVariantMap& verdict);
    static bool isStatusFunction(const QString& function);

private:
    // A status answer's display rows; false when the payload is not such rows.
    static bool statusRows(const QString& payload, QJsonArray* rows);
    static QVariantList rowsOf(const QJsonArray& rows);
    static QVariantList fieldRowsOf(const QString& function, const QString& payload);
};

#endif // RESULTROWS_H
