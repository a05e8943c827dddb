// Ctrl-C handling: SIGINT only raises a flag. Long work polls it (the glow
// through the library's interrupt callback, texture rendering between rows),
// stops, and the command exits with status 130 without writing its output.
#ifndef KELRMA_TOOL_INTERRUPT_H
#define KELRMA_TOOL_INTERRUPT_H

namespace kelrma_tool {

void install_interrupt_handler();
bool interrupted();
// Throws a ToolError with status 130 when a SIGINT has arrived.
void throw_if_interrupted();

}  // namespace kelrma_tool

#endif
