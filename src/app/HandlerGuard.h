#pragma once

#include <QString>
#include <functional>

// Runs a handler; an error it raises ends it there, and `report` gets the
// error's words (an unexpected kind of error is said to be one). The handler's
// earlier steps stay done.
void RunGuarded(const std::function<void()>& handler,
                const std::function<void(const QString& error)>& report);
