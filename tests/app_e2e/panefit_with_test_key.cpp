// Panefit as released, except that it trusts update archives signed with the tests' own key
// (update-test-key.pem beside this file), so the update test can offer it a real update.

#include "app/process_start.h"

int main(int argc, char** argv)
{
    return panefit::runPanefit(argc, argv, {.updatePublicKey = PANEFIT_TEST_UPDATE_KEY});
}
