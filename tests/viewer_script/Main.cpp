/*
 * Hands the command line to the shared widget test runner.
 */
#include "tests/support/WidgetMain.h"

int main(int argc, char** argv) { return testenv::RunWidgetTests(argc, argv); }
