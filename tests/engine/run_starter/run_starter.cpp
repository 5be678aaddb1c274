// A program that starts one run through the engine's runner and then waits to be killed, so
// tests can kill the program that started a converter at any moment and see what survives it.
//   run_starter CONVERTER ARGUMENT...
#include "engine/convert_process.h"

#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    CConvertTask task;
    CConvertProcess process;
    if (process.Launch(&task, std::vector<std::string>(argv + 1, argv + argc), "") != 0) {
        return 1;
    }
    for (;;) {
        pause();
    }
}
