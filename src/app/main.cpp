/*
 * Passes the command line to runPanefit and exits with its result.
 */
#include "app/process_start.h"

int main(int argc, char** argv) { return panefit::runPanefit(argc, argv); }
