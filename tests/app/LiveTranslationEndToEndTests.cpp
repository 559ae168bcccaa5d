#include "app/AppSession.h"
