#include "ui/converter_app.h"

#include "media/convert_environment.h"
#include "ui/main_dlg.h"
#include "ui/qt_desktop.h"

#include <QDir>
#include <QIcon>
#include <QTimer>

CConverterApp::CConverterApp(int& argc, char** argv) : m_app(argc, argv) {
    QApplication::setApplicationName("Brimvale");
    // Lets the desktop match the window to brimvale.desktop and its icon.
    QGuiApplication::setDesktopFileName("brimvale");
    QApplication::setWindowIcon(QIcon(":/brimvale.svg"));
}

int CConverterApp::InitInstance() {
    // The media libraries are set up once, before the window can probe anything.
    CConvertEnvironment::GetInstance()->Initialize();
    CQtDesktop desktop;
    {
        CMainDlg dlg(desktop);
        dlg.OnInitDialog();
        const std::vector<std::string> sources = GetSourceArguments(QApplication::arguments());
        if (!sources.empty()) {
            // Once the window shows, so that a refusal appears over it.
            QTimer::singleShot(0, &dlg, [&dlg, sources] { dlg.OnDropFiles(sources); });
        }
        dlg.DoModal();
    }
    return ExitInstance();
}

std::vector<std::string> CConverterApp::GetSourceArguments(const QStringList& arguments) {
    std::vector<std::string> sources;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        sources.push_back(
            QDir::cleanPath(QDir::current().absoluteFilePath(arguments[i])).toStdString());
    }
    return sources;
}

int CConverterApp::ExitInstance() {
    return 0;
}
