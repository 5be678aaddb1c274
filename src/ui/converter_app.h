// The application object: prepares the process-wide services, then runs the main window
// modally; the process ends when the window closes. main() makes the one instance.
#pragma once

#include <QApplication>

class CConverterApp {
public:
    CConverterApp(int& argc, char** argv);

    // Runs the start-up and the main window; the process exit code.
    int InitInstance();

private:
    int ExitInstance();

    QApplication m_app;
};
