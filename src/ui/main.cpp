// brimvale: the desktop converter's window.
#include "ui/converter_app.h"

int main(int argc, char** argv) {
    CConverterApp app(argc, argv);
    return app.InitInstance();
}
