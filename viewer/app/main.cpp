// velmora [document.vtd] [/regserver | /unregserver] [/REGSERVER | /UNREGSERVER | /Automation | /Embedding]
#include "viewer/app/Startup.h"

int main(int argc, char** argv) { return velmora::RunVelmora(argc, argv); }
