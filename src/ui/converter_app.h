// The application object: prepares the process-wide services, then runs the main window
// modally; the process ends when the window closes. main() makes the one instance.
#pragma once

#include <QApplication>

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

private:
    int ExitInstance();

    QApplication m_app;
    std::vector<std::string> m_arguments; // the command line, Qt's own options taken out
};
