// The ActiveX host finds the built control library through a registry of the
// tests' own.
#include "tests/support/WidgetMain.h"

int main(int argc, char** argv) { return testenv::RunHostTests(argc, argv, TVRX_SERVER_PATH); }
