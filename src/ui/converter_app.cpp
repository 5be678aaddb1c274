#include "ui/converter_app.h"

#include "media/convert_environment.h"
#include "ui/main_dlg.h"
#include "ui/qt_desktop.h"

CConverterApp::CConverterApp(int& argc, char** argv) : m_app(argc, argv) {
    QApplication::setApplicationName("Brimvale");
}

int CConverterApp::InitInstance() {
    // The media libraries are set up once, before the window can probe anything.
    CConvertEnvironment::GetInstance()->Initialize();
    CQtDesktop desktop;
    {
        CMainDlg dlg(desktop);
        dlg.DoModal();
    }
    return ExitInstance();
}

int CConverterApp::ExitInstance() {
    return 0;
}
