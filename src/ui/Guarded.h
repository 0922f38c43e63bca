#pragma once

#include "ui/KestrelApplication.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace kestrel::ui {

// The edge of a Qt slot or event handler. guarded(handler) is a callable that runs `handler` with
// the arguments it is given; a std::exception the handler throws is handed, right there, to the
// application's one catch point (KestrelApplication::showException: the box titled with the
// application title), so that it never unwinds through Qt's own frames, which would skip their
// clean-ups. A failure still unwinds through the program's own code inside the handler (a
// failing statement ends a whole bulk action). Connect every program handler through it:
//
//     connect(buOK, &QPushButton::clicked, this, guarded([this] { buOKClick(buOK); }));
//
// A handler takes either all of the signal's arguments or none of them.
template <class Handler> auto guarded(Handler handler) {
    return [handler = std::move(handler)](auto&&... arguments) {
        try {
            if constexpr (std::is_invocable_v<const Handler&, decltype(arguments)...>)
                handler(std::forward<decltype(arguments)>(arguments)...);
            else
                handler();
        } catch (const std::exception& error) {
            KestrelApplication::showException(error);
        }
    };
}

// An answer's failure (none: nothing) handed to the application's catch point, as guarded()
// hands a thrown one: for the end of an operation that nobody else waits for.
inline void showFailure(const std::exception_ptr& failure) {
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        KestrelApplication::showException(error);
    } catch (...) {
    }
}

} // namespace kestrel::ui
