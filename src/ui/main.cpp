// brimvale: the desktop converter's window.
#include "media/version_report.h"
#include "ui/converter_app.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before Qt starts, which would need a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(CVersionReport::GetText("brimvale").c_str(), stdout);
        return 0;
    }
    CConverterApp app(argc, argv);
    return app.InitInstance();
}
