#include "workbench/WorkbenchModelTestSupport.h"
