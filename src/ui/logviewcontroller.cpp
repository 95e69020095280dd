/*
 * Runs the log page. extract asks this object's FiscalModule for the log. The records it streams
 * go into a LogTableModel, which is filtered and sorted by a SortFilterProxyModel and shown
 * through a LogColumnsModel, in that chain. The module's answered signal ends the extraction and
 * sets the result text and hint. Keyword, sort and selection all act on the proxy, and save writes
 * the proxy's rows, as they are filtered and sorted, to a file in a folder kept in the
 * application's QSettings. The Settings object supplies the code, serial number and driver when
 * extract runs.
 */
#include "ui/logviewcontroller.h"

#include "fiscal/fiscalcode.h"
#include "fiscal/fiscalmodule.h"
#include "models/logcolumnsmodel.h"
#include "models/logtablemodel.h"
#include "models/sortfilterproxymodel.h"
#include "process/identity.h"
#include "ui/answeradvice.h"
#include "ui/uilog.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {
// What the log page sends when the module is not activated yet: a module without a code of its
// own accepts it.
const QString kPlaceholderCode = QStringLiteral("73519246");

QSettings applicationSettings()
{
    // Stored per user under the application's organization and name, in the platform's native
    // format.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, Identity::organization(), Identity::application());
}
const QString kSaveFolderGroup = QStringLiteral("LOG_VIEWER");
const QString kSaveFolderKey = QStringLiteral("SAVE_FOLDER");

// Sets, "[" included, are how a wildcard says a character itself: what the technician types is
// looked for as typed, brackets, question marks and all.
QString keywordPattern(const QString& text)
{
    // Example: "a[1]?" becomes "a[[]1[]][?]", since each bracket and question mark is wrapped in a
    // set of its own.
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('?'))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}
} // namespace

const QList<QByteArray>& LogViewController::columnRoles()
{
    // Display order of the table's columns. A sort column is an index into this list, e.g. 0 sorts
    // by "datetime".
    static const QList<QByteArray> roles = {"datetime", "serialnumber", "process", "type", "details"};
    return roles;
}

const QList<QByteArray>& LogViewController::savedRoles()
{
    // Field order of each line in a saved file, with the serial number first.
    static const QList<QByteArray> roles = {"serialnumber", "datetime", "process", "type", "details"};
    return roles;
}

LogViewController::LogViewController(QObject* parent)
    : QObject(parent), m_module(new FiscalModule(this)), m_source(new LogTableModel(this)),
      m_proxy(new SortFilterProxyModel(this)), m_columns(new LogColumnsModel(this))
{
    m_module->setObjectName(QStringLiteral("logFiscalModule"));
    m_source->setObjectName(QStringLiteral("sourceModel"));
    m_proxy->setObjectName(QStringLiteral("proxyModel"));
    m_columns->setObjectName(QStringLiteral("tableModel"));

    // The proxy's settings are applied between classBegin and componentComplete, the calls that
    // bracket an object's setup when QML creates it.
    m_proxy->classBegin();
    m_proxy->setFilterSyntax(SortFilterProxyModel::Wildcard);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSource(m_source);
    m_proxy->componentComplete();
    m_columns->setSourceModel(m_proxy);
    m_columns->setRoles(columnRoles());
    applySort();

    // requestTx and requestRx drive the page's send and receive indicators.
    connect(m_module, &FiscalModule::requestTx, this, [this]() { setRequestTx(true); });
    connect(m_module, &FiscalModule::requestRx, this, &LogViewController::setRequestRx);
    // A timeout also turns the receive indicator on.
    connect(m_module, &FiscalModule::timeout, this, [this]() { setRequestRx(true); });
    // Records arrive in batches along with the share done so far, so the table fills and the
    // progress bar moves while the extraction runs.
    connect(m_module, &FiscalModule::appendRecords, this, [this](const LogRecords& records, double progress) {
        m_source->appendRecords(records);
        setProgress(progress);
    });
    connect(m_module, &FiscalModule::answered, this, &LogViewController::onAnswered);
    connect(m_module, &FiscalModule::newActivationCodeChanged, this, &LogViewController::onActivationCodeChanged);

    // The selected row follows its record through sorting and narrowing.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &LogViewController::selectedRowChanged);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &LogViewController::selectedRowChanged);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &LogViewController::selectedRowChanged);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &LogViewController::selectedRowChanged);

    QSettings stored = applicationSettings();
    // A folder that was never stored reads as empty and falls back to the documents folder.
    m_saveFolder = stored.value(kSaveFolderGroup + QLatin1Char('/') + kSaveFolderKey).toString();
    if (m_saveFolder.isEmpty())
        m_saveFolder = defaultSaveFolder();
}

LogViewController::~LogViewController() = default;

void LogViewController::setSettings(Settings* settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    emit settingsChanged();
}

QStringList LogViewController::columnTitles() const
{
    return m_columns->titles();
}

void LogViewController::setColumnTitles(const QStringList& titles)
{
    if (titles == m_columns->titles())
        return;
    m_columns->setTitles(titles);
    emit columnTitlesChanged();
}

void LogViewController::setRequestTx(bool value)
{
    if (m_requestTx == value)
        return;
    m_requestTx = value;
    emit requestTxChanged();
}

void LogViewController::setRequestRx(bool value)
{
    if (m_requestRx == value)
        return;
    m_requestRx = value;
    emit requestRxChanged();
}

void LogViewController::setProgress(double value)
{
    // Adding 1 to both values lets the comparison work when either one is 0, a value qFuzzyCompare
    // cannot match on its own.
    if (qFuzzyCompare(m_progress + 1, value + 1))
        return;
    m_progress = value;
    emit progressChanged();
}

void LogViewController::setExtracting(bool value)
{
    if (m_extracting == value)
        return;
    m_extracting = value;
    emit extractingChanged();
}

void LogViewController::extract()
{
    // Order of steps: the previous result, indicators and rows are cleared and extracting is set
    // before the request goes out, so nothing from the last run shows beside the new one.
    setProgress(0);
    if (!m_result.isEmpty() || !m_hint.isEmpty()) {
        m_result.clear();
        m_hint.clear();
        emit resultChanged();
    }
    setRequestRx(false);
    setRequestTx(false);
    m_source->clear();
    setExtracting(true);

    const bool active = m_settings && m_settings->active();
    // A module that is not active is sent the placeholder, as it is when there are no settings.
    const QString code = active ? m_settings->activateCode() : kPlaceholderCode;
    m_module->setSerialNumber(m_settings ? m_settings->serialNumber() : QString());
    // Without settings, the module's own static driver path is used.
    m_module->setDll(m_settings ? m_settings->dllPath() : FiscalModule::dllPath());
    m_module->sendMessage(FiscalCode::EXTRAIR_LOG, code);
}

void LogViewController::onAnswered(const QString&, const QString& payload)
{
    // Example: the payload "1|2|3|4|rest" sets fourth to the index of the fourth bar, so the hint
    // reads "1|2|3|4". A payload with fewer than four bars leaves fourth at -1, and the whole
    // payload is used. Once a bar is not found, the loop condition stops the search.
    setExtracting(false);
    const QString message = answerMessage(payload);
    // The answer carries the whole log; the advice needs only its first four fields, taken
    // without cutting the rest (up to a hundred megabytes) into copies.
    int fourth = -1;
    for (int i = 0; i < 4 && (i == 0 || fourth >= 0); ++i)
        fourth = payload.indexOf(QLatin1Char('|'), fourth + 1);
    const QString hint = AnswerAdvice::hintFor(fourth < 0 ? payload : payload.left(fourth));
    if (message != m_result || hint != m_hint) {
        m_result = message;
        m_hint = hint;
        emit resultChanged();
    }
    qCDebug(lcUi).noquote() << "FiscalModule" << m_result;
}

void LogViewController::onActivationCodeChanged(const QString& code)
{
    // The new code the module reports is stored and saved at once. Without settings it is dropped.
    if (!m_settings)
        return;
    m_settings->setActivateCode(code);
    m_settings->save();
}

void LogViewController::clear()
{
    m_source->clear();
}

void LogViewController::applyKeyword(const QString& text)
{
    // "*" matches every row, so clearing the keyword shows the whole log.
    if (text.isEmpty()) {
        m_proxy->setFilterString(QStringLiteral("*"));
        return;
    }
    const QString keyword = keywordPattern(text);
    // The filter changes only when the table has rows and the current filter does not already
    // contain the escaped keyword. Otherwise it stays as it is.
    if (!m_proxy->filterString().contains(keyword) && m_source->count() > 0)
        m_proxy->setFilterString(QLatin1Char('*') + keyword + QLatin1Char('*'));
}

void LogViewController::setSortColumn(int column)
{
    // An index outside columnRoles, or the column already in use, changes nothing.
    if (column < 0 || column >= columnRoles().size() || column == m_sortColumn)
        return;
    m_sortColumn = column;
    applySort();
    emit sortColumnChanged();
}

void LogViewController::setSortOrder(Qt::SortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    applySort();
    emit sortOrderChanged();
}

void LogViewController::sortBy(int column)
{
    // Clicking the current column flips the order; another column keeps the current order.
    if (column == m_sortColumn)
        setSortOrder(m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        setSortColumn(column);
}

void LogViewController::applySort()
{
    // The proxy sorts by role name, so the column index is turned into its role here.
    m_proxy->setSortRole(columnRoles().value(m_sortColumn));
    m_proxy->setSortOrder(m_sortOrder);
}

int LogViewController::selectedRow() const
{
    return m_selected.isValid() ? m_selected.row() : -1;
}

void LogViewController::setSelectedRow(int row)
{
    // A row outside the proxy's range clears the selection, and selectedRow then reads -1.
    const QModelIndex index = row >= 0 && row < m_proxy->rowCount() ? m_proxy->index(row, 0) : QModelIndex();
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedRowChanged();
}

QString LogViewController::defaultSaveFolder()
{
    // Falls back to the home folder when the platform gives no documents folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void LogViewController::setSaveFolder(const QString& folder)
{
    const QUrl url(folder);
    QString local = url.isLocalFile() ? url.toLocalFile() : folder;
    if (local.isEmpty())
        return;
    local = QDir::cleanPath(QFileInfo(local).absoluteFilePath());
    if (local == m_saveFolder)
        return;
    m_saveFolder = local;
    QSettings stored = applicationSettings();
    stored.setValue(kSaveFolderGroup + QLatin1Char('/') + kSaveFolderKey, m_saveFolder);
    stored.sync();
    // Even when it could not be stored, the folder is still used for the rest of the session.
    if (stored.status() != QSettings::NoError)
        qCWarning(lcUi).noquote() << Q_FUNC_INFO << "the chosen folder could not be remembered:" << m_saveFolder;
    emit saveFolderChanged();
}

QString LogViewController::answerMessage(const QString& payload)
{
    // Returns the third "|"-separated field: "1|2|msg|rest" and "1|2|msg" both give "msg". A
    // payload with fewer than two bars gives an empty string.
    const int first = payload.indexOf(QLatin1Char('|'));
    if (first < 0)
        return QString();
    const int second = payload.indexOf(QLatin1Char('|'), first + 1);
    if (second < 0)
        return QString();
    const int third = payload.indexOf(QLatin1Char('|'), second + 1);
    return payload.mid(second + 1, third < 0 ? -1 : third - second - 1);
}

QString LogViewController::fileName(const QString& serialNumber)
{
    // A serial number is no place for folders.
    QString name = serialNumber;
    // "AB/12\3" becomes "AB_12_3.txt".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + QStringLiteral(".txt");
}

bool LogViewController::writeRows(const QAbstractItemModel& model, const QString& path, QString* error)
{
    const QHash<int, QByteArray> names = model.roleNames();
    QVector<int> roles;
    // A saved role the model does not have maps to -1. It still gets its empty field and bar, so
    // later fields keep their positions.
    for (const QByteArray& name : savedRoles())
        roles.append(names.key(name, -1));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A chunk of whole lines at a time: never the whole log as one text, and a line's characters
    // are never encoded in two halves.
    const int rows = model.rowCount();
    QString chunk;
    chunk.reserve(64 * 1024);
    bool ok = true;
    for (int row = 0; row < rows && ok; ++row) {
        const QModelIndex at = model.index(row, 0);
        // Each field is followed by "|", so a line looks like "S|D|P|T|X|" followed by a newline.
        for (int role : qAsConst(roles)) {
            if (role >= 0)
                chunk += model.data(at, role).toString();
            chunk += QLatin1Char('|');
        }
        chunk += QLatin1Char('\n');
        // The chunk is flushed at about 60K characters or at the last row. The 64K reserve leaves
        // room for the line that crosses that mark.
        if (chunk.size() >= 60 * 1024 || row + 1 == rows) {
            ok = file.write(chunk.toUtf8()) >= 0;
            chunk.resize(0);
        }
    }
    // A failed write skips the commit, and the temporary file is discarded.
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool LogViewController::save()
{
    // An empty view writes nothing and emits no signal.
    if (m_proxy->rowCount() == 0)
        return false;
    // The file is named after the serial number in the first row of the view as it is filtered and
    // sorted.
    const QString serial = m_proxy->data(m_proxy->index(0, 0), m_proxy->roleKey("serialnumber")).toString();
    const QString path = QDir::toNativeSeparators(QDir(m_saveFolder).absoluteFilePath(fileName(serial)));
    QString error;
    // The documents folder of a new account may not exist yet.
    QDir().mkpath(m_saveFolder);
    m_saveFailed = !writeRows(*m_proxy, path, &error);
    if (m_saveFailed) {
        m_saveMessage = tr("Não foi possível gravar o arquivo do log:") + QLatin1Char('\n') + path;
        qCWarning(lcUi).noquote() << Q_FUNC_INFO << path << error;
    } else {
        m_saveMessage = tr("Log salvo em:") + QLatin1Char('\n') + path;
        qCDebug(lcUi).noquote() << "Salvar Log" << path;
    }
    emit saved(!m_saveFailed, path);
    return !m_saveFailed;
}
