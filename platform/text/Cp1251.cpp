#include "platform/text/Cp1251.h"
