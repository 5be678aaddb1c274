#include "ui/converter_app.h"

#include "media/convert_environment.h"
#include "platform/language_pack.h"
#include "ui/main_dlg.h"
#include "ui/qt_desktop.h"

#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTimer>

CConverterApp::CConverterApp(int& argc, char** argv) : m_app(argc, argv) {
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
