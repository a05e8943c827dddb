// kelrma: the KELRmaShaders preview tool. See tools/README.md.
#include <string>
#include <vector>

#include "commands.h"
#include "interrupt.h"

int main(int argc, char** argv) {
    kelrma_tool::install_interrupt_handler();
    std::vector<std::string> args(argv + 1, argv + argc);
    return kelrma_tool::run_cli(args);
}
