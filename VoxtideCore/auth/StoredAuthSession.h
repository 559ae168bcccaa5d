#pragma once

// The stored session is a value of the model; the token store and the sign-in code
// reach it from here.
#include "model/StoredAuthSession.h"
