// Panefit as released, except that housekeeping (the logs pruned, the snapshot written again)
// comes every three seconds instead of every ten minutes, so a test sees its ticks.

#include "app/process_start.h"

int main(int argc, char** argv)
{
    return panefit::runPanefit(argc, argv, {.housekeepingInterval = std::chrono::seconds(3)});
}
