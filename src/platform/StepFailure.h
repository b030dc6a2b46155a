#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// What a step of a dictation or a recording threw, as the text to show: our
// errors' description, another exception's message, else nothing.
QString descriptionOf(const std::exception_ptr& error);

// What an awaited step threw, as the text to show; nothing when it succeeded.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> step);

// Runs `work` on the GUI thread, from its event loop. The application object
// outlives every dictation and recording, so a report on its way never meets a
// dead receiver; `work` itself checks whether its owner is still there.
void onGuiThread(std::function<void()> work);
