#include <QApplication>

#include "app/vorlane.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VORLANE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VORLANE_DESKTOP_ID));
    return theApp.InitInstance();
}
