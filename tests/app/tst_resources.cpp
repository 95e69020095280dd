/*
 * Loads the resources compiled into the program from the qrc file system and checks that each can
 * be used. Images decode, the tray icon resolves through the bundled icon theme, and the style
 * file has exactly the expected lines. Each bundled font registers under its family name. The
 * generated QML singleton gives one glyph per named property plus the font family names. The
 * singleton is reached by building a small QML object once and reusing it in later cases.
 */
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QtTest>

// The compiled-in resources: pictures, icon theme, style configuration, fonts and the generated
// icon-font singleton.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void picturesLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("window icon") << ":/ZEV.ico";
        // The same pictures, which the window reads without any image plugin.
        for (int size : {16, 32, 48, 256})
            QTest::addRow("window icon, %d px", size) << QStringLiteral(":/images/window-icon-%1.png").arg(size);
        QTest::newRow("logo") << ":/images/zev-logo.png";
        QTest::newRow("header logo") << ":/images/logotipo.png";
    }

    void picturesLoad()
    {
        QFETCH(QString, path);
        // QImage is null both when the path is missing and when no reader can decode the format,
        // so one check covers both.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }

    void trayIconComesFromTheTheme()
    {
        // The theme name must be set before fromTheme, which then looks up icon-on inside that
        // theme.
        QIcon::setThemeName(QStringLiteral("morel"));
        const QIcon icon = QIcon::fromTheme(QStringLiteral("icon-on"));
        QVERIFY(!icon.isNull());
        // A non-null icon can still have no usable picture, so rendering a 32 px pixmap checks the
        // file behind it.
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }

    void styleConfiguration()
    {
        QFile file(QStringLiteral(":/qtquickcontrols2.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Empty lines are dropped, so blank lines between groups do not matter, but the order, the
        // spelling and any extra line all do.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList expected = {
            "[Controls]",     "Style=Material",      "[Material]",         "Variant=Dense",      "Theme=Dark",
            "Accent=#f24b4b", "Primary=#363434",     "Background=#202020", "[Material\\Font]",   "Family=Open Sans",
            "PixelSize=14",   "StyleHint=Helvetica", "Weight=50",          "Style=StyleOblique",
        };
        QCOMPARE(lines, expected);
    }

    void fontsAreUsable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("family");
        QTest::newRow("solid") << "fa-solid-900.ttf"
                               << "Font Awesome 5 Free";
        QTest::newRow("regular") << "fa-regular-400.ttf"
                                 << "Font Awesome 5 Free";
        QTest::newRow("brands") << "fa-brands-400.ttf"
                                << "Font Awesome 5 Brands";
        QTest::newRow("4.7") << "fontawesome-webfont.ttf"
                             << "FontAwesome";
    }

    void fontsAreUsable()
    {
        QFETCH(QString, file);
        QFETCH(QString, family);
        // addApplicationFont returns -1 when the data cannot be loaded; otherwise its id gives the
        // families the file registered.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/FontAwesome/") + file);
        QVERIFY2(id >= 0, qPrintable(file));
        QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(family));
    }

    void glyphsThePagesUse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("codePoint");
        const QList<QPair<const char*, uint>> glyphs = {
            {"externalLinkSolid", 0xF35D},
            {"box", 0xF466},
            {"key", 0xF084},
            {"cloud", 0xF0C2},
            {"globe", 0xF0AC},
            {"bell", 0xF0F3},
            {"search", 0xF002},
            {"cog", 0xF013},
            {"clipboard", 0xF0EA},
            {"infoCircle", 0xF05A},
            {"exchangeAlt", 0xF362},
            {"clockO", 0xF017},
            {"link", 0xF0C1},
            {"database", 0xF1C0},
            {"lock", 0xF023},
            {"checkSquare", 0xF14A},
            {"unlock", 0xF09C},
            {"eraser", 0xF12D},
            {"syncAlt", 0xF2F1},
            {"save", 0xF0C7},
            {"undo", 0xF0E2},
            {"timesCircle", 0xF057},
            {"shoppingCart", 0xF07A},
            {"filter", 0xF0B0},
        };
        // Row names are the property names, so a failing row names the glyph directly.
        for (const auto& glyph : glyphs)
            QTest::newRow(glyph.first) << QString::fromLatin1(glyph.first) << glyph.second;
    }

    void glyphsThePagesUse()
    {
        QFETCH(QString, name);
        QFETCH(uint, codePoint);
        QObject* fontAwesome = singleton();
        QVERIFY(fontAwesome);
        const QString glyph = fontAwesome->property(name.toLatin1().constData()).toString();
        // Each property must hold exactly one UTF-16 unit, so only code points below 0x10000, like
        // every one listed, can pass.
        QCOMPARE(glyph.size(), 1);
        QCOMPARE(uint(glyph.at(0).unicode()), codePoint);
    }

    void singletonNamesItsFamilies()
    {
        QObject* fontAwesome = singleton();
        QVERIFY(fontAwesome);
        QCOMPARE(fontAwesome->property("fontFamilySolid").toString(), QStringLiteral("Font Awesome 5 Free"));
        QCOMPARE(fontAwesome->property("fontFamily").toString(), QStringLiteral("FontAwesome"));
    }

private:
    QObject* singleton()
    {
        // Built once and kept in m_holder; later calls only read fa again, and the engine is a
        // member so the singleton outlives each call.
        if (m_holder)
            return m_holder->property("fa").value<QObject*>();
        // The qrc root is added as an import path so the FontAwesome 1.0 import resolves to the
        // module compiled into the resources.
        m_engine.addImportPath(QStringLiteral("qrc:///"));
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick 2.0\nimport FontAwesome 1.0\nQtObject { property QtObject fa: FontAwesome }",
                          QUrl());
        m_holder.reset(component.create());
        // On failure the QML errors are logged and nullptr is returned, which makes each caller's
        // QVERIFY fail.
        if (!m_holder) {
            qWarning() << component.errors();
            return nullptr;
        }
        return m_holder->property("fa").value<QObject*>();
    }

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_holder;
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
