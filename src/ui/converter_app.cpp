#include "ui/converter_app.h"

#include "media/convert_environment.h"
#include "platform/language_pack.h"
#include "ui/main_dlg.h"
#include "ui/qt_desktop.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>

#include <filesystem>

CConverterApp::CConverterApp(int& argc, char** argv) : m_app(argc, argv) {
    // The bytes as given, after Qt took its own options out: a name that is no UTF-8 must reach
    // the window as it is, to be refused there, not as a name with replacement characters.
    m_arguments.assign(argv, argv + argc);
    QApplication::setApplicationName("Brimvale");
    // Lets the desktop match the window to brimvale.desktop and its icon.
    QGuiApplication::setDesktopFileName("brimvale");
    QApplication::setWindowIcon(QIcon(":/brimvale.svg"));
    InstallQtTranslation(m_qtTranslator);
}

int CConverterApp::InitInstance() {
    // The media libraries are set up once, before the window can probe anything.
    CConvertEnvironment::GetInstance()->Initialize();
    CQtDesktop desktop;
    {
        CMainDlg dlg(desktop);
        dlg.OnInitDialog();
        dlg.StopOnSignals();
        const std::vector<std::string> sources = GetSourceArguments(m_arguments);
        if (!sources.empty()) {
            // Once the window shows, so that a refusal appears over it.
            QTimer::singleShot(0, &dlg, [&dlg, sources] { dlg.OpenCommandLineFiles(sources); });
        }
        dlg.DoModal();
    }
    return ExitInstance();
}

std::vector<std::string>
CConverterApp::GetSourceArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> sources;
    for (size_t i = 1; i < arguments.size(); ++i) {
        sources.push_back(std::filesystem::absolute(arguments[i]).lexically_normal().string());
    }
    return sources;
}

bool CConverterApp::InstallQtTranslation(QTranslator& translator) {
    // The pack's language rather than QLocale::system(): a locale without a pack of ours shows
    // the window in English, and its dialogs must not speak another language beside it.
    const std::string language = CLanguagePack::GetInstance()->GetLanguage();
    // Qt's own texts are English already.
    if (language == "en" || !translator.load("qtbase_" + QString::fromStdString(language),
                                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

int CConverterApp::ExitInstance() {
    return 0;
}
