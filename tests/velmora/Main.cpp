// The viewer's tests: a class registry and a runtime folder of their own with
// the built control library registered in it.
#include "tests/support/WidgetMain.h"

int main(int argc, char** argv) { return testenv::RunHostTests(argc, argv, TVRX_SERVER_PATH); }
