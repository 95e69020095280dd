/*
 * Exposes to QML the substitute driver's test hooks, the settings store, files and folders, the
 * program log and a loopback listener. Every driver hook goes through m_sim and does nothing when
 * the library failed to load in the constructor. captureLog puts teeToLog in front of Quick Test's
 * handler so messages also reach Log, which logCount then queries after a flush. unnamedControls
 * walks the item tree with collectUnnamed, asking accessibleName and inWords about each control
 * that Tab reaches.
 */
#include "simhooks.h"

#include "fiscal/fiscalmodule.h"
#include "logdb/log.h"

#include <QDebug>
#include <QQuickItem>
#include <QDir>
#include <QSqlQuery>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpSocket>

namespace {
QtMessageHandler s_testHandler = nullptr;

// Stores the message as the program log does (level, function, "(line n): text"), then hands it
// to the test's own handler.
void teeToLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Log::addMessage can itself emit a message. The per-thread flag stops that message from
    // re-entering the log, while the test handler still sees it.
    static thread_local bool s_inside = false;
    if (!s_inside) {
        s_inside = true;
        static const int levels[] = {1, 2, 3, 4, 0}; // debug, warning, critical, fatal, info
        // QtMsgType runs from 0 (debug) to 4 (info). A qWarning (1) is stored as level 2, a qInfo
        // (4) as 0, and anything out of range as 1.
        const int level = type >= 0 && type <= QtInfoMsg ? levels[type] : 1;
        Log::instance()->addMessage(level, QString::fromUtf8(context.function),
                                    QStringLiteral("(line %1): %2").arg(context.line).arg(text), 0);
        s_inside = false;
    }
    if (s_testHandler)
        s_testHandler(type, context, text);
}
} // namespace

SimHooks::SimHooks(const QString& root, QObject* parent) : QObject(parent), m_root(root)
{
    // When loading fails, every hook below returns an empty value or does nothing, so lastCall
    // reads as empty.
    m_loaded = m_sim.load();
    if (!m_loaded)
        qWarning() << "substitute driver not loaded:" << m_sim.errorString();
}

QString SimHooks::path() const
{
    return QStringLiteral(ORVO_SIMULATOR_PATH);
}

QString SimHooks::lastCall()
{
    return m_loaded ? m_sim.lastCall() : QString();
}

void SimHooks::setNextAnswer(const QString& function, const QString& answer)
{
    if (m_loaded)
        m_sim.setNextAnswer(function, answer.toUtf8());
}

void SimHooks::setNextNull(const QString& function)
{
    if (m_loaded)
        m_sim.setNextNull(function);
}

void SimHooks::setNextDelay(const QString& function, int ms)
{
    if (m_loaded)
        m_sim.setNextDelay(function, ms);
}

void SimHooks::reset()
{
    if (m_loaded)
        m_sim.reset();
}

void SimHooks::factoryReset()
{
    if (m_loaded)
        m_sim.factoryReset();
}

QVariant SimHooks::storedValue(const QString& application, const QString& key) const
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"), application);
    return settings.value(key);
}

void SimHooks::setStoredValue(const QString& application, const QString& key, const QVariant& value) const
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NB-ORBITAL"), application);
    // A value that QML passes as undefined arrives as an invalid QVariant and removes the key.
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
}

QString SimHooks::readTextFile(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool SimHooks::fileExists(const QString& path) const
{
    return QFileInfo::exists(path);
}

void SimHooks::captureLog()
{
    const QtMessageHandler previous = qInstallMessageHandler(teeToLog);
    // On a second call qInstallMessageHandler returns teeToLog itself. Keeping that as
    // s_testHandler would make teeToLog call itself without end, so the first saved handler stays.
    if (previous != teeToLog)
        s_testHandler = previous;
}

int SimHooks::logCount(const QString& text) const
{
    Log* log = Log::instance();
    // Messages reach the database after addMessage returns. Flushing first makes rows logged just
    // now countable.
    log->flush();
    int count = 0;
    for (DbManager::TABLES_DB table : {DbManager::MessageTable, DbManager::TransactionTable}) {
        // instr is a case-sensitive substring match on either column. Text found in two message
        // rows and one transaction row gives 3.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE instr(msg, ?) > 0 OR instr(function, ?) > 0")
                                .arg(log->getTableByName(table));
        QSqlQuery query = log->getResult(sql, QVariantList{text, text});
        // A query that could not run must not read as "nowhere in the log".
        if (!query.next())
            return -1;
        count += query.value(0).toInt();
    }
    return count;
}

QString SimHooks::driverInForce() const
{
    return FiscalModule::dllPath();
}

namespace {
// Words, not only the icon font's glyphs (they sit in Unicode's private use area).
bool inWords(const QString& name)
{
    bool letter = false;
    for (const QChar c : name) {
        // U+E000 to U+F8FF is the private use area, and one glyph from it rejects the whole name.
        // "Salvar" passes; "123" and "" fail because neither holds a letter.
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF)
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

// What a screen reader calls the control: its Accessible.name (the attached object is a child of
// the item), or for a button its text. A field or a list has no name of its own: its value is
// not what it is for.
QString accessibleName(QQuickItem* item)
{
    const QObjectList children = item->children();
    for (QObject* child : children) {
        // Matched by class name as a string, so the attached type's header is not needed here.
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            const QString name = child->property("name").toString();
            if (!name.isEmpty())
                return name;
        }
    }
    if (item->inherits("QQuickAbstractButton"))
        return item->property("text").toString();
    // The text field of an editable list is read out under the list's name.
    QQuickItem* holder = item->parentItem();
    if (holder && holder->inherits("QQuickComboBox"))
        return accessibleName(holder);
    return QString();
}

void collectUnnamed(QQuickItem* item, QStringList& unnamed)
{
    // A hidden or disabled item ends the walk for its whole subtree, children included.
    if (!item || !item->isVisible() || !item->isEnabled())
        return;
    if (item->activeFocusOnTab() && !inWords(accessibleName(item))) {
        unnamed << QStringLiteral("%1 %2 \"%3\"")
                       .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName(),
                            item->property("text").toString());
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectUnnamed(child, unnamed);
}
} // namespace

QStringList SimHooks::unnamedControls(QObject* root) const
{
    QStringList unnamed;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        collectUnnamed(item, unnamed);
    else if (root)
        qWarning() << "unnamedControls: not an item" << root;
    return unnamed;
}

bool SimHooks::copyFile(const QString& from, const QString& to) const
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool SimHooks::writeTextFile(const QString& path, const QString& text) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // write returns -1 on failure. Empty text writes 0 bytes and still counts as success.
    return file.write(text.toUtf8()) >= 0;
}

bool SimHooks::removeFile(const QString& path) const
{
    return QFile::remove(path);
}

QString SimHooks::currentPath() const
{
    return QDir::currentPath();
}

bool SimHooks::setCurrentPath(const QString& path) const
{
    return QDir::setCurrent(path);
}

bool SimHooks::makePath(const QString& path) const
{
    return QDir().mkpath(path);
}

bool SimHooks::removePath(const QString& path) const
{
    return QDir(path).removeRecursively();
}

int SimHooks::listen()
{
    // The server is created once. Later calls reuse the same server and port and only zero the
    // count.
    if (!m_listener) {
        m_listener = new QTcpServer(this);
        connect(m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
                ++m_connections;
                // Only the count matters, so each socket is dropped at once.
                socket->deleteLater();
            }
        });
        // Port 0 lets the system pick a free port. If listening fails, serverPort() returns 0.
        if (!m_listener->listen(QHostAddress::LocalHost, 0))
            qWarning() << "no listener:" << m_listener->errorString();
    }
    m_connections = 0;
    return m_listener->serverPort();
}

QString SimHooks::environment(const QString& name) const
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}
