#include "searchstate.h"
