/*
 * Checks QtTranslations. chooseLocale keeps a Portuguese system locale with its own country and
 * gives Brazilian Portuguese for any other locale. install loads Qt's own catalogues for that
 * locale into the application and returns the locale it loaded. With a folder that holds no
 * catalogues, install warns, returns the C locale and leaves Qt's texts in English.
 */
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Qt's own words (standard buttons, file dialogs) in Portuguese beside the program's own.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void portugueseWhateverTheSystem_data();
    void portugueseWhateverTheSystem();
    // Before any catalogue is installed in this process.
    void missingCataloguesLeaveEnglish();
    void standardButtonsSpeakPortuguese();
};

void TestQtTranslations::portugueseWhateverTheSystem_data()
{
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("Brazil") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "pt_BR";
    QTest::newRow("Portugal") << QLocale(QLocale::Portuguese, QLocale::Portugal) << "pt_PT";
    // A system in another language, and even the C locale, still gets pt_BR, so the program speaks
    // Portuguese whatever the system is set to.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "pt_BR";
    QTest::newRow("C") << QLocale::c() << "pt_BR";
}

void TestQtTranslations::portugueseWhateverTheSystem()
{
    QFETCH(QLocale, system);
    QFETCH(QString, chosen);
    QCOMPARE(QtTranslations::chooseLocale(system).name(), chosen);
}

void TestQtTranslations::missingCataloguesLeaveEnglish()
{
    QTemporaryDir empty;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Qt's own texts stay in English")));
    // An empty temporary folder plays a machine without catalogues; QLocale::c() is the return
    // that means nothing was installed, and the ignored warning must be printed or the test fails.
    QCOMPARE(QtTranslations::install(QCoreApplication::instance(), empty.path()), QLocale::c());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void TestQtTranslations::standardButtonsSpeakPortuguese()
{
    QCOMPARE(QtTranslations::install(QCoreApplication::instance()).language(), QLocale::Portuguese);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Salvar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Abrir"));
}

QTEST_GUILESS_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
