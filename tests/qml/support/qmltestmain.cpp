#include "qmltestsetup.h"

#include <QApplication>
#include <QtQuickTest>

// The program runs on a QApplication (the tray and the file dialogs fall back to widgets), so the
// pages are tested on one too; quick_test_main takes the application object that already exists.
int main(int argc, char** argv)
{
    QmlTestSetup::prepareProcess();
    QApplication app(argc, argv);
    QmlTestSetup setup;
    return quick_test_main_with_setup(argc, argv, ORVO_QML_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
}
