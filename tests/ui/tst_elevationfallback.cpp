#include "ui/elevationfallback.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

namespace {
// A dark Material window holding `items` on a plain `background`, under the swap, shown; null when
// it could not be.
QQuickWindow* showWindow(QQmlApplicationEngine& engine, const QByteArray& background, const QByteArray& items)
{
    if (!ElevationFallback::install(&engine))
        return nullptr;
    engine.loadData("import QtQuick 2.15\n"
                    "import QtQuick.Controls 2.15\n"
                    "import QtQuick.Controls.Material 2.15\n"
                    "ApplicationWindow {\n"
                    "    width: 400; height: 300; visible: true\n"
                    "    Material.theme: Material.Dark\n"
                    "    background: Rectangle { color: \"" +
                    background + "\" }\n" + items + "\n}");
    if (engine.rootObjects().size() != 1)
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// What the window shows, its popup layer included (the root item holds it); null if not drawn.
QImage drawn(QQuickWindow* window)
{
    QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
    if (!grab)
        return QImage();
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    return ready.wait(5000) ? grab->image() : QImage();
}
} // namespace

// Under the software renderer the Material style's shadow effect drew nothing, and with it went
// the face of every dialog and the knob of every switch.
class TestElevationFallback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheStyleShadowIsSwapped_data();
    void onlyTheStyleShadowIsSwapped();
    void dialogsAndSwitchesAreDrawn();
    void highlightIsDrawnOnTheControl();
};

void TestElevationFallback::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Tests run under the software renderer, like a machine without OpenGL.
    QCOMPARE(qEnvironmentVariable("QT_QUICK_BACKEND"), QStringLiteral("software"));
}

void TestElevationFallback::onlyTheStyleShadowIsSwapped_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("swapped");
    QTest::newRow("Qt 5 style on disk")
        << "file:///usr/lib/x86_64-linux-gnu/qt5/qml/QtQuick/Controls.2/Material/ElevationEffect.qml" << true;
    QTest::newRow("Qt 6 style in resources")
        << "qrc:/qt-project.org/imports/QtQuick/Controls/Material/impl/ElevationEffect.qml" << true;
    QTest::newRow("another file of the style")
        << "file:///usr/lib/x86_64-linux-gnu/qt5/qml/QtQuick/Controls.2/Material/Dialog.qml" << false;
    QTest::newRow("a page of ours") << "qrc:/pages/FiscalFunctions.qml" << false;
    QTest::newRow("an effect of another style") << "qrc:/Universal/ElevationEffect.qml" << false;
}

void TestElevationFallback::onlyTheStyleShadowIsSwapped()
{
    QFETCH(QString, url);
    QFETCH(bool, swapped);
    const QUrl result = ElevationFallback::replacementFor(QUrl(url));
    QCOMPARE(result != QUrl(url), swapped);
    if (swapped)
        QCOMPARE(result, QUrl(QStringLiteral("qrc:/style/FlatElevationEffect.qml")));
}

void TestElevationFallback::dialogsAndSwitchesAreDrawn()
{
    QQmlApplicationEngine engine;
    QQuickWindow* window = showWindow(engine, "yellow", R"(
            Dialog { objectName: "dialog"; x: 10; y: 10; width: 180; height: 200; visible: true; title: "Diálogo" }
            Switch { objectName: "on"; x: 220; y: 20; checked: true; Material.accent: "blue" })");
    QVERIFY(window);
    QObject* dialog = window->findChild<QObject*>(QStringLiteral("dialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    const QImage image = drawn(window);
    QVERIFY(!image.isNull());
    const QColor yellow(Qt::yellow);

    // The dialog's face, below its title.
    QVERIFY2(image.pixelColor(100, 150) != yellow, "the dialog is see-through");

    // The knob of the switch that is on: somewhere on its row, in the accent colour.
    auto* toggle = window->findChild<QQuickItem*>(QStringLiteral("on"));
    QVERIFY(toggle);
    const QRect row = toggle->mapRectToScene(toggle->boundingRect()).toRect();
    bool knob = false;
    for (int x = row.left(); x < row.right() && !knob; ++x) {
        const QColor c = image.pixelColor(x, row.center().y());
        knob = c.blue() > 200 && c.red() < 80 && c.green() < 80;
    }
    QVERIFY2(knob, "the switch shows no knob");
}

// The style's hover and focus highlight was drawn at the window's corner: a grey bar under the
// logo, and no sign on the control the keyboard is on.
void TestElevationFallback::highlightIsDrawnOnTheControl()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QSKIP("Qt 6 keeps the style's highlight to itself: it is still drawn at the window's corner there");
#endif
    QQmlApplicationEngine engine;
    QQuickWindow* window = showWindow(
        engine, "black", R"(Button { objectName: "flat"; x: 100; y: 100; width: 200; height: 80; flat: true })");
    QVERIFY(window);
    auto* button = window->findChild<QQuickItem*>(QStringLiteral("flat"));
    QVERIFY(button);
    // Reached by Tab, as a technician at the keyboard does.
    button->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->property("visualFocus").toBool());

    const QImage image = drawn(window);
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::black));
    QVERIFY2(image.pixelColor(120, 140) != QColor(Qt::black), "the focused button shows no highlight");
}

QTEST_MAIN(TestElevationFallback)
#include "tst_elevationfallback.moc"
