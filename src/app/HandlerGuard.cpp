/*
 * Calls a handler and turns whatever it throws into text for `report`; an exception thrown by
 * `report` itself still reaches the caller.
 */
#include "app/HandlerGuard.h"

#include <QCoreApplication>
#include <exception>

void RunGuarded(const std::function<void()>& handler,
                const std::function<void(const QString& error)>& report) {
    try {
        handler();
    } catch (const std::exception& error) {
        report(QString::fromStdString(error.what()));
    } catch (...) {
        report(QCoreApplication::translate("CVorlaneDlg", "An unexpected error ended the action."));
    }
}
