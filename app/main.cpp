// Kestrel: the application object runs the start-up sequence, the message loop and the end.
#include "ui/KestrelApplication.h"

int main(int argc, char** argv) {
    kestrel::ui::KestrelApplication app(argc, argv);
    return app.run();
}
