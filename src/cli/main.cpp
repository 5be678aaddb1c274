/*
 * Passes the arguments after the program name to CCliApp.
 */
#include "cli/cli_app.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return CCliApp().Run(args);
}
