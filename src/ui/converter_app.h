// The application object: prepares the process-wide services, then runs the main window
// modally; the process ends when the window closes. main() makes the one instance.
#pragma once

#include <QApplication>
#include <QTranslator>

#include <string>
#include <vector>

class CConverterApp {
public:
    CConverterApp(int& argc, char** argv);

    // Runs the start-up and the main window; the process exit code.
    int InitInstance();

    // The command line's files ("brimvale SOURCE", or the paths a file manager's "Open with"
    // passes) as absolute paths, for the window to take as if they had been dropped on it.
    static std::vector<std::string> GetSourceArguments(const std::vector<std::string>& arguments);

    // Installs Qt's own texts (file dialogs, standard buttons) in the language the window's
    // language pack chose, from the system's Qt translations; false for English, which needs
    // none, and when they lack that language.
    static bool InstallQtTranslation(QTranslator& translator);

private:
    int ExitInstance();

    QApplication m_app;
    std::vector<std::string> m_arguments; // the command line, Qt's own options taken out
    // After m_app: it is removed from the application before the application goes.
    QTranslator m_qtTranslator;
};
