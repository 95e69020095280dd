#ifndef LOGVIEWCONTROLLER_H
#define LOGVIEWCONTROLLER_H

// Complete types for the object properties: Qt 6 registers every property type with the meta-object.
#include "fiscal/fiscalmodule.h"
#include "models/logcolumnsmodel.h"
#include "models/logtablemodel.h"
#include "models/sortfilterproxymodel.h"
#include "settings/settings.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

// What stands behind the log viewer page: the page's own module control, the table's rows, the
// sorted and narrowed view of them and its columns. The module log's records go from the module
// control into the table here, without passing through QML; the page binds to the properties and
// forwards its buttons' clicks.
class LogViewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FiscalModule* module READ module CONSTANT)
    Q_PROPERTY(LogTableModel* sourceModel READ sourceModel CONSTANT)
    Q_PROPERTY(SortFilterProxyModel* proxyModel READ proxyModel CONSTANT)
    Q_PROPERTY(LogColumnsModel* tableModel READ tableModel CONSTANT)
    Q_PROPERTY(Settings* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QStringList columnTitles READ columnTitles WRITE setColumnTitles NOTIFY columnTitlesChanged)
    Q_PROPERTY(bool extracting READ extracting NOTIFY extractingChanged)
    Q_PROPERTY(bool requestTx READ requestTx NOTIFY requestTxChanged)
    Q_PROPERTY(bool requestRx READ requestRx NOTIFY requestRxChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    // What to check or do about the last answer (a time-out, a busy module...); empty when nothing.
    Q_PROPERTY(QString hint READ hint NOTIFY resultChanged)
    Q_PROPERTY(int sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(int selectedRow READ selectedRow WRITE setSelectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(QString saveFolder READ saveFolder WRITE setSaveFolder NOTIFY saveFolderChanged)
    Q_PROPERTY(QUrl saveFolderUrl READ saveFolderUrl NOTIFY saveFolderChanged)
    Q_PROPERTY(QString saveMessage READ saveMessage NOTIFY saved)
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saved)

public:
    // The roles of the table's columns, in the order they are shown.
    static const QList<QByteArray>& columnRoles();
    // The roles of a saved line, in the order they are written.
    static const QList<QByteArray>& savedRoles();

    explicit LogViewController(QObject* parent = nullptr);
    ~LogViewController() override;

    FiscalModule* module() const { return m_module; }
    LogTableModel* sourceModel() const { return m_source; }
    SortFilterProxyModel* proxyModel() const { return m_proxy; }
    LogColumnsModel* tableModel() const { return m_columns; }

    Settings* settings() const { return m_settings; }
    void setSettings(Settings* settings);

    QStringList columnTitles() const;
    void setColumnTitles(const QStringList& titles);

    bool extracting() const { return m_extracting; }
    bool requestTx() const { return m_requestTx; }
    bool requestRx() const { return m_requestRx; }
    double progress() const { return m_progress; }
    QString result() const { return m_result; }
    QString hint() const { return m_hint; }

    int sortColumn() const { return m_sortColumn; }
    void setSortColumn(int column);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(Qt::SortOrder order);

    int selectedRow() const;
    void setSelectedRow(int row);

    // The folder "Salvar Log" writes into, as a local path: the one chosen last, the documents
    // folder until one is.
    QString saveFolder() const { return m_saveFolder; }
    QUrl saveFolderUrl() const { return QUrl::fromLocalFile(m_saveFolder); }
    // Takes a local path or a file URL; the choice is remembered for the next run.
    void setSaveFolder(const QString& folder);
    static QString defaultSaveFolder();

    QString saveMessage() const { return m_saveMessage; }
    bool saveFailed() const { return m_saveFailed; }

    // The message of an answer: its third field, found without splitting the answer (a module
    // log answer carries the whole log); empty when the answer has fewer than three fields.
    static QString answerMessage(const QString& payload);
    // The file a log whose first shown row has this serial number is saved as.
    static QString fileName(const QString& serialNumber);
    // Writes every row `model` shows, in its order, one "serialnumber|datetime|process|type|details|"
    // line each, to `path` as UTF-8: the whole file or nothing. Returns whether it was written.
    static bool writeRows(const QAbstractItemModel& model, const QString& path, QString* error = nullptr);

public slots:
    // Asks the module for its log: the table empties, and fills as the records are decoded.
    void extract();
    void clear();
    // Narrows the shown rows to a keyword, looked for as typed in every column, any case. A
    // shorter keyword the filter already holds leaves it as it is; an empty one shows every row.
    void applyKeyword(const QString& text);
    // The header's click: a new column sorts by it, the same column turns the order round.
    void sortBy(int column);
    // Writes the shown rows into the save folder; says how it went through `saved`.
    bool save();

signals:
    void settingsChanged();
    void columnTitlesChanged();
    void extractingChanged();
    void requestTxChanged();
    void requestRxChanged();
    void progressChanged();
    void resultChanged();
    void sortColumnChanged();
    void sortOrderChanged();
    void selectedRowChanged();
    void saveFolderChanged();
    void saved(bool ok, const QString& path);

private:
    void setRequestTx(bool value);
    void setRequestRx(bool value);
    void setProgress(double value);
    void setExtracting(bool value);
    void onAnswered(const QString& code, const QString& payload);
    void onActivationCodeChanged(const QString& code);
    void applySort();

    FiscalModule* m_module;
    LogTableModel* m_source;
    SortFilterProxyModel* m_proxy;
    LogColumnsModel* m_columns;
    QPointer<Settings> m_settings;
    bool m_extracting = false;
    bool m_requestTx = false;
    bool m_requestRx = false;
    double m_progress = 0;
    QString m_result;
    QString m_hint;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QPersistentModelIndex m_selected;
    QString m_saveFolder;
    QString m_saveMessage;
    bool m_saveFailed = false;
};

#endif // LOGVIEWCONTROLLER_H
