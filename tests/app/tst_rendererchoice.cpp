/*
 * Checks RendererChoice. backendFor maps the backend the user asked for, plus whether OpenGL is
 * available, to a backend to force; an empty string means Qt's default is left alone. The second
 * case calls apply on the offscreen test platform, then draws a QML rectangle in a real window to
 * show the software backend is really in use.
 */
#include "app/rendererchoice.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <memory>

class TestRendererChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("openGl");
        QTest::addColumn<QString>("backend");
        // Only the row with nothing requested and no OpenGL forces software; any request, even for
        // OpenGL where there is none, is left to Qt unchanged.
        QTest::newRow("OpenGL there") << QString() << true << QString();
        QTest::newRow("no OpenGL") << QString() << false << QStringLiteral("software");
        QTest::newRow("user chose software") << QStringLiteral("software") << false << QString();
        QTest::newRow("user chose OpenGL anyway") << QStringLiteral("opengl") << false << QString();
        QTest::newRow("user chose with OpenGL") << QStringLiteral("software") << true << QString();
    }

    void choice()
    {
        QFETCH(QString, requested);
        QFETCH(bool, openGl);
        QFETCH(QString, backend);
        QCOMPARE(RendererChoice::backendFor(requested, openGl), backend);
    }

    // The offscreen platform of the tests makes no OpenGL context: with no renderer named in the
    // environment the choice falls on the software one, and a window draws with it.
    void windowDrawsWithoutOpenGl()
    {
        // Clears the environment variables that can name a scene-graph backend, so the runner's
        // own settings cannot count as a request.
        for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
            qunsetenv(name);
        QCOMPARE(RendererChoice::requestedBackend(), QString());
        const bool openGl = RendererChoice::openGlAvailable();
        const QString backend = RendererChoice::apply();
        // On a display that makes OpenGL contexts there is nothing to force, so the software
        // checks below would not hold there.
        if (openGl)
            QSKIP("this display makes OpenGL contexts; nothing to choose");
        QCOMPARE(backend, QStringLiteral("software"));
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nRectangle { width: 40; height: 30; color: \"#f24b4b\" }", QUrl());
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(item, qPrintable(component.errorString()));
        QQuickWindow window;
        QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
        window.resize(40, 30);
        item->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // frameSwapped fires once a frame is finished; waiting for at least one shows the software
        // renderer actually drew, not only that it was chosen.
        QTRY_VERIFY(drawn.count() > 0);
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    }
};

QTEST_MAIN(TestRendererChoice)
#include "tst_rendererchoice.moc"
